/*
 * Ties the parts of one query window together and passes calls between them. Construction has two
 * steps: the constructor makes what needs no pointer to the window, then create() adds the search,
 * browsing and saved-search parts, which call back into it. A starting search reads its text and
 * place through this object, then its results go to the row model. Selection changes fan out from
 * relevantItems() to the inspector, size line, preview and path bar. The widgets, query field and
 * pop-ups are attached later and may be absent, so methods test for them and fall back to empty
 * values or do nothing.
 */
#include "window/QueryWindowContentController.h"

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/MyEnvironment.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/SearchResultSupplier.h"
#include "query/CommandRoles.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"
#include "window/LeakDetector.h"

#include <algorithm>
#include <filesystem>

namespace tarnivo {

// Needed because shared_from_this() and weak pointers work only once a shared_ptr owns the object,
// which is not yet so in the constructor. Until this returns, search_, browsing_ and
// savedSearchSession_ may be null, yet other methods use them without a test.
std::shared_ptr<QueryWindowContentController> QueryWindowContentController::create(Environment environment)
{
    // The constructor is private, so std::make_shared cannot reach it; hence the plain new.
    auto controller =
        std::shared_ptr<QueryWindowContentController>(new QueryWindowContentController(std::move(environment)));
    // The search comes first: the progress model is taken from it and the browsing part is handed
    // it.
    controller->search_ = QueryWindowSearch::create(controller, controller->environment.search);
    controller->progressViewModel_ = controller->search_->progressViewModel();
    controller->nodeModel_->setSelectionDelegate(controller);
    // The callbacks below are kept by parts that this object owns. A strong pointer in them would
    // form a cycle and the window would never be destroyed.
    const std::weak_ptr<QueryWindowContentController> weak = controller;
    controller->browsing_ = QueryWindowBrowsing::create({
        .rows = controller->nodeModel_,
        .search = controller->search_,
        .rowsWindow = weak,
        .defaults = controller->environment.search.defaults,
        .queryText =
            [weak] {
                auto self = weak.lock();
                return self ? self->queryText() : std::string();
            },
        .searchText =
            [weak](const std::string& text) {
                // The empty location name leaves the pop-up's choice as it is; only the text
                // changes, and a search is asked for.
                if (auto self = weak.lock())
                    self->changeCurrentSearchTextAndSearch(text, "", true);
            },
        .searchInside =
            [weak](const std::vector<std::string>& folders) {
                if (auto self = weak.lock())
                    self->changeSearchInsideLocation(folders);
            },
    });
    controller->savedSearchSession_ = SavedSearchSession::create({
        .defaults = controller->environment.search.defaults,
        .currentQuery =
            [weak] {
                auto self = weak.lock();
                return self ? self->currentQuery() : nullptr;
            },
        .queryText =
            [weak] {
                auto self = weak.lock();
                return self ? self->queryText() : std::string();
            },
        .locationName =
            [weak] {
                auto self = weak.lock();
                // Two things can be missing here, the pop-up and a selected name in it; both read
                // as an empty string, which changeCurrentSearchTextAndSearch() takes as "keep the
                // location".
                return self && self->locationPopup_
                           ? self->locationPopup_->lastSearchlocationPopupSelectedItemName().value_or("")
                           : std::string();
            },
        .searchText =
            [weak](const std::string& text, const std::string& location, bool performSearch) {
                if (auto self = weak.lock())
                    self->changeCurrentSearchTextAndSearch(text, location, performSearch);
            },
    });
    return controller;
}

// The row and sidebar models read the environment member, directly or through defaults(), so it
// must stay declared above them in the class. The parameter of the same name has been moved from
// by then, which is why this-> is written out here and in the body.
QueryWindowContentController::QueryWindowContentController(Environment environment)
    : environment(std::move(environment)),
      nodeModel_(
          UINodeModel::create({this->environment.search.defaults, this->environment.anySearchesInProgress})),
      sidebarViewModel_(std::make_unique<SidebarViewModel>(defaults(), this->environment.openInWindow))
{
    inspectorViewModel_ = InspectorViewModel::create(this->environment.inspector);
    showsInspector_ = defaults().boolValue(inspectorShouldShowKey);
}

QueryWindowContentController::~QueryWindowContentController()
{
    LogFunc("");
    // The weak pointers handed out in create() no longer lock at this point, so a callback that
    // arrives during the wait gets an empty answer. The members themselves are released after this
    // body, so they can still be called here.
    browsing_->stop();
    browsing_->waitForListings();
    nodeModel_->stop();
    // What the window owned should go with it.
    LeakDetector::check(search_);
    LeakDetector::check(locationPopup_);
    LeakDetector::check(nodeModel_);
    LeakDetector::check(browsing_);
}

DefaultsStore& QueryWindowContentController::defaults() const
{
    // With no store in the environment, settings go to the shared standard store. Settings are
    // read through this method so that the window stays with one store.
    return environment.search.defaults ? *environment.search.defaults : DefaultsStore::standard();
}

void QueryWindowContentController::setQueryTextFields(std::shared_ptr<QueryTextFieldsInterface> field)
{
    // A null field is accepted and detaches the window from its query field: from then on
    // queryText() is empty and the search notices go nowhere.
    queryTextFields_ = std::move(field);
    if (queryTextFields_)
        queryTextFields_->setDelegate(std::static_pointer_cast<QueryFieldDelegate>(shared_from_this()));
}

const std::shared_ptr<SearchArgumentsViewModel>& QueryWindowContentController::searchArgumentsViewModel()
{
    // Later calls return the same model, whereas makeSearchArgumentsViewModel() builds a new one
    // on each call.
    if (!searchArgumentsViewModel_)
        searchArgumentsViewModel_ = makeSearchArgumentsViewModel();
    return searchArgumentsViewModel_;
}

std::shared_ptr<SearchArgumentsViewModel> QueryWindowContentController::makeSearchArgumentsViewModel()
{
    // The window may go before its menu: then the query reads as empty, the switch as off, and writes drop.
    const std::weak_ptr<QueryWindowContentController> weak = shared_from_this();
    // The invisible-items switch is a stored setting, not window state, so its two callbacks use
    // the store directly and do not need the window. The store has to outlive the model.
    DefaultsStore* store = &defaults();
    SearchArgumentsViewModel::Environment env;
    env.context = SearchArgumentsContext::searchWindow;
    env.isAppStore = false;
    env.imageRecognitionAvailable = true;
    env.currentQuery = [weak] {
        const auto window = weak.lock();
        return window && window->queryTextFields_ ? window->queryTextFields_->stringValue() : std::string();
    };
    env.setQuery = [weak](const std::string& query, const std::string& select) {
        if (const auto window = weak.lock(); window && window->searchArgumentsPopup_)
            window->searchArgumentsPopup_->set(query, select);
    };
    env.isSoundexOn = [weak] {
        const auto window = weak.lock();
        return window && window->searchArgumentsPopup_ && window->searchArgumentsPopup_->soundexOn;
    };
    env.setSoundexOn = [weak](bool on) {
        // This is the flag that soundexOn() reports to the search, so menu and search share one
        // state.
        if (const auto window = weak.lock(); window && window->searchArgumentsPopup_)
            window->searchArgumentsPopup_->soundexOn = on;
    };
    env.isShowInvisibleItemsOn = [store] {
        return store->boolValue(SearchArgumentsPopupController::showInvisibleKey);
    };
    env.setShowInvisibleItems = [store](bool on) { store->set(SearchArgumentsPopupController::showInvisibleKey, on); };
    env.tags = [] { return searchArgumentTags(); };
    env.openConfig = [weak](ConfigAction action) {
        if (const auto window = weak.lock(); window && window->views_)
            window->views_->openSearchArgumentsConfig(action);
    };
    return std::make_shared<SearchArgumentsViewModel>(std::move(env));
}

void QueryWindowContentController::setLocationPopup(std::shared_ptr<LocationPopupController> popup)
{
    locationPopup_ = std::move(popup);
    if (locationPopup_)
        locationPopup_->delegate = std::static_pointer_cast<LocationPopupDelegate>(shared_from_this());
}

void QueryWindowContentController::windowDidAppear()
{
    // A plain pointer to this object, taken back in dispose().
    sidebarViewModel_->delegate = this;
    if (queryTextFields_)
        queryTextFields_->parentViewWillAppear();
    nodeModel_->setupVisibleItemsChecks();
    search_->showExamples();
    // Run once with whatever is selected, usually nothing yet, so that the inspector, size line
    // and path bar start in a defined state.
    selectionDidChange();
}

void QueryWindowContentController::dispose()
{
    LogFunc("");
    search_->dispose();
    browsing_->stop();
    // The window object can outlive its closing while others still hold it; without this, sidebar
    // actions would keep reaching it.
    sidebarViewModel_->delegate = nullptr;
    // A closed window's menu is rebuilt no more.
    if (locationPopup_)
        locationPopup_->dispose();
    // Counterpart of the set() in searchStarted(). The key is this object's address, which a later
    // window may be given again, so the entry must not stay behind.
    MyEnvironment::clear(windowKey());
}

// MARK: Query text and location

void QueryWindowContentController::changeCurrentSearchTextAndSearch(const std::string& query,
                                                                    const std::string& locationName,
                                                                    bool performSearch)
{
    // The location goes first, so that a search set off by the new text already finds the right
    // place. An empty name keeps the current one.
    if (!locationName.empty() && locationPopup_)
        locationPopup_->setLocation(locationName);
    if (queryTextFields_)
        queryTextFields_->setStringValue(query, performSearch);
}

// MARK: History

namespace {

// One key for every window: a newer search within the pause replaces the pending record.
constexpr const char* historyRecordKey = "QueryWindowContentController.recordHistory";
// In the delay's own units: searches starting at 0 and 3 leave one record, the second text,
// written at 8.
constexpr double historyRecordDelay = 5.0;

} // namespace

void QueryWindowContentController::performSearch()
{
    search_->performSearch();
    HistoryController(defaults()).addQuery(queryText());
}

void QueryWindowContentController::changeSearchInsideLocation(const std::vector<std::string>& folders)
{
    // Without a pop-up nothing happens at all, and the stored setting below stays untouched too.
    if (!locationPopup_)
        return;
    // One matching folder among several is enough to switch the setting on. It is never switched
    // off here, and as a stored default it also reaches beyond this window.
    locationPopup_->setCustomAddedLocations(folders);
    auto& fs = FSUtilities::shared();
    if (std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            return fs.isInsideOSDirectory(folder) || fs.isInvisibleOrInsidePackage(folder) ||
                   fs.hasPackageExtension(folder);
        }))
        defaults().set("searchInsideSystemAndApps", true);
    locationPopup_->rebuildSearchLocationPopup(SearchLocation::fromURLs(folders, std::nullopt), false);
}

// MARK: The search road's views

std::string QueryWindowContentController::queryText() const
{
    return queryTextFields_ ? queryTextFields_->stringValue() : std::string();
}

std::shared_ptr<const QueryContainer> QueryWindowContentController::parsedQuery() const
{
    // Without a field the caller gets an empty container rather than null.
    return queryTextFields_ ? queryTextFields_->parsedStringValue()
                            : std::make_shared<const QueryContainer>();
}

std::optional<SearchLocation> QueryWindowContentController::locationFromPopupIndex() const
{
    return locationPopup_ ? locationPopup_->locationFromPopupIndex() : std::nullopt;
}

void QueryWindowContentController::searchStopped()
{
    if (queryTextFields_)
        queryTextFields_->searchStopped();
}

void QueryWindowContentController::searchStarted()
{
    if (queryTextFields_)
        queryTextFields_->searchStarted();
    savedSearchSession_->searchStarted();
    // The text is copied now, because the field may hold something else when the delayed block
    // runs. The block captures the store and not the window, so the record is written even if the
    // window has gone by then.
    const std::string text = queryText();
    GCDAdditions::cancelPreviousThenPerform(historyRecordKey, historyRecordDelay,
                                            [store = &defaults(), text] { HistoryController(*store).addQuery(text); });
    // Rows of this window find the running query through the window.
    MyEnvironment::set(windowKey(), QueryWindowEnvironment::currentQueryKey(),
                       std::static_pointer_cast<QueryWindowEnvironment>(shared_from_this()));
}

void QueryWindowContentController::clearResults()
{
    // Browsing is told while the old rows are still in place; they are dropped at the end of this
    // method.
    browsing_->searchWillReplaceRows();
    if (views_) {
        // The rank column depends on the query that is current at this moment, so it is set on
        // each clearing: shown when the query holds a content search command, hidden otherwise or
        // when there is no query.
        const auto query = currentQuery();
        views_->showRankColumn(query && query->holdsCommandWithRole(CommandRole::contentSearch));
        views_->showInPathBar(std::nullopt, false);
    }
    nodeModel_->clearCheckNodes();
    nodeModel_->clear();
}

void QueryWindowContentController::addResults(SearchResultBatches results)
{
    // The window goes along as a weak pointer, so the batches do not keep a closed window alive.
    nodeModel_->addMoreResults(std::move(results), weak_from_this());
}

void QueryWindowContentController::setTitle(const std::string& title)
{
    if (views_)
        views_->setWindowTitle(title);
}

void QueryWindowContentController::showQueryProblems()
{
    if (queryTextFields_)
        queryTextFields_->showQueryProblems();
}

std::int64_t QueryWindowContentController::visibleIconCount() const
{
    return views_ ? views_->visibleIconCount() : 0;
}

std::int64_t QueryWindowContentController::displayedRowCount() const
{
    return static_cast<std::int64_t>(nodeModel_->displayItems().size());
}

void QueryWindowContentController::recheckVisibleItemsAfterSearch()
{
    if (views_)
        views_->recheckVisibleItemsAfterSearch();
}

// MARK: Selection

std::vector<UINode::Ptr> QueryWindowContentController::relevantItems() const
{
    // An empty result also means "no widgets", so callers that only look at the rows need no test
    // of their own.
    if (!views_)
        return {};
    // Grid and list each have their own selection; the one on show decides.
    return search_->showsResultsCollection() ? views_->gridSelectedItems() : views_->listRelevantItems();
}

std::vector<std::string> QueryWindowContentController::relevantFiles() const
{
    std::vector<std::string> files;
    for (const auto& node : relevantItems())
        files.push_back(node->fileURL);
    return files;
}

void QueryWindowContentController::refreshSelection()
{
    for (const auto& node : relevantItems()) {
        // The current state is taken, one flag is added and the whole is handed back, so the other
        // values pass through unchanged. The flag asks for a row to be removed if its file is
        // missing.
        auto changes = node->dynamic();
        changes.deleteFromResultsIfMissing = true;
        node->changed(std::move(changes));
    }
    // Posted so that the check comes after the changes made above. The widgets can go in the
    // meantime, hence the second test of views_.
    MainQueue::post([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->views_)
            self->views_->scheduleVisibleItemsCheck();
    });
}

void QueryWindowContentController::rowsRemoved(std::size_t count)
{
    progressViewModel_->resultsRemoved(static_cast<std::int64_t>(count));
}

void QueryWindowContentController::selectionSizeCalculated(std::int64_t itemCount, std::uint64_t totalBytes)
{
    progressViewModel_->updateSelectionSize(itemCount, totalBytes);
}

void QueryWindowContentController::setShowsInspector(bool shows)
{
    // Setting the same value again writes nothing and notifies nobody, so an observer that sets
    // the value it was just told about causes no endless loop.
    if (shows == showsInspector_)
        return;
    showsInspector_ = shows;
    defaults().set(inspectorShouldShowKey, shows);
    inspectorViewModel_->update(relevantItems(), shows);
    // Comes last, so observers find the switch, the stored setting and the inspector already
    // updated.
    inspectorSwitchChanges.notify();
}

void QueryWindowContentController::selectionDidChange()
{
    // Taken once, so the inspector, size line, preview and path bar work from the same rows.
    // Without widgets it is empty, and the inspector and size are updated with no rows before the
    // early return.
    const auto nodes = relevantItems();
    inspectorViewModel_->update(nodes, showsInspector_);
    if (!nodes.empty()) {
        const auto& first = nodes.front();
        std::string line = std::filesystem::path(first->fileURL).filename().string();
        if (const auto result = first->suppliedSearchResult.value())
            line += " " + std::string(supplierName(result->searchResultSuppliedBy));
        LogFunc(line);
    }
    nodeModel_->updateSelectionSize(nodes);
    if (!views_)
        return;
    // The text preview is fed only while the inspector is hidden.
    if (!nodes.empty() && !showsInspector_) {
        std::vector<std::string> words;
        if (const auto query = currentQuery())
            for (const auto& command : query->commandsFoundInQuery())
                if (const auto* content = dynamic_cast<const ContentSearchingCommand*>(command.get())) {
                    // The first content command wins. For a query with a name command, then
                    // content "alpha", then content "beta", the preview gets the words of "alpha".
                    // With no content command the list stays empty and the preview is still shown.
                    words = content->wordsToSearchFor();
                    break;
                }
        views_->showInTextPreview(nodes.front(), words);
    }
    if (nodes.empty()) {
        // A folder listing keeps telling where its folder lies.
        views_->showInPathBar(browsing_->listedFolder(), false);
        // Leaving here also guards nodes.front() below, which needs at least one row.
        return;
    }
    // After the list has settled on its new selection.
    MainQueue::post([weak = weak_from_this(), path = nodes.front()->fileURL] {
        // The path was copied when the block was posted, so the row itself may be gone by now.
        if (auto self = weak.lock(); self && self->views_)
            self->views_->showInPathBar(path, false);
    });
}

void QueryWindowContentController::frameDidChange()
{
    if (const auto nodes = relevantItems(); !nodes.empty() && views_)
        views_->showInPathBar(nodes.front()->fileURL, true);
}

void QueryWindowContentController::resultsDoubleClick()
{
    const auto nodes = relevantItems();
    // In a browsed archive the first row decides: a folder member is listed, a file member opened.
    if (const BrowseContext browsed = browsing_->browseContext();
        browsed.kind == BrowseContext::Kind::container && !nodes.empty() && nodes[0]->foundItem) {
        // Only the first row counts here, however many are selected. For a browsed archive A and a
        // directory row at "docs", the next listing is "docs" within A.
        const FoundItem& member = *nodes[0]->foundItem;
        switch (member.type) {
        case FoundItem::Category::directory:
            browsing_->navigateBrowse(BrowseContext::container(browsed.url, member.location));
            // Returning here, as for files and links below, skips the recent items and the closing
            // of the window, so browsing goes on in the same window. Other member types drop out
            // of the switch and are opened like ordinary rows.
            return;
        case FoundItem::Category::file:
        case FoundItem::Category::link:
            browsing_->openContainerEntry(browsed.url, member.location, member.title);
            return;
        default:
            break;
        }
    }
    if (views_) {
        std::vector<std::string> opened;
        // A mail message found inside a file opens nothing and is no recent item.
        for (const auto& node : nodes)
            if (views_->open(node))
                opened.push_back(node->fileURL);
        // What the user opens becomes a recent item.
        if (!opened.empty())
            RecentItems(defaults()).addPopularItem(opened, true);
    }
    closeSearchWindowAfterOpeningIfPreferred();
}

void QueryWindowContentController::closeSearchWindowAfterOpeningIfPreferred()
{
    // Holding Shift keeps the window open for this one time, whatever the setting says. The test
    // of views_ must stay first, as the last test calls through it.
    if (views_ && defaults().boolValue("closeSearchWindowAfterOpening") && !views_->isShiftHeld())
        views_->closeWindow();
}

void QueryWindowContentController::tabKeyPressedFromSearchFieldWithNoCompletion()
{
    if (!views_)
        return;
    // The same choice as in relevantItems(), so the focus lands where the selection is read from.
    if (search_->showsResultsCollection())
        views_->focusResultsGrid();
    else
        views_->focusResultsList();
}

void QueryWindowContentController::selectSearchField()
{
    if (queryTextFields_)
        queryTextFields_->makeFirstResponder();
}

} // namespace tarnivo
