/*
 * Ranks how well typed text matches a candidate, trying the strongest relation first and stopping
 * at the first that holds. DeepCompareInput lower-cases and splits the typed text once, so that
 * work is not repeated for each candidate. value() turns the kind found into a number for
 * ordering.
 */
#include "query/DeepCompare.h"

#include "query/TextSupport.h"

#include <algorithm>
#include <numeric>

namespace tarnivo {

namespace {

std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

} // namespace

int deepCompareResult::value() const
{
    switch (kind) {
    case Kind::exact:
        return 50;
    case Kind::exactIgnoring:
        return 40;
    case Kind::prefix:
        return 30;
    case Kind::suffix:
        return 20;
    case Kind::substring:
        return 10;
    case Kind::partial:
        return 5;
    case Kind::not_:
        return 0;
    }
    return 0;
}

bool deepCompareResult::exact() const
{
    return kind == Kind::exact || kind == Kind::exactIgnoring;
}

DeepCompareInput::DeepCompareInput(std::string_view typed) : length(characterCount(typed))
{
    const std::string lowered = lowercased(typed);
    spaceless = withoutSpaces(lowered);
    std::size_t start = 0;
    while (start < lowered.size()) {
        // Without a further space find() gives npos, which min() turns into the end of the text. A
        // run of spaces yields empty pieces, skipped below.
        const std::size_t end = std::min(lowered.find(' ', start), lowered.size());
        if (end > start) {
            std::string word = trimmingPunctuation(std::string_view(lowered).substr(start, end - start));
            if (!word.empty())
                words.push_back(std::move(word));
        }
        start = end + 1;
    }
}

deepCompareResult deepCompare(std::string_view candidate, std::string_view input)
{
    return deepCompare(candidate, DeepCompareInput(input));
}

deepCompareResult deepCompare(std::string_view candidate, const DeepCompareInput& input)
{
    using Kind = deepCompareResult::Kind;
    const std::string c = withoutSpaces(lowercased(candidate));
    const std::string& t = input.spaceless;
    // Lengths are compared with spaces still counted: for "Show All", typing "show all" (8 and 8)
    // is exact, "showall" (8 and 7) is exactIgnoring.
    if (c == t)
        return {characterCount(candidate) == input.length ? Kind::exact : Kind::exactIgnoring, 0, {}};
    // Typed text that held nothing but spaces ends here, as a prefix of a non-empty candidate.
    if (c.starts_with(t))
        return {Kind::prefix, 0, {}};
    if (c.ends_with(t))
        return {Kind::suffix, 0, {}};
    if (c.find(t) != std::string::npos)
        return {Kind::substring, 0, {}};
    std::vector<std::string> found;
    for (const auto& word : input.words)
        if (c.find(word) != std::string::npos)
            found.push_back(word);
    if (found.empty())
        return {Kind::not_, 0, {}};
    const int covered = std::accumulate(
        found.begin(), found.end(), 0, [](int sum, const std::string& w) { return sum + characterCount(w); });
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return characterCount(a) > characterCount(b);
    });
    // For "modified today" and the typed "today files" only "today" is found, giving 5 / 14, about
    // 0.36. An empty candidate never gets here, because it contains no word.
    return {Kind::partial, static_cast<double>(covered) / characterCount(candidate), std::move(found)};
}

} // namespace tarnivo
