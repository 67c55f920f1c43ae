/*
 * Works out what should change in the state of a row that is on screen, without changing the row
 * itself. visibleOnScreenChecksModern copies the current state, hands the copy by move from one
 * load step to the next and returns it with an action and, at times, new found items. The caller
 * has to store the result: the flags that mark work as done live in the returned state, so work is
 * repeated until that state goes into the row through changed(). The steps read the disk, which is
 * why they belong on the check queue.
 */
#include "core/Preferences.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/URLValues.h"
#include "query/CommandRoles.h"
#include "query/QueryContainer.h"
#include "results/UINode.h"

#include <filesystem>

namespace tarnivo {

namespace {

// The error_code overload does not throw; a path whose status cannot be read counts as absent.
bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// symlink_status looks at the link itself; a status that followed the link would give the target's
// type and never report a link.
bool isSymbolicLink(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

} // namespace

UINode::CheckSources UINode::standardCheckSources()
{
    return {DefaultsStore::standard(), LabelTagManager::shared()};
}

UINode::VisibleCheckResult UINode::visibleOnScreenChecksModern(const QueryContainer* query,
                                                                UINodeModelVisualState hint,
                                                                const CheckSources& sources) const
{
    using Action = VisibleCheckResultAction;
    // A snapshot that stays as it was, so the tests below and the final comparison see the row as
    // it stood before this check while the copy is edited.
    const auto old = state();
    VisibleCheckResult result;
    result.changes = *old;
    Changable& changes = result.changes;

    if (old->deleteFromResultsIfMissing && !fileExists(fileURL))
        result.action = Action::remove;

    if (old->visualStatesChecked.contains(hint)) {
        if (old->hasLoadedAdditionalDetails)
            return result;
    } else {
        // A row checked for the list and now shown as icons goes from bits 1 to 3, runs the icon
        // steps and, if its details are in, returns before the costlier checks.
        changes.visualStatesChecked.insert(hint);
        if (hint == UINodeModelVisualState::icons) {
            changes = loadLabels(std::move(changes), sources.tags);
            changes = loadIcon256x(std::move(changes));
            changes = loadPreview(std::move(changes));
            result.action = Action::reload;
        }
        if (old->hasLoadedAdditionalDetails)
            return result;
    }

    // The details that cost a file-system call, once per row.
    changes.hasLoadedAdditionalDetails = true;
    if (strikeThroughDisplayNameIfMissing()) {
        // A file on a volume that is not there is not known to be gone.
        if (isReachable(FSUtilities::diskPathFromFullPath(fileURL)) && !fileExists(fileURL)) {
            changes.displayStrikeThroughText = true;
            result.action = Action::reload;
        }
    }
    changes = loadLabels(std::move(changes), sources.tags);
    if (!changes.hasLoadedTagNames && Preferences::boolValue(Preferences::Keys::tagsIsVisible, sources.defaults)) {
        changes = loadTagNames(std::move(changes), sources.tags);
        result.action = Action::reload;
    }
    if (isSymbolicLink(fileURL)) {
        changes.displayKind = "Symbolic Link";
        result.action = Action::reload;
    }
    if (old->tryCollectSummaryLines && query && query->holdsCommandWithRole(CommandRole::contentSearch)) {
        ContentCollection collected = collectContentIfNeeded(query);
        if (!collected.items.empty()) {
            result.foundItems = std::move(collected.items);
            result.action = Action::reload;
        } else if (collected.conclusive) {
            // An empty answer ends the wish for summary lines only when it is conclusive. After a
            // cancelled extraction the wish stays, so the file is not taken for one without
            // matches.
            changes.tryCollectSummaryLines = false;
            result.action = Action::reload;
        }
        if (collected.rank != old->contentSearchResultsRank) {
            changes.contentSearchResultsRank = collected.rank;
            result.action = Action::reload;
        }
    }

    // Differences that chose no action themselves, such as label colours, are reported as changed.
    // hasLoadedAdditionalDetails has just gone from false to true, so a check that gets this far
    // does not end with none.
    if (result.action != Action::reload && result.action != Action::remove && changes != *old)
        result.action = Action::changed;
    return result;
}

UINode::ContentCollection UINode::collectContentIfNeeded(const QueryContainer* query) const
{
    const auto old = state();
    // Starts from the current rank, so an early return looks to the caller like an unchanged rank.
    ContentCollection collected{{}, old->contentSearchResultsRank, false};
    const auto command = query ? query->commandWithRole(CommandRole::contentSearch) : nullptr;
    std::optional<SearchResult> copy = suppliedSearchResult.value();
    if (!command || !copy || !old->tryCollectSummaryLines)
        return collected;
    // A copy of its own: the query's command may be judging files for a search at the same time.
    const auto reader = command->copy();
    copy->searchResultSuppliedBy = SearchResultSupplier::none;
    copy->searchResultMatchUsingContent = false;
    (void)reader->commandImpApply(*copy, nullptr, *query);
    collected.items = copy->foundItems.value_or(std::vector<FoundItem>{});
    collected.rank = copy->contentSearchResultsRank;
    // Asked of the copy that did the reading, after it ran. A command that is not a
    // ContentSearchingCommand has no cancel to report and counts as conclusive.
    const auto* content = dynamic_cast<const ContentSearchingCommand*>(reader.get());
    collected.conclusive = !content || !content->isTextExtractionCancelPending();
    return collected;
}

// An empty list doubles as "not loaded": a file without labels is looked up again on each call,
// while colours already present are kept.
UINode::Changable UINode::loadLabels(Changable inChanges, LabelTagManager& tags) const
{
    if (inChanges.labelColors.empty())
        inChanges.labelColors = FSUtilities::colorsForFile(fileURL, tags);
    return inChanges;
}

UINode::Changable UINode::loadPreview(Changable inChanges) const
{
    if (!inChanges.hasTriedToLoadPreview) {
        inChanges.isPreviewEligible = canHaveThumbnail(inChanges.kind, fileURL);
        inChanges.hasTriedToLoadPreview = true;
    }
    return inChanges;
}

UINode::Changable UINode::loadTagNames(Changable inChanges, LabelTagManager& tagManager) const
{
    if (inChanges.hasLoadedTagNames)
        return inChanges;
    // The tags are copied out so that the row's lock is free again before the tag manager is
    // asked. Its labels are used only when there is no result or the result carries no tags.
    auto tags = suppliedSearchResult.read(
        [](const std::optional<SearchResult>& r) { return r ? r->tags : decltype(r->tags){}; });
    inChanges.tagNames = tags ? *tags : tagManager.labels(fileURL);
    inChanges.hasLoadedTagNames = true;
    return inChanges;
}

} // namespace tarnivo
