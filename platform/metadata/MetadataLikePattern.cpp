/*
 * Matches text against a star-and-question-mark pattern in two phases. The constructor decodes the
 * pattern and cuts it at the stars once; matches() then decodes each text, pins the outer segments
 * to its ends and fits the inner ones between them. The object is not changed by matching.
 */
#include "platform/metadata/MetadataLikePattern.h"

#include "core/StringUtils.h"

namespace tarnivo {

namespace {

std::u32string decode(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [c, next] = scalarAt(utf8, i);
        // A negative scalar becomes U+FFFD, so undecodable spots in pattern and text compare equal
        // to each other.
        out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
        i = next;
    }
    return out;
}

bool segmentMatchesAt(const std::u32string& text, std::size_t at, const std::u32string& segment)
{
    if (at + segment.size() > text.size())
        return false;
    for (std::size_t k = 0; k < segment.size(); ++k)
        if (segment[k] != U'?' && segment[k] != text[at + k])
            return false;
    return true;
}

} // namespace

MetadataLikePattern::MetadataLikePattern(std::string_view utf8Pattern)
{
    std::u32string pattern = decode(utf8Pattern);
    // Starting with one empty segment keeps front() and back() valid: "" gives one segment, "*"
    // two empty ones, and "a*b" gives "a" and "b".
    segments_.emplace_back();
    for (char32_t c : pattern) {
        if (c == U'*') {
            hasStar_ = true;
            segments_.emplace_back();
        } else {
            segments_.back().push_back(c);
        }
    }
}

bool MetadataLikePattern::matches(std::string_view utf8Text) const
{
    std::u32string text = decode(utf8Text);
    if (!hasStar_)
        return text.size() == segments_.front().size() && segmentMatchesAt(text, 0, segments_.front());

    const std::u32string& head = segments_.front();
    const std::u32string& tail = segments_.back();
    // Keeps head and tail from overlapping, and the subtraction below from wrapping: "ab*ba" must
    // not match "aba", as 2 + 2 > 3.
    if (head.size() + tail.size() > text.size())
        return false;
    if (!segmentMatchesAt(text, 0, head) || !segmentMatchesAt(text, text.size() - tail.size(), tail))
        return false;

    // Middle segments, leftmost placement within the text between head and tail: if any placement
    // exists, the leftmost one leaves the most room for the rest.
    std::size_t from = head.size();
    // The tail's characters are reserved: "a*b*b" fails on "ab", where from and limit are both 1.
    const std::size_t limit = text.size() - tail.size();
    for (std::size_t s = 1; s + 1 < segments_.size(); ++s) {
        const std::u32string& segment = segments_[s];
        bool placed = false;
        while (from + segment.size() <= limit) {
            if (segmentMatchesAt(text, from, segment)) {
                placed = true;
                break;
            }
            ++from;
        }
        if (!placed)
            return false;
        from += segment.size();
    }
    return true;
}

} // namespace tarnivo
