/*
 * Joins the chosen cache, the list kind, the filter and the open groups to two section models that
 * do the loading and filtering. Setters change the state here, pass the work to the shown section
 * and then notify; the sections report back through observers that end in sectionChanged(). The
 * hidden section is not loaded or filtered until setDisplayKind() shows it. appeared() has to run
 * on an object that a shared_ptr already owns, since its callbacks hold weak pointers to it.
 */
#include "caches/manage/CacheViewerModel.h"

#include <algorithm>

#include "caches/index/ContentIndex.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "core/StringUtils.h"

namespace tarnivo {

std::shared_ptr<CacheViewerModel> CacheViewerModel::create(std::function<Caches()> cacheSource)
{
    return std::shared_ptr<CacheViewerModel>(new CacheViewerModel(std::move(cacheSource)));
}

CacheViewerModel::CacheViewerModel(std::function<Caches()> source) : cacheSource(std::move(source))
{
    // The first cache is chosen here, but nothing is loaded before appeared() runs.
    caches_ = cacheSource();
    if (!caches_.empty())
        selectedCacheID_ = caches_.front()->id;
}

CacheViewerModel::~CacheViewerModel()
{
    if (preferencesObserver)
        NotificationCenter::defaultCenter().removeObserver(*preferencesObserver);
}

std::string CacheViewerModel::title(CacheViewerDisplayKind kind)
{
    return kind == CacheViewerDisplayKind::words ? "Show Words" : "Show File/Folders";
}

std::string CacheViewerModel::title(CacheViewerSearchMode mode)
{
    return mode == CacheViewerSearchMode::includes ? "Includes" : "Starts With";
}

CacheSectionModel& CacheViewerModel::section(CacheViewerDisplayKind kind) const
{
    if (kind == CacheViewerDisplayKind::words)
        return *words;
    return *names;
}

void CacheViewerModel::appeared()
{
    // The sections belong to this model, so a strong pointer in their callbacks would form a cycle
    // and keep the model alive.
    auto weak = weak_from_this();
    for (auto kind : {CacheViewerDisplayKind::filesFolders, CacheViewerDisplayKind::words}) {
        section(kind).setLoading = [weak](bool on) {
            // Posted, so the count changes on a later main-thread turn and not in the midst of the
            // section's own call.
            MainQueue::post([weak, on] {
                if (auto self = weak.lock())
                    self->setLoading(on);
            });
        };
        section(kind).changeObservers.add([weak, kind] {
            if (auto self = weak.lock())
                self->sectionChanged(kind);
        });
    }
    preferencesObserver = NotificationCenter::defaultCenter().addObserver(
        Preferences::DidChangeNotification,
        [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->refreshCaches();
                // Needed although refreshCaches() may have loaded already: when the selected cache
                // is still listed, refreshCaches() just notifies.
                self->commonUpdate();
            }
        },
        NotificationCenter::Delivery::mainQueue);
    refreshCaches();
    commonUpdate();
}

std::shared_ptr<ContentIndex> CacheViewerModel::selectedCache() const
{
    // With no selection the empty optional equals no ID, so the search runs to the end and gives
    // null.
    auto found = std::ranges::find_if(caches_, [&](const auto& cache) { return cache->id == selectedCacheID_; });
    return found == caches_.end() ? nullptr : *found;
}

void CacheViewerModel::refreshCaches()
{
    caches_ = cacheSource();
    // The selection survives as long as its ID is in the new list; otherwise the first cache takes
    // its place, or none when the list is empty.
    if (selectedCacheID_ && selectedCache()) {
        changed();
        return;
    }
    selectCache(caches_.empty() ? std::nullopt : std::optional(caches_.front()->id));
}

void CacheViewerModel::selectCache(std::optional<Uuid> id)
{
    // Compared before the assignment, which would make the two equal.
    const bool same = id == selectedCacheID_;
    selectedCacheID_ = id;
    if (!same) {
        // Another cache: the lists are made anew and forget their open groups and selection.
        expandedKeys.clear();
        for (auto kind : {CacheViewerDisplayKind::words, CacheViewerDisplayKind::filesFolders}) {
            section(kind).setSelected(std::nullopt);
            section(kind).clearPaths();
        }
        commonUpdate();
    }
    // Sent for an unchanged ID too, because refreshCaches() may come here after replacing the list
    // of caches.
    changed();
}

void CacheViewerModel::commonUpdate()
{
    // May be null when nothing is selected; the sections are called all the same.
    auto cache = selectedCache();
    shownSection().load(cache);
    shownSection().loadPaths(cache);
}

void CacheViewerModel::setDisplayKind(CacheViewerDisplayKind kind)
{
    if (kind == displayKind_)
        return;
    displayKind_ = kind;
    // The two lists share this set, so a key opened among the words would otherwise also be open
    // among the names.
    expandedKeys.clear();
    commonUpdate();
    // Filter changes made while this list was hidden went to the other section, so the filter in
    // force is handed over now.
    applyFilter();
    changed();
}

void CacheViewerModel::setSearchMode(CacheViewerSearchMode mode)
{
    if (mode == searchMode_)
        return;
    searchMode_ = mode;
    applyFilter();
    validateSelection();
    changed();
}

void CacheViewerModel::commitSearchText(const std::string& text)
{
    if (text == committed)
        return;
    committed = text;
    applyFilter();
    validateSelection();
    changed();
}

void CacheViewerModel::applyFilter()
{
    shownSection().applyFilter(committed, searchMode_);
}

void CacheViewerModel::validateSelection()
{
    // The filter runs in the background, so this may still see the former result; sectionChanged()
    // repeats the test when the section reports a change.
    auto& shown = shownSection();
    if (!shown.selected() || std::ranges::find(shown.filtered(), *shown.selected()) != shown.filtered().end())
        return;
    shown.setSelected(std::nullopt);
    shown.clearPaths();
}

void CacheViewerModel::sectionChanged(CacheViewerDisplayKind kind)
{
    auto& changedSection = section(kind);
    auto& last = lastSelected[kind == CacheViewerDisplayKind::words ? 1 : 0];
    if (changedSection.selected() != last) {
        // Stored before loadPaths(), so a notification from there finds no difference and does not
        // start the paths again.
        last = changedSection.selected();
        if (kind == CacheViewerDisplayKind::words)
            LogFunc(".onChange(of: wordsModel.selectedWord");
        // A hidden list just has its selection remembered; its paths are loaded by commonUpdate()
        // when it is shown.
        if (kind == displayKind_)
            changedSection.loadPaths(selectedCache());
    }
    // An entry the new filter dropped is no longer selected (on the next turn, as the list does it).
    if (kind == displayKind_ && changedSection.selected() &&
        std::ranges::find(changedSection.filtered(), *changedSection.selected()) == changedSection.filtered().end())
        listSelected(std::nullopt);
    changed();
}

bool CacheViewerModel::isGrouped() const
{
    const auto threshold =
        displayKind_ == CacheViewerDisplayKind::words ? wordsGroupingThreshold : namesGroupingThreshold;
    // Counts filtered entries, so a narrower filter can turn groups back into a flat list: 10000
    // words are flat, 10001 are grouped.
    return shownSection().filtered().size() > threshold;
}

void CacheViewerModel::setGroupExpanded(const std::string& key, bool expanded)
{
    if (expanded)
        expandedKeys.insert(key);
    else
        expandedKeys.erase(key);
    changed();
}

std::size_t CacheViewerModel::visibleCount() const
{
    const auto& shown = shownSection();
    if (!isGrouped())
        return shown.filtered().size();
    std::size_t count = 0;
    // With groups of 3 and 5 entries and the second one open, the count is 5. An open key that the
    // present groups lack adds nothing.
    for (const auto& group : shown.grouped())
        if (expandedKeys.contains(group.key))
            count += group.entries.size();
    return count;
}

void CacheViewerModel::listSelected(std::optional<std::string> entry)
{
    // The list kind is captured now, so a pick still reaches its own list if the user switches
    // lists before the next turn.
    MainQueue::post([weak = weak_from_this(), kind = displayKind_, entry = std::move(entry)] {
        if (auto self = weak.lock(); self && self->section(kind).selected() != entry)
            self->section(kind).setSelected(entry);
    });
}

void CacheViewerModel::setLoading(bool on)
{
    // A count and not a flag, since jobs overlap: on, on, off leaves 1 and the mark stays. An
    // unmatched off stops at 0.
    loadingCount = on ? loadingCount + 1 : std::max(loadingCount - 1, 0);
    changed();
}

std::string CacheViewerModel::statusText() const
{
    const auto& shown = shownSection();
    return "Shown: " + decimal(std::int64_t(visibleCount())) + " of " + decimal(std::int64_t(shown.entries().size())) +
           " \u2022 Paths: " + decimal(std::int64_t(shown.paths().size()));
}

} // namespace tarnivo
