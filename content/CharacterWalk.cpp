/*
 * Steps over the text by byte index in one of three modes: `state` is null for ASCII text, holds
 * an ICU break iterator otherwise, and holds no iterator when ICU failed. next picks the mode and
 * moves one character; advance and distance loop over it, with a shortcut for ASCII text without
 * CR. The text is viewed, not copied, so its bytes must outlive the walk.
 */
#include "content/CharacterWalk.h"

#include "core/StringUtils.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>

namespace tarnivo {

struct CharacterWalk::State {
    UText* utext = nullptr;
    std::unique_ptr<icu::BreakIterator> breaks;
};

CharacterWalk::CharacterWalk(std::string_view text) : text(text)
{
    if (isASCII(text))
        return;
    state = std::make_unique<State>();
    UErrorCode status = U_ZERO_ERROR;
    state->utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        state->utext = nullptr;
        return;
    }
    state->breaks.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !state->breaks) {
        state->breaks.reset();
        return;
    }
    // Over a UTF-8 UText the iterator's positions are byte offsets, so they need no conversion.
    state->breaks->setText(state->utext, status);
    if (U_FAILURE(status))
        state->breaks.reset();
}

CharacterWalk::~CharacterWalk()
{
    if (!state)
        return;
    // The iterator goes before the UText it reads.
    state->breaks.reset();
    if (state->utext)
        utext_close(state->utext);
}

std::size_t CharacterWalk::next(std::size_t at)
{
    if (!state)
        return asciiCharacterEnd(text, at);
    // Without ICU each byte counts as a character, so walks still move on and end.
    if (!state->breaks)
        return at + 1;
    const int32_t b = state->breaks->following(static_cast<int32_t>(at));
    return b == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(b);
}

std::size_t CharacterWalk::advance(std::size_t from, std::int64_t count, std::int64_t* lineBreaks)
{
    std::size_t at = std::min(from, text.size());
    if (!state && count > 0) {
        // Every content match is placed by a walk: ASCII text without CR has a character per byte.
        const std::size_t end = static_cast<std::size_t>(count) < text.size() - at ? at + static_cast<std::size_t>(count)
                                                                                   : text.size();
        // `end` came from comparing count with the bytes left, so a huge count cannot overflow: in
        // "ab\ncd" from 1, count 3 is below 5 - 1 and ends at 4, passing one line break.
        const std::string_view passed = text.substr(at, end - at);
        if (passed.find('\r') == std::string_view::npos) {
            if (lineBreaks)
                *lineBreaks += std::count(passed.begin(), passed.end(), '\n');
            return end;
        }
    }
    while (count > 0 && at < text.size()) {
        const std::size_t end = next(at);
        if (lineBreaks) {
            std::string_view ch = text.substr(at, end - at);
            if (ch == "\n" || ch == "\r\n")
                ++*lineBreaks;
        }
        at = end;
        --count;
    }
    return at;
}

std::int64_t CharacterWalk::distance(std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    if (!state && from < to && text.substr(from, to - from).find('\r') == std::string_view::npos)
        return static_cast<std::int64_t>(std::min(to, text.size()) - from);
    std::int64_t n = 0;
    // An é, a CRLF and a b fill 5 bytes; the distance from 0 to 5 is 3.
    for (std::size_t at = from; at < to && at < text.size(); ++n)
        at = next(at);
    return n;
}

} // namespace tarnivo
