#pragma once

#include "content/search/ContentTextMatch.h"
#include "protocol/FoundItem.h"
#include "core/Locked.h"
#include "platform/fs/FileBytes.h"
#include "query/CommandApplyResult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnivo {

class ContentFileActivity;
class ContentSearchCommand;
class ScrivletXPC;
class QueryContainer;
class SearchDataSourceDelegate;
class SearchResult;

// The user's skip of files being content-searched. Several matchers may read at once (two windows,
// a result row collecting its lines, the threads of one search): each registers its file, and a skip
// names the file it means, so one file's end never clears another file's skip.
class ContentSearchCancellation {
  public:
    static ContentSearchCancellation& shared();

    // A ticket for endFile.
    std::uint64_t beginFile(const std::string& path);
    void endFile(std::uint64_t ticket);
    bool isSkipRequested(const std::string& path) const;
    // Skips the file a control shows, and asks the extraction service to give it up.
    void skipFile(const std::string& path);
    // Main queue: the "Content Searching" item of the search reporting to `search`, and that
    // search's status line with it, now shows `path`; forgotten when the search's item goes.
    void setShownFile(const SearchDataSourceDelegate* search, const std::string& path);
    void forgetShownFile(const SearchDataSourceDelegate* search);
    // Main queue: skips the file that search shows, if it is still being read. Each window's status
    // line reaches its own search's file only.
    void skipShownFile(const SearchDataSourceDelegate* search);

  private:
    struct Reading {
        std::uint64_t ticket;
        std::string path;
    };
    // Readers register in their thread's shard, so that the threads of a search rarely meet on a lock.
    static constexpr std::uint64_t shardCount = 16;
    struct Shard {
        std::uint64_t nextTicket = 0;
        std::vector<Reading> current; // a few
    };
    bool isBeingRead(const std::string& path);
    std::array<Locked<Shard>, shardCount> shards;
    Locked<std::multiset<std::string>> skipped;
    // The size of skipped: matchers ask before every word and occurrence, nearly always with none.
    std::atomic<std::size_t> skipCount{0};
    // Skips under way; a file's end looks at the skips only while one is under way or stored.
    std::atomic<int> skipping{0};
    std::map<const SearchDataSourceDelegate*, std::string> shownBySearch; // main queue only
};

// The verdict of a content command on one result, and what it shows under a matching file.
namespace ContentMatcher {

struct FileSearchOptions {
    ScrivletXPC* extraction = nullptr; // the command's client
    ContentTextMatch::Options text;
    bool useOCR = false;
    bool searchAllFileTypes = false;
    SearchDataSourceDelegate* feedbackHandler = nullptr;
    // A plain file's progress goes to the status line through the item that shows it.
    ContentFileActivity* shownBy = nullptr;
    std::uint64_t showing = 0;
    std::optional<std::string> fileType; // the file's type identifier, when read already
    Listed listed = Listed::unknown;     // what the crawl's listing found
};

struct TextContentMatch {
    std::vector<FoundItem> foundItems;
    std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> matchRanges; // in characters
    std::int64_t matchCount = 0;
};

inline constexpr std::size_t maxMembersSearched = 500;
inline constexpr std::uint64_t maxMemberSize = 52'428'800;
inline constexpr const char* rawTextNote =
    "Note: Showing only the first match per word since the file is not a recognized text format.";

CommandApplyResult apply(ContentSearchCommand& command, SearchResult& to, SearchDataSourceDelegate* feedback,
                         const QueryContainer& forQuery);

// The found items of one file's text: a line per match placed on its page and line, labelled with
// the member path when the file was taken out of an archive.
std::optional<TextContentMatch> searchTextContent(const std::filesystem::path& file,
                                                  const std::optional<std::string>& entryLabel,
                                                  const FileSearchOptions& options);

// The one-match items of a text, for callers that have the text already.
std::vector<FoundItem> summaryItems(std::string_view text, const std::vector<TextByteRange>& ranges,
                                    const std::optional<std::string>& entryLabel,
                                    const std::function<std::string(std::size_t byteOffset)>& locator);

} // namespace ContentMatcher

} // namespace tarnivo
