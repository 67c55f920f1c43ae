// The receiving side of the search manager: batches from the engines are widened, de-duplicated,
// tested and handed to the owner; engines are held back while too many results wait.
#include "search/SearchManager.h"

#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "query/CommandRoles.h"
#include "query/NotIncludingWords.h"
#include "query/WildcardWords.h"
#include "protocol/SearchDataSource.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tarnivo {

namespace {

bool goesToFastQueue(SearchResultSupplier supplier)
{
    return supplier == SearchResultSupplier::CompactContentIndex ||
           supplier == SearchResultSupplier::spotlightContent;
}

// The text's code points, case-folded one to one, with the byte offset at which each starts.
void foldedCodePoints(std::string_view text, std::vector<UChar32>& points, std::vector<std::size_t>* offsets)
{
    points.clear();
    if (offsets)
        offsets->clear();
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, next] = scalarAt(text, at);
        points.push_back(c < 0 ? 0xFFFD : u_foldCase(c, U_FOLD_CASE_DEFAULT));
        if (offsets)
            offsets->push_back(at);
        at = next;
    }
}

} // namespace

void SearchManager::supplySearchResult(SearchResult result, const SearchDataSource& fromDataSource)
{
    const bool fast = goesToFastQueue(fromDataSource.type());
    ++itemsInQueue;
    if (!fast && matchesInParallel) {
        std::vector<SearchResult> one;
        one.push_back(std::move(result));
        judgeOnMatchThreads(one);
        return;
    }
    if ((fast ? fastInbox : filterInbox).add([&](auto& pending) { pending.push_back(std::move(result)); }))
        queueDrain(fast);
}

void SearchManager::supplySearchResults(std::vector<SearchResult> results,
                                        const SearchDataSource& fromDataSource)
{
    if (results.empty())
        return;
    const bool fast = goesToFastQueue(fromDataSource.type());
    const auto count = static_cast<std::int64_t>(results.size());
    itemsInQueue += count;
    if (!fast && matchesInParallel) {
        judgeOnMatchThreads(results);
        return;
    }
    if ((fast ? fastInbox : filterInbox).add([&](auto& pending) {
            pending.insert(pending.end(), std::make_move_iterator(results.begin()),
                           std::make_move_iterator(results.end()));
        }))
        queueDrain(fast);
}

void SearchManager::queueDrain(bool fast)
{
    // The operation refers to the manager without owning it; the destructor waits for it.
    (fast ? fastQueue : filterQueue).addOperation([this, fast] {
        // Engines hand over one result at a time; a moment's wait gathers a trickle of them into one
        // batch, instead of waking this queue and the main queue for each. A flood needs no wait (a
        // folder's listing comes at once, and the first verdicts would wait for nothing). The drain stays
        // while results keep coming, so that handing them over wakes no thread: a wait in which none
        // came ends it.
        Inbox& inbox = fast ? fastInbox : filterInbox;
        std::vector<SearchResult> batch;
        for (;;) {
            if (inbox.size() < drainGatheredEnough)
                std::this_thread::sleep_for(drainGatheringTime);
            if (!inbox.take(batch, true))
                return;
            do
                filterResults(batch, fast ? fastQueueCommands : filterQueueCommands);
            while (inbox.take(batch, false));
        }
    });
}

void SearchManager::filterResults(std::vector<SearchResult>& results,
                                  const std::vector<std::shared_ptr<Command>>& commands)
{
    std::vector<SearchResult> found;
    for (auto& result : results) {
        if (shouldStop())
            return;
        auto accepted = expandAndFilter(std::move(result), commands);
        countDownQueue(1);
        found.insert(found.end(), std::make_move_iterator(accepted.begin()), std::make_move_iterator(accepted.end()));
    }
    // What one batch accepted reaches the owner in one hand-over.
    handOver(std::move(found));
}

void SearchManager::handOver(std::vector<SearchResult> found, std::optional<std::uint64_t> sequence)
{
    if (shouldStop())
        return;
    const auto count = static_cast<std::int64_t>(found.size());
    const bool post = handOvers.access([&](HandOvers& h) {
        const bool first = h.ready.empty();
        const auto take = [&](std::vector<SearchResult>& accepted) {
            if (!accepted.empty())
                h.ready.push_back(std::move(accepted));
        };
        if (!sequence) {
            take(found);
        } else {
            // Judged out of order on the match threads, handed over in the order the engines gave.
            const auto slot = static_cast<std::size_t>(*sequence - h.nextInOrder);
            if (slot >= h.early.size())
                h.early.resize(slot + 1);
            h.early[slot] = std::move(found);
            for (; !h.early.empty() && h.early.front(); h.early.pop_front(), ++h.nextInOrder)
                take(*h.early.front());
        }
        return first && !h.ready.empty();
    });
    if (count > 0)
        progress.access([&](Progress& p) { p.numberOfResultsReturned += count; });
    if (!post)
        return;
    // What gathered until the main queue's turn reaches the owner in one hand-over.
    MainQueue::post([weak = weak_from_this()] {
        auto manager = weak.lock();
        if (!manager)
            return;
        auto batches = manager->handOvers.access([](HandOvers& h) { return std::exchange(h.ready, {}); });
        auto owner = manager->delegate.lock();
        if (!owner || batches.empty())
            return;
        std::vector<SearchResult> found = std::move(batches.front());
        std::size_t total = 0;
        for (const auto& batch : batches)
            total += batch.size();
        found.reserve(total);
        for (std::size_t i = 1; i < batches.size(); ++i)
            found.insert(found.end(), std::make_move_iterator(batches[i].begin()),
                         std::make_move_iterator(batches[i].end()));
        owner->searchManagerFoundItems(std::move(found), manager->query_);
        if (manager->progressUpdateTimer.hasElapsed())
            owner->searchManagerProgress(manager->currentProgress());
    });
}

void SearchManager::judgeOnMatchThreads(std::vector<SearchResult>& results)
{
    // Verdicts that read files wait for them on the match queue's threads alone, each judging the next
    // waiting result with command copies of its own (made one at a time, under the idle copies' lock): a
    // long file holds its own thread and the hand-over of what follows it, never the judging of the rest.
    // The engines' threads queue their results here themselves: a hop through the filter queue, whose
    // gathering waits and wake-ups are paid again on a loaded machine, would only delay the readers.
    const auto width = static_cast<std::size_t>(matchQueue.maxConcurrentOperationCount());
    const std::size_t starting = matchWork.access([&](MatchWork& work) {
        for (auto& result : results)
            work.waiting.push_back({work.nextSequence++, std::move(result)});
        const std::size_t more = std::min(width, work.running + work.waiting.size()) - work.running;
        work.running += more;
        return more;
    });
    results.clear();
    for (std::size_t i = 0; i < starting; ++i) {
        auto commands = idleMatchCommands.access([&](auto& idle) {
            if (idle.empty())
                return copies(filterQueueCommands);
            auto kept = std::move(idle.back());
            idle.pop_back();
            return kept;
        });
        matchQueue.addOperation([this, width, commands = std::move(commands)]() mutable {
            std::vector<MatchWork::Waiting> taken;
            for (;;) {
                // While many wait, a thread takes a few at a time: every judging thread and the engines
                // take this lock for every result, and on a loaded machine a holder put off the processor
                // holds them all up. A few only, so that a long file holds up little behind it.
                const bool more = matchWork.access([&](MatchWork& work) {
                    if (work.waiting.empty() || shouldStop()) {
                        --work.running;
                        return false;
                    }
                    const std::size_t count =
                        std::clamp<std::size_t>(work.waiting.size() / (2 * width), 1, maxMatchesTakenAtOnce);
                    for (std::size_t i = 0; i < count; ++i) {
                        taken.push_back(std::move(work.waiting.front()));
                        work.waiting.pop_front();
                    }
                    return true;
                });
                if (!more)
                    break;
                for (auto& next : taken) {
                    auto accepted = shouldStop() ? std::vector<SearchResult>()
                                                 : expandAndFilter(std::move(next.result), commands);
                    countDownQueue(1);
                    handOver(std::move(accepted), next.sequence);
                }
                taken.clear();
            }
            idleMatchCommands.access([&](auto& idle) { idle.push_back(std::move(commands)); });
        });
    }
}

void SearchManager::countDownQueue(std::int64_t by)
{
    const auto waiting = itemsInQueue -= by;
    if (waiting <= backlogReleaseCount && backlogWaiters.load() > 0) {
        // Taking the mutex orders this wake-up after a waiter's test of the count.
        {
            std::lock_guard guard(backlogMutex);
        }
        backlogShrank.notify_all();
    }
}

void SearchManager::waitWhileBacklogged()
{
    auto waiting = [this] { return itemsInQueue.load(); };
    if (waiting() < backlogHoldCount)
        return;
    ++backlogWaiters;
    {
        std::unique_lock lock(backlogMutex);
        // Woken when the filter brings the count down or the search stops; looks again every 0.1 s anyway.
        while (!shouldStop() && waiting() > backlogReleaseCount)
            backlogShrank.wait_for(lock, std::chrono::milliseconds(100));
    }
    --backlogWaiters;
}

std::vector<SearchResult>
SearchManager::expandAndFilter(SearchResult result, const std::vector<std::shared_ptr<Command>>& commands)
{
    // Widening: the folders on the result's path whose names hold a query word become results too.
    auto parent = deletingLastPathComponent(result.path);
    if (parent != "/")
        parent += '/';
    std::vector<std::string> folders = splitPath(parent, query_.parsed().searchWords());
    // Each folder is a beginning of the path: shortest first, each checksum continues the one before.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    std::vector<SearchResult> candidates;
    std::int64_t checksum = 0;
    std::size_t checksummed = 0;
    for (auto& folder : folders) {
        checksum = crc64(std::string_view(folder).substr(checksummed), checksum);
        checksummed = folder.size();
        // A folder already shown would be dropped as a repeat: spare reading its dates again.
        if (alreadyIncludedInDisplay.contains(checksum))
            continue;
        candidates.push_back(
            SearchResult::directory(result.searchResultSuppliedBy, folder, result.checkToSeeIfItExists));
    }
    std::vector<SearchResult> accepted;
    if (candidatePasses(result, commands))
        accepted.push_back(std::move(result));
    for (auto& candidate : candidates)
        if (candidatePasses(candidate, commands))
            accepted.push_back(std::move(candidate));
    return accepted;
}

std::vector<std::string> SearchManager::splitPath(const std::string& path,
                                                  const std::vector<std::string>& usingWords)
{
    std::vector<std::string> folders;
    // Occurrences may overlap: the search goes on one character after each occurrence's start.
    const auto addFolderAfter = [&](std::size_t occurrence) {
        auto slash = path.find('/', occurrence + 1);
        if (slash != std::string::npos)
            folders.push_back(path.substr(0, slash));
    };
    // ASCII folds to ASCII alone, so an ASCII word is looked for in the lowered ASCII path as it stands.
    thread_local std::string loweredPath;
    loweredPath.resize(path.size());
    const bool asciiPath = asciiLoweredInto(path, loweredPath.data());
    std::string loweredWord;
    std::vector<UChar32> text, word;
    std::vector<std::size_t> offsets;
    for (const auto& w : usingWords) {
        if (w.empty())
            continue;
        if (asciiPath && isASCII(w)) {
            loweredWord.resize(w.size());
            asciiLoweredInto(w, loweredWord.data());
            for (auto at = loweredPath.find(loweredWord); at != std::string::npos; at = loweredPath.find(loweredWord, at + 1))
                addFolderAfter(at);
            continue;
        }
        if (text.empty())
            foldedCodePoints(path, text, &offsets);
        foldedCodePoints(w, word, nullptr);
        if (word.empty() || word.size() > text.size())
            continue;
        for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
            if (std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at)))
                addFolderAfter(offsets[at]);
    }
    return folders;
}

namespace {

bool isInsideAny(const std::vector<std::string>& roots, std::string_view path)
{
    return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
        return path.starts_with(root) && (path.size() == root.size() || root == "/" || path[root.size()] == '/');
    });
}

} // namespace

bool SearchManager::candidatePasses(SearchResult& candidate,
                                    const std::vector<std::shared_ptr<Command>>& commands)
{
    if (shouldStop())
        return false;
    const auto checksum = candidate.hashPath();
    // A path counts as seen only once it is accepted: a result that one engine's location or flags
    // rule out may still come from another engine.
    if (alreadyIncludedInDisplay.contains(checksum))
        return false;
    if (!candidate.ignoreSearchLocation) {
        if (!showHiddenItems_ &&
            ((fsUtilities->isInsideOSDirectory(candidate.path) && !isInsideAny(chosenSystemRoots, candidate.path)) ||
             (fsUtilities->isInvisibleOrInsidePackage(candidate.path) &&
              !isInsideAny(chosenHiddenRoots, candidate.path))))
            return false;
        if (!query_.pathIsInQueryLocation(candidate.path, *volumes))
            return false;
    }
    if (!searchResultPassesFiltering(candidate, this, &commands))
        return false;
    // A listing leaves an item's size and dates unread (the commands that judge by them read them
    // first): most files a content search looks at never pass.
    if (candidate.attributesUnread && !candidate.readListedAttributes())
        return false;
    if (wantsSummaryLines)
        candidate.tryCollectSummaryLines = true;
    return alreadyIncludedInDisplay.insert(checksum);
}

SearchManager::CommandKind SearchManager::commandKindOf(const Command& command)
{
    return {dynamic_cast<const WildcardWords*>(&command) || dynamic_cast<const NotIncludingWords*>(&command)};
}

std::vector<SearchManager::CommandKind>
SearchManager::commandKindsOf(const std::vector<std::shared_ptr<Command>>& commands)
{
    std::vector<CommandKind> kinds;
    kinds.reserve(commands.size());
    for (const auto& command : commands)
        kinds.push_back(commandKindOf(*command));
    return kinds;
}

SearchManager::CommandKind SearchManager::commandKindAt(const std::vector<std::shared_ptr<Command>>& list,
                                                        std::size_t index) const
{
    // Every list judged with is the query's commands or copies of them, in their order.
    return list.size() == queryCommandKinds.size() ? queryCommandKinds[index] : commandKindOf(*list[index]);
}

bool SearchManager::searchResultPassesFiltering(SearchResult& searchResult,
                                                SearchDataSourceDelegate* feedback,
                                                const std::vector<std::shared_ptr<Command>>* commands)
{
    const auto& list = commands ? *commands : queryCommands;
    // The ignore test covers the extension of every component, the item's own included.
    if (ignoreList.includesFolder(searchResult.path))
        return false;

    const auto& expr = query_.parsed().booleanExpr();
    const auto name = lastPathComponent(searchResult.path);
    const bool diacriticInsensitive =
        searchResult.searchResultSuppliedBy == SearchResultSupplier::spotlight ||
        query_.parsed().wantsDiacriticInsensitiveSearch();
    auto stopped = [&] { return feedback && feedback->shouldStop(); };
    auto apply = [&](Command& command) {
        return command.commandImpApply(searchResult, feedback, query_.parsed());
    };

    if (commandUnderOr) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (isWordCommandAt(list, i) || commandLeaves.contains(static_cast<int>(i)))
                continue;
            if (stopped() || apply(*list[i]) == CommandApplyResult::exclude)
                return false;
        }
        const auto checksum = searchResult.hashPath();
        auto ctx = query_.nameMatcher().makeEvalContext(diacriticInsensitive, [&](int index) {
            if (dataSourceLeaves.contains(index))
                return materializedDataSourceSets.read([&](const auto& sets) {
                    auto it = sets.find(index);
                    return it != sets.end() && it->second.contains(checksum);
                });
            if (index < 0 || static_cast<std::size_t>(index) >= list.size())
                return true;
            return apply(*list[static_cast<std::size_t>(index)]) != CommandApplyResult::exclude;
        });
        return query_.parsed().matchExpr().matches(name, ctx);
    }

    bool excluded = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (isWordCommandAt(list, i))
            continue;
        if (stopped() || apply(*list[i]) == CommandApplyResult::exclude) {
            excluded = true;
            break;
        }
    }
    bool nameMatches = false;
    if (expr.isEmpty()) {
        if (list.empty())
            return false;
    } else {
        nameMatches = query_.nameMatcher().fsItemNameStringIncludesWordsFromQuery(name, diacriticInsensitive);
        if (list.empty())
            return nameMatches;
    }
    if (query_.parsed().isORCommandSearch())
        return nameMatches || !excluded;
    if (expr.isEmpty())
        return !excluded;
    return nameMatches && !excluded;
}

void SearchManager::supplyIncreaseNumberOfFilesContentSearched(std::int64_t increaseNumberOfFiles)
{
    progress.access([&](Progress& p) { p.numberOfFilesContentSearched += increaseNumberOfFiles; });
    reportProgressIfDue();
}

void SearchManager::supplySearchedDirectoriesProgress(std::int64_t numberOfDirecories)
{
    progress.access([&](Progress& p) { p.numberOfDirectoriesSearched += numberOfDirecories; });
    reportProgressIfDue();
}

void SearchManager::reportProgressIfDue()
{
    if (!progressUpdateTimer.hasElapsed())
        return;
    MainQueue::post([weak = weak_from_this()] {
        if (auto manager = weak.lock())
            if (auto owner = manager->delegate.lock())
                owner->searchManagerProgress(manager->currentProgress());
    });
}

void SearchManager::searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress)
{
    insideFileReports.report(InsideFileReport{name, inProgress, percentageProgress});
}

void SearchManager::searchInvalidQuery()
{
    toOwner([](SearchManagerDelegate& owner) { owner.searchInvalidQuery(); });
}

} // namespace tarnivo
