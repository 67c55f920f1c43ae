/*
 * Holds the text and recognised text of a file as pages, joins them, converts them to and from
 * JSON, and turns a position in the joined text into a page and line. Pages are listed with stored
 * text first and recognised text after it, and one line feed stands between neighbours; joining
 * and locating both rely on this layout. A LocatorCursor remembers page lengths, walks and counts,
 * so lookups in ascending order carry on where the last one stopped. One cursor therefore belongs
 * to one unchanged result, one joined text and one useOCR setting.
 */
#include "content/ScrivletResult.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "content/CharacterWalk.h"
#include "core/StringUtils.h"

namespace tarnivo {

namespace {

// The walk of `text` that `kept` holds, made when it holds none or one of another text.
CharacterWalk& walkOf(std::string_view text, std::unique_ptr<CharacterWalk>& kept)
{
    // Texts are compared by address and size, not by content. A string changed in place at the
    // same length would go unnoticed, so the text must stay as it is while the walk is kept.
    if (!kept || kept->walked().data() != text.data() || kept->walked().size() != text.size())
        kept = std::make_unique<CharacterWalk>(text);
    return *kept;
}

// Line breaks before `offset` characters of page `pageIndex`, resuming from the cursor when it
// stopped earlier on the same page.
std::int64_t newlineCount(CharacterWalk& page, std::int64_t offset, std::int64_t pageIndex,
                          ScrivletResult::LocatorCursor* cursor)
{
    if (offset < 1)
        return 0;
    std::size_t index = 0;
    std::int64_t at = 0;
    std::int64_t count = 0;
    // Resuming works only forwards on the same page; an earlier offset or another page starts
    // again at 0. If the last lookup stopped at character 100 after 3 breaks, one for 150 walks 50
    // characters and adds to the 3.
    if (cursor && cursor->pageIndexOfLastLookup == pageIndex && cursor->pageOffsetIndex &&
        offset >= cursor->pageOffset) {
        index = *cursor->pageOffsetIndex;
        at = cursor->pageOffset;
        count = cursor->lineCountAtPageOffset;
    }
    index = page.advance(index, offset - at, &count);
    if (cursor) {
        // These four values describe one position and must be stored together, or the next lookup
        // would resume with a count that belongs elsewhere.
        cursor->pageIndexOfLastLookup = pageIndex;
        cursor->pageOffsetIndex = index;
        cursor->pageOffset = offset;
        cursor->lineCountAtPageOffset = count;
    }
    return count;
}

nlohmann::json pagesJSON(const std::vector<ScrivletResult::Page>& pages)
{
    auto array = nlohmann::json::array();
    for (const auto& page : pages)
        array.push_back({{"text", page.text}});
    return array;
}

// Absent for a missing or null member; throws for one of the wrong type.
std::optional<std::vector<ScrivletResult::Page>> pagesFrom(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    std::vector<ScrivletResult::Page> pages;
    // A member that is not an array, or a page without a string "text", throws here, and fromJSON
    // catches it.
    for (const auto& page : it->get_ref<const nlohmann::json::array_t&>())
        pages.push_back({page.at("text").get_ref<const std::string&>()});
    return pages;
}

} // namespace

std::vector<const ScrivletResult::Page*> ScrivletResult::pages(bool useOCR) const
{
    // The pointers lead into this result's own pages, so they hold only while the result lives and
    // its pages are not changed.
    std::vector<const Page*> all;
    for (const auto* part : {&text, useOCR ? &ocrText : nullptr})
        if (part && *part)
            for (const auto& page : **part)
                all.push_back(&page);
    return all;
}

std::optional<std::string> ScrivletResult::allText(bool useOCR) const
{
    // Joined straight from the pages held: every file a content search reads passes here.
    std::optional<std::string> joined;
    // The string is created at the first page, so no pages gives an absent value while a single
    // empty page gives an empty string. Pages "ab" and "cd" give "ab\ncd".
    const auto join = [&](const std::optional<std::vector<Page>>& part) {
        if (!part)
            return;
        for (const auto& page : *part) {
            if (joined)
                *joined += '\n';
            else
                joined.emplace();
            *joined += page.text;
        }
    };
    join(text);
    if (useOCR)
        join(ocrText);
    return joined;
}

std::string ScrivletResult::joinedText(bool useOCR) const
{
    return allText(useOCR).value_or(std::string());
}

std::string ScrivletResult::locator(std::int64_t atCharacterOffset, bool useOCR, LocatorCursor* cursor) const
{
    std::vector<const Page*> listed;
    std::vector<const Page*>& all = cursor ? cursor->pageList : listed;
    // The cursor's list is filled once and then reused, so a later call with a different useOCR
    // would still see the first list.
    if (all.empty())
        all = pages(useOCR);
    if (all.empty())
        return {};
    std::vector<std::int64_t> measured;
    std::vector<std::int64_t>& lengths = cursor ? cursor->pageLengths : measured;
    // Counting characters means walking every page, so with a cursor this is done only when the
    // list and lengths differ in size.
    if (lengths.size() != all.size()) {
        lengths.clear();
        for (const auto& page : all)
            lengths.push_back(static_cast<std::int64_t>(graphemeCount(page->text)));
    }
    std::size_t i = 0;
    std::int64_t pageStart = 0;
    for (;; ++i) {
        // The extra 1 below is the line feed between pages. With lengths 5 and 7 the second page
        // starts at 6: offset 5 is the end of page 1, and offset 8 is character 2 of page 2. The
        // last page takes whatever lies beyond.
        if (pageStart + lengths[i] >= atCharacterOffset || i + 1 == all.size())
            break;
        pageStart += lengths[i] + 1;
    }
    // An offset before the text counts as the page's start, and one past the last page as its end.
    const std::int64_t within = std::clamp<std::int64_t>(atCharacterOffset - pageStart, 0, lengths[i]);
    // Owns the walk for this call when there is no cursor; it must live as long as the reference
    // below.
    std::unique_ptr<CharacterWalk> once;
    CharacterWalk& page = walkOf(all[i]->text, cursor ? cursor->pageWalk : once);
    const std::int64_t line = newlineCount(page, within, static_cast<std::int64_t>(i), cursor) + 1;
    if (all.size() < 2)
        return "Line " + std::to_string(line);
    return "Page " + std::to_string(i + 1) + ", line " + std::to_string(line);
}

std::string ScrivletResult::locator(std::size_t rangeStart, std::string_view inJoinedText, bool useOCR,
                                    LocatorCursor* cursor) const
{
    // A page's line is one more than the line feeds before it ("\r\n" holds one too, and no other
    // character holds one), so a one-page text, what every plain text file gives, needs no walk.
    std::vector<const Page*> listed;
    std::vector<const Page*>& all = cursor ? cursor->pageList : listed;
    if (all.empty())
        all = pages(useOCR);
    if (all.size() == 1) {
        const std::size_t end = std::min(rangeStart, inJoinedText.size());
        std::size_t from = 0;
        std::int64_t lineFeeds = 0;
        // With 2 line feeds counted up to byte 40, a lookup at byte 90 scans only bytes 40 to 89.
        // A position before the last one is counted from the start.
        if (cursor && end >= cursor->lineFeedsCountedTo) {
            from = cursor->lineFeedsCountedTo;
            lineFeeds = cursor->lineFeedsBefore;
        }
        lineFeeds += static_cast<std::int64_t>(byteCount(inJoinedText.substr(from, end - from), '\n'));
        if (cursor) {
            cursor->lineFeedsCountedTo = end;
            cursor->lineFeedsBefore = lineFeeds;
        }
        return "Line " + std::to_string(lineFeeds + 1);
    }
    std::unique_ptr<CharacterWalk> once;
    CharacterWalk& walk = walkOf(inJoinedText, cursor ? cursor->joinedWalk : once);
    std::int64_t offset;
    // rangeStart is a byte index, while the other overload expects characters. Only the stretch
    // since the last lookup is measured when positions ascend; otherwise the walk begins at 0.
    if (cursor && cursor->joinedIndex && rangeStart >= *cursor->joinedIndex)
        offset = cursor->joinedOffset + walk.distance(*cursor->joinedIndex, rangeStart);
    else
        offset = walk.distance(0, rangeStart);
    if (cursor) {
        cursor->joinedIndex = rangeStart;
        cursor->joinedOffset = offset;
    }
    return locator(offset, useOCR, cursor);
}

std::string ScrivletResult::toJSON() const
{
    auto object = nlohmann::json::object();
    // An absent part is left out and a part without pages becomes an empty array, so fromJSON can
    // restore the difference.
    if (text)
        object["text"] = pagesJSON(*text);
    if (ocrText)
        object["ocrText"] = pagesJSON(*ocrText);
    // Extracted text may hold invalid UTF-8, on which dump would throw by default. The replace
    // handler writes U+FFFD instead.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ScrivletResult> ScrivletResult::fromJSON(std::string_view json)
{
    try {
        auto object = nlohmann::json::parse(json);
        if (!object.is_object())
            return std::nullopt;
        // Both members are optional, so "{}" gives a result with neither part, not a failure.
        return ScrivletResult{pagesFrom(object, "text"), pagesFrom(object, "ocrText")};
    } catch (const nlohmann::json::exception&) {
        // Covers malformed JSON as well as the type and member errors thrown by pagesFrom.
        return std::nullopt;
    }
}

} // namespace tarnivo
