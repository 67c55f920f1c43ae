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
#include <memory>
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

// The user's skip of the files one search is content-searching. Each search has its own, so a skip in
// one window never ends another search's read of the same file. Several matchers may read at once (the
// threads of one search, a result row collecting its lines): each registers its file, and a skip names
// the file it means, so one file's end never clears another file's skip.
class ContentSearchCancellation {
  public:
    // The cancellation of the search that reports to `search`, shared by the command copies that judge
    // its results and by its Activity item; without a search, one of its own.
    static std::shared_ptr<ContentSearchCancellation> forSearch(const SearchDataSourceDelegate* search);
    // That search's cancellation while its reading goes on, else null.
    static std::shared_ptr<ContentSearchCancellation> ofSearch(const SearchDataSourceDelegate* search);

    // A ticket for endFile.
    std::uint64_t beginFile(const std::string& path);
    void endFile(std::uint64_t ticket);
    bool isSkipRequested(const std::string& path) const;
    // Skips the file a control shows, and asks the extraction service to give it up.
    void skipFile(const std::string& path);
    // Main queue: the search's "Content Searching" item, and its status line with it, now shows `path`.
    void setShownFile(const std::string& path);
    // Main queue: skips the file the search shows, if it is still being read.
    void skipShownFile();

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
    std::string shownFile; // main queue only
};

// The verdict of a content command on one result, and what it shows under a matching file.
namespace ContentMatcher {

struct FileSearchOptions {
    ScrivletXPC* extraction = nullptr; // the command's client
    ContentSearchCancellation* cancellation = nullptr; // the search's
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
