#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/CharacterWalk.h"

namespace tarnivo {

// The extracted text of one file: the document's own pages and the pages text recognition read.
// For a PDF read with recognition the two lists are parallel, page for page.
struct ScrivletResult {
    struct Page {
        std::string text;
        bool operator==(const Page&) const = default;
    };

    std::optional<std::vector<Page>> text;
    std::optional<std::vector<Page>> ocrText;

    bool operator==(const ScrivletResult&) const = default;

    // Lets successive locator calls at increasing positions of one joined text resume where the
    // last one stopped. One cursor per joined text and useOCR choice.
    class LocatorCursor {
      public:
        std::optional<std::size_t> joinedIndex; // byte index of the last lookup in the joined text
        std::int64_t joinedOffset = 0;          // that position in characters
        std::int64_t pageIndexOfLastLookup = -1;
        std::optional<std::size_t> pageOffsetIndex; // byte index in that page where counting stopped
        std::int64_t pageOffset = 0;                // that position in characters
        std::int64_t lineCountAtPageOffset = 0;

      private:
        friend struct ScrivletResult;
        std::vector<const Page*> pageList;     // the pages, listed once
        std::vector<std::int64_t> pageLengths; // characters per page, measured once
        // One page: the line feeds before byte `lineFeedsCountedTo`.
        std::size_t lineFeedsCountedTo = 0;
        std::int64_t lineFeedsBefore = 0;
        // Made once per text, not once per lookup.
        std::unique_ptr<CharacterWalk> joinedWalk;
        std::unique_ptr<CharacterWalk> pageWalk;
    };

    // The text pages followed, with useOCR, by the recognised pages, as they are held here.
    std::vector<const Page*> pages(bool useOCR) const;
    // The pages joined with "\n"; absent without pages.
    std::optional<std::string> allText(bool useOCR) const;
    std::string joinedText(bool useOCR) const;

    // "Line 3" for a one-page result, else "Page 2, line 3", for a character offset into the
    // joined text; empty without pages. An offset past the end names the last page's last line.
    std::string locator(std::int64_t atCharacterOffset, bool useOCR, LocatorCursor* cursor = nullptr) const;
    // The same for the start of a byte range of `joinedText` (only its lower bound counts).
    std::string locator(std::size_t rangeStart, std::string_view inJoinedText, bool useOCR,
                        LocatorCursor* cursor = nullptr) const;

    // The wire form: {"text":[{"text":"..."}],"ocrText":[...]}, absent lists left out. Decoding
    // answers absent when the bytes are not JSON or a member has the wrong type.
    std::string toJSON() const;
    static std::optional<ScrivletResult> fromJSON(std::string_view json);
};

} // namespace tarnivo
