#include "content/search/ContentMatcher.h"

#include "content/Scrivlet.h"
#include "content/ScrivletCommunications.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ArchiveMembers.h"
#include "content/search/ArchiveTempFiles.h"
#include "content/search/ContentSearchCommand.h"
#include "content/search/ContentSearchers.h"
#include "content/search/TarArchive.h"
#include "core/LogFunc.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "platform/types/TypeRegistry.h"
#include "protocol/PerSearch.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/QueryContainer.h"

#include <algorithm>
#include <mutex>

namespace tarnivo {

namespace {

PerSearch<ContentSearchCancellation>& cancellations()
{
    static PerSearch<ContentSearchCancellation> bySearch;
    return bySearch;
}

} // namespace

std::shared_ptr<ContentSearchCancellation>
ContentSearchCancellation::forSearch(const SearchDataSourceDelegate* search)
{
    const auto make = [] { return std::make_shared<ContentSearchCancellation>(); };
    return search ? cancellations().get(search, make) : make();
}

std::shared_ptr<ContentSearchCancellation>
ContentSearchCancellation::ofSearch(const SearchDataSourceDelegate* search)
{
    return search ? cancellations().find(search) : nullptr;
}

std::uint64_t ContentSearchCancellation::beginFile(const std::string& path)
{
    static std::atomic<std::uint64_t> threads{0};
    thread_local const std::uint64_t shard = threads++ % shardCount;
    Reading reading{0, path}; // copied before the lock is taken
    return shards[shard].access([&](Shard& s) {
        reading.ticket = s.nextTicket++ * shardCount + shard;
        s.current.push_back(std::move(reading));
        return s.current.back().ticket;
    });
}

bool ContentSearchCancellation::isBeingRead(const std::string& path)
{
    return std::any_of(shards.begin(), shards.end(), [&](auto& shard) {
        return shard.read([&](const Shard& s) {
            return std::any_of(s.current.begin(), s.current.end(), [&](const auto& r) { return r.path == path; });
        });
    });
}

void ContentSearchCancellation::endFile(std::uint64_t ticket)
{
    std::string ended;
    shards[ticket % shardCount].access([&](Shard& s) {
        const auto it = std::find_if(s.current.begin(), s.current.end(), [&](const auto& r) { return r.ticket == ticket; });
        if (it == s.current.end())
            return;
        ended = std::move(it->path);
        *it = std::move(s.current.back());
        s.current.pop_back();
    });
    // Orders the removal before the look at the skips, as skipFile orders its announcement before
    // its look at the readers: a skip either sees this file gone or is seen here.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (ended.empty() || (skipCount.load() == 0 && skipping.load() == 0))
        return;
    skipped.access([&](auto& paths) {
        // The skip stays while another matcher still reads the same file.
        if (!paths.contains(ended) || isBeingRead(ended))
            return;
        paths.erase(ended);
        skipCount = paths.size();
    });
}

bool ContentSearchCancellation::isSkipRequested(const std::string& path) const
{
    if (skipCount.load() == 0)
        return false;
    return skipped.read([&](const auto& paths) { return paths.contains(path); });
}

void ContentSearchCancellation::skipFile(const std::string& path)
{
    ++skipping;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool reading = skipped.access([&](auto& paths) {
        if (!isBeingRead(path))
            return false;
        if (!paths.contains(path))
            paths.insert(path);
        skipCount = paths.size();
        return true;
    });
    --skipping;
    if (reading)
        ScrivletCommunications::shared().setCancel(ScrivletCommunications::PackedCancel::Message::cancelFile, path);
}

void ContentSearchCancellation::setShownFile(const std::string& path)
{
    shownFile = path;
}

void ContentSearchCancellation::skipShownFile()
{
    if (!shownFile.empty())
        skipFile(shownFile);
}

namespace ContentMatcher {

namespace {

std::string fileName(const std::string& file)
{
    return lastPathComponent(file);
}

// An extraction's progress, reported only while the call lasts: the client hands progress over on
// the main queue, possibly after the call has returned and the feedback is gone.
class ForwardedProgress {
  public:
    explicit ForwardedProgress(std::function<void(float)> report) : state(std::make_shared<State>(std::move(report))) {}
    ~ForwardedProgress()
    {
        std::lock_guard guard(state->lock);
        state->report = nullptr;
    }
    ForwardedProgress(const ForwardedProgress&) = delete;
    ForwardedProgress& operator=(const ForwardedProgress&) = delete;

    ScrivletXPC::ProgressHandler handler() const
    {
        return [state = state](float percentage) {
            std::lock_guard guard(state->lock);
            if (state->report)
                state->report(percentage);
        };
    }

  private:
    struct State {
        explicit State(std::function<void(float)> report) : report(std::move(report)) {}
        std::mutex lock;
        std::function<void(float)> report;
    };
    const std::shared_ptr<State> state;
};

// Ends the file's reading on every way out.
class FileTicket {
  public:
    FileTicket(ContentSearchCancellation& cancellation, const std::string& path)
        : cancellation(cancellation), ticket(cancellation.beginFile(path))
    {
    }
    ~FileTicket() { cancellation.endFile(ticket); }
    FileTicket(const FileTicket&) = delete;
    FileTicket& operator=(const FileTicket&) = delete;

  private:
    ContentSearchCancellation& cancellation;
    std::uint64_t ticket;
};

bool isCaseSensitive(const ContentSearchCommand& command, const QueryContainer& query)
{
    return command.caseSensitive || query.matchIsCaseSensitive();
}

bool isDisabled(const ContentSearchCommand& command, std::optional<ContentSearchType> type)
{
    return type && command.disabledContentTypes.contains(*type);
}

CommandApplyResult acceptItems(SearchResult& result, std::vector<FoundItem> items)
{
    if (items.empty())
        return CommandApplyResult::exclude;
    result.tryCollectSummaryLines = true;
    result.contentSearchResultsRank = static_cast<std::int64_t>(items.size());
    result.foundItems = std::move(items);
    return CommandApplyResult::accept;
}

// A result's file with its type identifier, read once for all the tests below.
struct TypedFile {
    std::string path;
    std::optional<std::string> type;
    std::filesystem::path location = path; // split into components once, for the readers
};

// The extension as std::filesystem::path::extension() finds it, without parsing the whole path.
std::string_view extensionOf(std::string_view path)
{
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return {};
    return name.substr(dot);
}

ContentSearchCommand::FileKind kindOf(ContentSearchCommand& command, const TypedFile& file)
{
    const auto work = [&] {
        return ContentSearchCommand::FileKind{
            ZipMembers::canSearch(file.path, file.type) || TarArchive::canSearch(file.path, file.type),
            ContentSearchTypes::classifyFile(file.path, file.type),
            file.type && Scrivlet::canScrivletFrom(file.path, *file.type, command.useOCR)};
    };
    if (!file.type)
        return work();
    std::string key = *file.type;
    key += '\n';
    key += extensionOf(file.path);
    auto it = command.fileKinds.find(key);
    if (it == command.fileKinds.end())
        it = command.fileKinds.emplace(std::move(key), work()).first;
    return it->second;
}

std::vector<FoundItem> containerCatalogMatches(const ContentSearchCommand& command, const TypedFile& file,
                                               ContentSearchCancellation& cancellation,
                                               SearchDataSourceDelegate* feedback,
                                               const QueryContainer& query)
{
    const std::string& path = file.path;
    const ContentSearcher* searcher = ContentSearchers::searcher(file.location, file.type);
    if (!searcher)
        return {};
    const std::string name = fileName(path);
    if (feedback)
        feedback->supplyIncreaseNumberOfFilesContentSearched(1);
    const ContentProgress progress{
        [&](float percentage) {
            if (feedback)
                feedback->searchingInsideFile(name, true, percentage);
        },
        [&] { return (feedback && feedback->shouldStop()) || cancellation.isSkipRequested(path); }};
    auto items = searcher->search(file.location, command.searchWords(query), command.allWords, isCaseSensitive(command, query),
                                  progress);
    if (feedback)
        feedback->searchingInsideFile(name, false, 100);
    return items;
}

std::optional<FoundItem> searchOneContainerEntry(const std::string& archive, const ContentExtractor& extractor,
                                                 const ContentExtractor::Member& member,
                                                 const FileSearchOptions& options)
{
    const std::string name = ArchiveTempFiles::safeMemberFileName(member.path);
    auto* feedback = options.feedbackHandler;
    if (feedback) {
        feedback->supplyIncreaseNumberOfFilesContentSearched(1);
        feedback->searchingInsideFile(name, true, 0);
    }
    const auto done = [&] {
        if (feedback)
            feedback->searchingInsideFile(name, false, 100);
    };
    const auto target = ArchiveTempFiles::extractMember(ArchiveTempFiles::searchDirectory(), extractor, archive,
                                                        member.path, ContentProgress::none());
    if (!target) {
        LogFunc("Content-in-archive: extract failed for " + member.path + ": " + target.error().message);
        done();
        return std::nullopt;
    }
    const auto match = searchTextContent(*target, member.path, options);
    std::error_code ignored;
    std::filesystem::remove_all(target->parent_path(), ignored);
    done();
    if (!match || match->foundItems.empty())
        return std::nullopt;
    const std::size_t lines = match->foundItems.size();
    const std::string memberName = ArchiveMembers::memberName(member.path);
    return FoundItem{FoundItem::Category::file,
                     lines == 1 ? memberName : memberName + "  (" + std::to_string(lines) + " matches)",
                     "",
                     member.path,
                     member.size,
                     member.modified,
                     std::nullopt};
}

std::vector<FoundItem> searchContainerContents(const ContentSearchCommand& command, const TypedFile& file,
                                               ContentSearchCancellation& cancellation,
                                               SearchDataSourceDelegate* feedback,
                                               const QueryContainer& query)
{
    const std::string& path = file.path;
    const ContentExtractor* extractor = ContentExtractors::extractor(file.location, file.type);
    if (!extractor)
        return {};
    std::vector<ContentExtractor::Member> members;
    for (auto& member : extractor->members(file.location).value_or(std::vector<ContentExtractor::Member>{}))
        if (!member.isDirectory && !member.isLink)
            members.push_back(std::move(member));
    const auto words = command.searchWords(query);
    FileSearchOptions options;
    options.extraction = &command.extractionClient();
    options.cancellation = &cancellation;
    options.text.wordsOfInterest = words;
    options.text.wordsToExclude = command.excludeWords();
    options.text.wholeWords = command.wholeWord;
    options.text.allWords = command.allWords;
    options.text.caseSensitive = isCaseSensitive(command, query);
    options.useOCR = command.useOCR;
    options.searchAllFileTypes = !words.empty() || command.searchBinaryFiles;
    options.feedbackHandler = feedback;
    std::vector<FoundItem> items;
    std::size_t searched = 0;
    for (const auto& member : members) {
        if ((feedback && feedback->shouldStop()) || cancellation.isSkipRequested(path))
            return items;
        if (searched >= maxMembersSearched) {
            LogFunc("Content-in-archive: searched " + std::to_string(searched) + " of " +
                    std::to_string(members.size()) + " entries (cap) in " + fileName(path));
            return items;
        }
        if (isDisabled(command, ContentSearchTypes::classifyByName(member.path)) || member.size > maxMemberSize)
            continue;
        if (!options.searchAllFileTypes &&
            !Scrivlet::canScrivletFromName(ArchiveMembers::memberName(member.path), options.useOCR))
            continue;
        ++searched;
        if (auto item = searchOneContainerEntry(path, *extractor, member, options))
            items.push_back(std::move(*item));
    }
    return items;
}

CommandApplyResult applyContainerSearch(const ContentSearchCommand& command, const TypedFile& file,
                                        ContentSearchCancellation& cancellation, SearchResult& result,
                                        SearchDataSourceDelegate* feedback, const QueryContainer& query)
{
    const std::string& path = file.path;
    const auto category = ContentSearchTypes::classifyFile(path, file.type);
    if (!category)
        return CommandApplyResult::exclude;
    std::vector<FoundItem> items;
    if (const auto contents = ContentSearchTypes::contentsCounterpart(*category)) {
        const bool names = !isDisabled(command, category);
        const bool texts = !isDisabled(command, contents);
        if (!names && !texts)
            return CommandApplyResult::exclude;
        if (names)
            items = containerCatalogMatches(command, file, cancellation, feedback, query);
        if (texts) {
            auto found = searchContainerContents(command, file, cancellation, feedback, query);
            items.insert(items.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        }
    } else {
        if (isDisabled(command, category))
            return CommandApplyResult::exclude;
        items = containerCatalogMatches(command, file, cancellation, feedback, query);
    }
    if (cancellation.isSkipRequested(path))
        return CommandApplyResult::exclude;
    return acceptItems(result, std::move(items));
}

std::optional<CommandApplyResult>
applyContentSearcher(const ContentSearchCommand& command, const TypedFile& file,
                     ContentSearchCancellation& cancellation, SearchResult& result,
                     SearchDataSourceDelegate* feedback, const QueryContainer& query)
{
    if (!ContentSearchers::searcher(file.location, file.type))
        return std::nullopt;
    auto items = containerCatalogMatches(command, file, cancellation, feedback, query);
    if (cancellation.isSkipRequested(result.path))
        return CommandApplyResult::exclude;
    return acceptItems(result, std::move(items));
}

} // namespace

std::vector<FoundItem> summaryItems(std::string_view text, const std::vector<TextByteRange>& ranges,
                                    const std::optional<std::string>& entryLabel,
                                    const std::function<std::string(std::size_t byteOffset)>& locator)
{
    std::vector<FoundItem> items;
    if (text.empty())
        return items;
    const bool ascii = isASCII(text);
    const std::size_t count = std::min(ranges.size(), ContentTextMatch::maxSnippets);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string location = locator(ranges[i].begin);
        if (entryLabel)
            location = location.empty() ? *entryLabel : *entryLabel + " \u2014 " + location;
        // Every match of a common word makes one, so the title is written in place.
        std::string title;
        title.reserve(location.size() + 3 + ContentTextMatch::snippetCapacity);
        if (!location.empty()) {
            title += location;
            title += ":  ";
        }
        ContentTextMatch::appendSnippet(title, text, ranges[i], ascii);
        items.push_back(FoundItem{FoundItem::Category::summary, std::move(title), "", std::move(location), 0, 0,
                                  std::nullopt});
    }
    return items;
}

std::optional<TextContentMatch> searchTextContent(const std::filesystem::path& file,
                                                  const std::optional<std::string>& entryLabel,
                                                  const FileSearchOptions& options)
{
    const std::string path = file.string();
    const std::string name = fileName(path);
    LogFunc("Start: " + path);
    auto* feedback = options.feedbackHandler;
    const auto answer = [&] {
        const ForwardedProgress progress([&](float percentage) {
            if (options.shownBy)
                options.shownBy->progress(options.showing, path, feedback, percentage);
            else if (feedback)
                feedback->searchingInsideFile(name, true, percentage);
        });
        // The search's stop and the user's skip end the service's work on the file too.
        const auto stop = [&] {
            return (feedback && feedback->shouldStop()) || options.cancellation->isSkipRequested(path);
        };
        return options.extraction->scrivlet(file, options.searchAllFileTypes, Scrivlet::noLimit, options.useOCR,
                                            progress.handler(), {}, options.fileType, stop, options.listed);
    }();
    if (!answer.result) {
        LogFunc("End: " + name);
        return std::nullopt;
    }
    const ScrivletResult& extracted = *answer.result;
    // A single page is its own joined text: every file a content search reads passes here.
    const auto pages = extracted.pages(options.useOCR);
    const std::string joined = pages.size() == 1 ? std::string() : extracted.allText(options.useOCR).value_or("");
    const std::string_view text = pages.size() == 1 ? std::string_view(pages.front()->text) : joined;
    const auto skipped = [&] { return options.cancellation->isSkipRequested(path); };
    const auto ranges = ContentTextMatch::match(text, options.text, skipped);
    if (!ranges || skipped()) {
        LogFunc("End: " + name);
        return std::nullopt;
    }
    std::vector<TextByteRange> all;
    TextContentMatch match;
    for (const auto& [word, wordRanges] : *ranges) {
        all.insert(all.end(), wordRanges.begin(), wordRanges.end());
        match.matchRanges[word] = ContentTextMatch::characterRanges(text, wordRanges);
        match.matchCount += static_cast<std::int64_t>(wordRanges.size());
    }
    ScrivletResult::LocatorCursor cursor;
    match.foundItems = summaryItems(text, all, entryLabel, [&](std::size_t byteOffset) {
        return extracted.locator(byteOffset, text, options.useOCR, &cursor);
    });
    if (skipped()) {
        LogFunc("End: " + name);
        return std::nullopt;
    }
    if (options.text.stopAtFirstMatch && !match.foundItems.empty())
        match.foundItems.push_back(FoundItem{FoundItem::Category::message, rawTextNote, "", "", 0, 0, std::nullopt});
    LogFunc("End: " + name);
    return match;
}

CommandApplyResult apply(ContentSearchCommand& command, SearchResult& result, SearchDataSourceDelegate* feedback,
                         const QueryContainer& query)
{
    const std::string& path = result.path;
    const auto& types = TypeRegistry::shared();
    // A folder is searched only when the readers take it whole as one document (an RTFD's text).
    std::optional<std::string> folderType;
    if (result.isDirectory) {
        folderType = types.typeIdentifierOfFile(path);
        if (!folderType || !Scrivlet::readers(command.useOCR).contains(*folderType))
            return CommandApplyResult::exclude;
    }
    if (result.searchResultMatchUsingContent || result.searchResultSuppliedBy == SearchResultSupplier::spotlightContent)
        return CommandApplyResult::accept;
    const TypedFile file{path, result.isDirectory     ? std::move(folderType)
                               : result.isRegularFile ? types.typeIdentifierOfRegularFile(path)
                                                      : types.typeIdentifierOfFile(path)};
    const auto kind = kindOf(command, file);
    if (!result.tryCollectSummaryLines && !kind.isArchive && isDisabled(command, kind.category))
        return CommandApplyResult::exclude;
    auto& cancellation = command.currentCancellation(feedback);
    const FileTicket ticket(cancellation, path);
    if (kind.isArchive)
        return applyContainerSearch(command, file, cancellation, result, feedback, query);
    if (const auto verdict = applyContentSearcher(command, file, cancellation, result, feedback, query))
        return *verdict;
    const bool searchAll = !query.searchWords().empty() || command.searchBinaryFiles;
    const bool canImport = kind.canImport;
    if (!searchAll && !canImport)
        return CommandApplyResult::exclude;
    const std::string name = fileName(path);
    auto& activity = command.currentFileActivity(feedback);
    const auto showing = activity.show(path, feedback);
    if (feedback)
        feedback->supplyIncreaseNumberOfFilesContentSearched(1);
    FileSearchOptions options;
    options.extraction = &command.extractionClient();
    options.cancellation = &cancellation;
    options.text.wordsOfInterest = command.searchWords(query);
    options.text.wordsToExclude = command.excludeWords();
    options.text.wholeWords = command.wholeWord;
    options.text.allWords = command.allWords;
    options.text.caseSensitive = isCaseSensitive(command, query);
    options.text.stopAtFirstMatch = !canImport;
    options.useOCR = command.useOCR;
    options.searchAllFileTypes = searchAll;
    options.feedbackHandler = feedback;
    options.fileType = file.type;
    options.listed = result.isRegularFile ? Listed::regular : Listed::unknown;
    options.shownBy = &activity;
    options.showing = showing;
    auto match = searchTextContent(file.location, std::nullopt, options);
    activity.end(showing, path, feedback);
    if (!match)
        return CommandApplyResult::exclude;
    LogFunc("Summary: " + name);
    result.tryCollectSummaryLines = true;
    result.foundItems = std::move(match->foundItems);
    std::map<std::string, ContentSearchRanges> ranges;
    for (auto& [word, wordRanges] : match->matchRanges)
        ranges[word] = std::move(wordRanges);
    result.contentSearchResults = std::move(ranges);
    result.contentSearchResultsRank = match->matchCount;
    return CommandApplyResult::accept;
}

} // namespace ContentMatcher

} // namespace tarnivo
