/*
 * Finds words by folding text and words scalar for scalar, comparing the scalars and turning
 * scalar indices back into UTF-16 ranges. The static functions keep no state. Their matches are
 * handed to searched() for a new search or to extended() once more text is loaded; both replace
 * the matches and the length and choose the current match, which move() steps and statusText()
 * reports.
 */
#include "inspector/TextPreviewFind.h"

#include "core/StringUtils.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace tarnivo {

namespace {

// The text's scalars simply case folded (one scalar for one), where each starts in UTF-16 units, and
// which scalar indices are character boundaries.
struct FoldedText {
    std::vector<char32_t> scalars;
    std::vector<std::int64_t> utf16Starts; // one more than scalars: the end
    std::vector<bool> boundary;            // one more than scalars
};

FoldedText folded(std::string_view text, bool withBoundaries)
{
    FoldedText f;
    std::vector<std::size_t> byteStarts;
    std::int64_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [scalar, next] = scalarAt(text, at);
        // One scalar in gives one out, even for malformed bytes, so one index serves the scalars,
        // the UTF-16 starts and the boundaries alike.
        f.scalars.push_back(scalar < 0 ? 0xfffd : static_cast<char32_t>(u_foldCase(scalar, U_FOLD_CASE_DEFAULT)));
        f.utf16Starts.push_back(units);
        byteStarts.push_back(at);
        units += static_cast<std::int64_t>(utf16Units(scalar));
        at = next;
    }
    f.utf16Starts.push_back(units);
    byteStarts.push_back(text.size());
    if (withBoundaries) {
        f.boundary.assign(byteStarts.size(), false);
        const auto bytes = graphemeBoundaries(text);
        std::size_t k = 0;
        // Both lists ascend, so `k` only moves forward and one pass marks the scalars that start a
        // character.
        for (std::size_t i = 0; i < byteStarts.size(); ++i) {
            while (k < bytes.size() && bytes[k] < byteStarts[i])
                ++k;
            f.boundary[i] = k < bytes.size() && bytes[k] == byteStarts[i];
        }
    }
    return f;
}

bool allUnassigned(std::string_view cluster)
{
    for (std::size_t at = 0; at < cluster.size();) {
        const auto [scalar, next] = scalarAt(cluster, at);
        // Malformed bytes don't count as unassigned, so a character holding them is kept.
        if (scalar < 0 || u_charType(scalar) != U_UNASSIGNED)
            return false;
        at = next;
    }
    return !cluster.empty();
}

} // namespace

std::string TextPreviewFind::cleanupText(std::string_view input)
{
    std::string text;
    text.reserve(input.size());
    const auto bounds = graphemeBoundaries(input);
    int lineFeeds = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const auto cluster = input.substr(bounds[i], bounds[i + 1] - bounds[i]);
        if (allUnassigned(cluster))
            continue;
        // Of four line feeds in a row two stay. A dropped unassigned character leaves the count as
        // it is, so line feeds on both sides of it still make one run.
        lineFeeds = cluster == "\n" ? lineFeeds + 1 : 0;
        if (lineFeeds >= 3)
            continue;
        text += cluster;
    }
    return text;
}

bool TextPreviewFind::hasLongUnbrokenRun(std::string_view text)
{
    std::size_t run = 0;
    for (const char c : text) {
        run = (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v') ? 0 : run + 1;
        if (run > unbrokenRunBytes)
            return true;
    }
    return false;
}

std::vector<TextPreviewFind::Range> TextPreviewFind::search(std::string_view text,
                                                            const std::vector<std::string>& words)
{
    std::vector<Range> matches;
    const FoldedText haystack = folded(text, true);
    for (const auto& word : words) {
        const auto needle = folded(word, false).scalars;
        // An empty needle would match at `from` without moving it on, and the loop would not end.
        if (needle.empty())
            continue;
        auto from = haystack.scalars.begin();
        for (;;) {
            const auto at = std::search(from, haystack.scalars.end(), needle.begin(), needle.end());
            if (at == haystack.scalars.end())
                break;
            const auto start = static_cast<std::size_t>(at - haystack.scalars.begin());
            const auto end = start + needle.size();
            // Searching "e" in "e" plus a combining accent ends inside the character, so the hit
            // is dropped and the search resumes one scalar later. An accepted match is skipped
            // whole: "aa" in "aaaa" gives two matches, not three.
            if (!haystack.boundary[start] || !haystack.boundary[end]) {
                from = at + 1;
                continue;
            }
            matches.push_back({haystack.utf16Starts[start], haystack.utf16Starts[end] - haystack.utf16Starts[start]});
            from = at + static_cast<std::ptrdiff_t>(needle.size());
        }
    }
    return matches;
}

std::vector<std::string> TextPreviewFind::fieldWords(std::string_view fieldText)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= fieldText.size();) {
        // Without the min, a missing space would give npos, and npos + 1 wraps to 0 and starts
        // over.
        const auto space = std::min(fieldText.find(' ', at), fieldText.size());
        if (space > at)
            words.emplace_back(fieldText.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

void TextPreviewFind::searched(std::vector<Range> matches, std::int64_t loadedLength)
{
    found = std::move(matches);
    textLength = loadedLength;
    // From -1 the forward step lands on 0. With no matches move() returns at once, and -1 leaves
    // no current match.
    index = -1;
    move(Direction::forward);
}

void TextPreviewFind::extended(std::vector<Range> matches, std::int64_t loadedLength)
{
    const auto was = current();
    found = std::move(matches);
    textLength = loadedLength;
    // Text added at the end leaves earlier ranges as they were, so the old match is found again by
    // its range; failing that, the first becomes current.
    const auto at = was ? std::find(found.begin(), found.end(), *was) : found.end();
    index = at != found.end() ? at - found.begin() : 0;
}

void TextPreviewFind::move(Direction direction)
{
    if (found.empty())
        return;
    const auto count = static_cast<std::int64_t>(found.size());
    if (direction == Direction::forward)
        index = index + 1 >= count ? 0 : index + 1;
    else
        index = index <= 0 ? count - 1 : index - 1;
}

std::optional<TextPreviewFind::Range> TextPreviewFind::current() const
{
    if (index < 0 || index >= static_cast<std::int64_t>(found.size()))
        return std::nullopt;
    return found[static_cast<std::size_t>(index)];
}

std::string TextPreviewFind::statusText() const
{
    const auto match = current();
    if (!match)
        return {};
    // Rounded down: a match at 50 of 120 units gives 41%. A length of 0 would divide by zero.
    const std::int64_t percent = textLength > 0 ? match->location * 100 / textLength : 0;
    return std::to_string(index + 1) + "/" + std::to_string(found.size()) + " " + std::to_string(percent) + "%";
}

} // namespace tarnivo
