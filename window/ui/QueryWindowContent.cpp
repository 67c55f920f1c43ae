/*
 * Builds what a query window shows, from the sidebar and the query controls to the results and the
 * inspector, and serves as the view its controller calls back. The constructor creates the
 * widgets, gives them and itself to the controller and subscribes to its models; the destructor
 * takes these ties apart while the controller is still held. User actions go out to the controller
 * through callbacks, and its answers come back through short forwarding methods. The list and the
 * grid share one item model and one selection. Setup that needs the finished window waits for the
 * first showEvent().
 */
#include "window/ui/QueryWindowContent.h"

#include "content/search/ContentMatcher.h"
#include "content/search/ContentSearchCommand.h"
#include "query/LanguageParse.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/UINodeActions.h"
#include "core/Preferences.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"
#include "inspector/HoverPreview.h"
#include "inspector/ui/HoverPreviewView.h"
#include "inspector/ui/InspectorView.h"
#include "inspector/ui/PreviewPanel.h"
#include "inspector/ui/TextPreviewWindow.h"
#include "sidebar/ui/HistoryMenuController.h"
#include "sidebar/ui/SidebarView.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/ExamplesCardView.h"
#include "window/ui/QueryEditorSheet.h"
#include "window/FeatureFlags.h"
#include "window/ui/SearchArgumentsMenu.h"
#include "window/ui/SearchArgumentsPopUp.h"
#include "window/ui/SelectionCommandsMenu.h"
#include "window/ui/MagnifyingGlassPopupClick.h"
#include "platform/desktop/ui/Workspace.h"
#include "window/ui/BrowsePlacardView.h"
#include "window/ui/PathBarView.h"
#include "window/ui/ProgressStatusView.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnivo {

QueryWindowContent::QueryWindowContent(std::shared_ptr<QueryWindowContentController> controller,
                                       DefaultsStore& defaults, QueryField::Environment field,
                                       LocationPopupController::Environment location,
                                       ResultActions::Services actions, std::shared_ptr<HoverPreview> hover,
                                       QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), defaults(defaults), hover(std::move(hover))
{
    // The sidebar column beside the detail column: the query controls, the results and the status line.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter);
    sidebar = new SidebarView(controller_->sidebarViewModel(), splitter);
    sidebar->setMinimumWidth(160);
    sidebar->setMaximumWidth(300);
    auto* detail = new QWidget(splitter);
    detail->setMinimumWidth(350);
    splitter->addWidget(sidebar);
    splitter->addWidget(detail);
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700});
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);

    // The row is 30 high whatever it holds, with room around it.
    auto* controlsRow = new QWidget(detail);
    // The fixed height includes the layout's margins: 45 less 5 above and 10 below leaves 30 for
    // the controls.
    controlsRow->setFixedHeight(30 + 5 + 10);
    auto* row = new QHBoxLayout(controlsRow);
    row->setContentsMargins(10, 5, 10, 10);
    row->setSpacing(0);
    fieldVC = new QueryTextFieldsVC(std::move(field), controlsRow);
    fieldVC->setMinimumWidth(80);
    row->addWidget(fieldVC, 1);
    // Made after the query field it is tied to, and given to the controller before the move into
    // the pop-up empties this pointer.
    auto criteria = std::make_shared<SearchArgumentsPopupController>(SearchArgumentsContext::searchWindow, defaults);
    criteria->setQueryTextFields(fieldVC->field());
    controller_->setSearchArgumentsPopup(criteria);
    criteriaPopUp = new SearchArgumentsPopUp(std::move(criteria), controlsRow);
    row->addSpacing(6);
    row->addWidget(criteriaPopUp);
    // The menu takes the pop-up's place; the pop-up stays for its switch, its writing and its panels.
    if (FeatureFlags::useDeclarativeSearchArguments) {
        criteriaPopUp->hide();
        criteriaMenu = new SearchArgumentsMenu(controller_->searchArgumentsViewModel(), controlsRow);
        row->addWidget(criteriaMenu);
    }
    auto* editButton = new QToolButton(controlsRow);
    editButton->setObjectName("queryEditButton");
    editButton->setIcon(Images::loadSymbol("square.and.pencil", "document-edit"));
    editButton->setAccessibleName("Edit");
    editButton->setToolTip("Edit the query using the visual editor.");
    editButton->setAutoRaise(true);
    connect(editButton, &QToolButton::clicked, this, [this] { presentQueryEditor(); });
    row->addWidget(editButton);
    // The history pop-up beside the query field.
    auto* historyButton = new QToolButton(controlsRow);
    historyButton->setObjectName("historyPopup");
    historyButton->setIcon(Images::loadSymbol("clock"));
    historyButton->setToolTip("History");
    historyButton->setAccessibleName("History");
    historyButton->setPopupMode(QToolButton::InstantPopup);
    historyButton->setAutoRaise(true);
    auto* historyMenu = new QMenu(historyButton);
    historyButton->setMenu(historyMenu);
    historyPopUp_ = new HistoryMenuController(historyMenu, true, defaults);
    historyPopUp_->runQuery = [this](const std::string& query) {
        controller_->changeCurrentSearchTextAndSearch(query, "", true);
    };
    row->addWidget(historyButton);
    auto* glass = new MagnifyingGlassPopupClick(controlsRow);
    row->addSpacing(8);
    row->addWidget(glass);
    popUp = new LocationPopUp(controlsRow, std::move(location));
    popUp->setMinimumWidth(90);
    popUp->setMaximumWidth(195);
    glass->popupButton = popUp;
    row->addWidget(popUp);
    row->addSpacing(6);
    column->addWidget(controlsRow);

    placard = new BrowsePlacardView(detail);
    placard->hide();
    column->addWidget(placard);
    resultsArea = new QStackedWidget(detail);
    noResultsView = new ExamplesCardView(defaults, resultsArea);
    resultsArea->addWidget(noResultsView);
    list = std::make_unique<ResultsOutlineViewVC>(resultsArea, defaults);
    resultsArea->addWidget(list->resultsOutlineView());
    // The grid takes the list's item model and selection, so the list must be built first, and a
    // selection made in one view holds in the other.
    grid = std::make_unique<ResultsCollectionVC>(list->itemModel(), list->selectionModel(),
                                                 controller_->nodeModel(), defaults, resultsArea);
    // The stack becomes the parent while the smart pointer keeps ownership: members are destroyed
    // before QWidget deletes its children, so the grid is deleted once.
    resultsArea->addWidget(grid.get());
    setUpGrid();
    column->addWidget(resultsArea, 1);
    pathBar_ = new PathBarView(detail);
    pathBar_->onFolderClicked = [this](const std::string& folder) {
        controller_->browsing().pathBarFolderClicked(folder);
    };
    column->addWidget(pathBar_);

    status = new ProgressStatusView(
        controller_->progressViewModel(),
        [this] {
            const auto* search = controller_->search().currentResultsDelegate();
            if (const auto cancellation = ContentSearchCancellation::ofSearch(search))
                cancellation->skipShownFile();
        },
        detail);
    column->addWidget(status);

    list->setDelegate(this);
    list->setModel(controller_->nodeModel());
    list->resultsOutlineView()->setAccessibleName("Results");
    grid->collectionView().setAccessibleName("Results");
    addSelectionCommands(std::move(actions));
    // From here on the controller can call back into this object; the path bar, the placard and
    // the results views that those calls use exist by now.
    controller_->setViews(this);
    controller_->setQueryTextFields(fieldVC->field());
    controller_->setLocationPopup(popUp->controller());
    resultsViewObserver = controller_->search().resultsViewObservers.add([this] { resultsViewChanged(); });
    resultsViewChanged();

    // One setting shows or hides the sidebar of every window: collapsing it here stores the change and
    // tells the other windows, whose models reload and follow.
    sidebarObserver = controller_->sidebarViewModel().changes.add([this] { showSidebar(); });
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        // Each step of a drag comes here, but only crossing width 0 changes the answer: 180 to 150
        // stores nothing, 150 to 0 stores false and notifies.
        const bool shown = splitter->sizes().value(0) > 0;
        if (this->defaults.boolValue(SidebarViewModel::showSidebarKey) == shown)
            return;
        this->defaults.set(SidebarViewModel::showSidebarKey, shown);
        Preferences::PostDidChangeNotification();
    });
    showSidebar();

    // The inspector column at the right, as the window's switch says.
    inspector_ = new InspectorView(controller_->inspectorViewModel(), splitter);
    // The third widget of the splitter: index 2 in the calls below is valid only once it is there.
    splitter->addWidget(inspector_);
    splitter->setCollapsible(2, false);
    splitter->setStretchFactor(2, 0);
    inspector_->setVisible(controller_->showsInspector());
    inspectorObserver = controller_->inspectorSwitchChanges.add([this] {
        inspector_->setVisible(controller_->showsInspector());
    });

    // The hover preview in the list's lower right, for the row whose name or icon the pointer rests on.
    hoverPreview = new HoverPreviewView(*list->resultsOutlineView());
    // `this->` is needed: the parameter of the same name was moved from and is empty.
    if (this->hover) {
        this->hover->addWindow(this,
                               [this](const HoverPreview::Content& content) { hoverPreview->show(content); });
        list->resultsOutlineView()->hoverCheck = [this](ResultsOutlineView& view,
                                                        std::optional<QPoint> pointer) {
            if (!this->hover->previewsEnabled())
                return;
            const auto node = [this](const QModelIndex& index) {
                return list->itemModel().sharedNode(index);
            };
            const auto row = pointer ? HoverPreviewView::pointedRow(view, *pointer, node) : nullptr;
            this->hover->rowChanged(this, row);
        };
    }
    setAcceptDrops(true);
}

// Updates the controller, then the hover preview, then the preview panel. The hover preview
// follows the selection only while the list is the shown view, since it lies in the list and not
// in the grid.
void QueryWindowContent::selectionDidChange()
{
    controller_->selectionDidChange();
    if (hover && shownResultsView() == list->resultsOutlineView() && hover->previewsEnabled()) {
        hover->rowChanged(this, lastSelectedNode());
    }
    PreviewPanel::reloadIfVisible(this);
}

UINode::Ptr QueryWindowContent::lastSelectedNode() const
{
    // The row the selection moved to last while it is still selected, else the lowest selected one.
    const auto& selection = list->selectionModel();
    // The current index outlives its selection: with rows 2 and 5 selected and 5 current, a
    // Ctrl+click on 5 deselects it but leaves it current, and the answer is then row 2. An empty
    // selection gives null.
    const QModelIndex current = selection.currentIndex();
    if (current.isValid() && selection.isRowSelected(current.row(), current.parent()))
        if (auto node = list->itemModel().sharedNode(current))
            return node;
    const auto selected = list->allSelectedNodes();
    return selected.empty() ? nullptr : selected.back();
}

void QueryWindowContent::showInTextPreview(const UINode::Ptr& row, const std::vector<std::string>& words)
{
    if (auto* preview = TextPreviewWindow::shared())
        preview->showRow(row, words);
}

void QueryWindowContent::showQuickLookPanel()
{
    PreviewPanel::toggle({this, [this] { return controller_->relevantItems(); },
                          [this](QKeyEvent& event) {
                              // The view is chosen at each key press, so the keys follow a switch
                              // between list and grid while the panel stays open.
                              QWidget* view = shownResultsView() == grid.get() ? static_cast<QWidget*>(&grid->collectionView())
                                                                               : list->resultsOutlineView();
                              QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text());
                              QCoreApplication::sendEvent(view, &copy);
                          }});
}

// Connects the grid's callbacks to the controller and to this object. They run on later user
// input, so they can be set before the constructor gives the controller its views.
void QueryWindowContent::setUpGrid()
{
    auto& view = grid->collectionView();
    view.window.toggleQuickLook = [this] { showQuickLookPanel(); };
    view.window.focusQueryField = [this] { controller_->selectSearchField(); };
    // With nothing selected, a double click or Return is the window's Return: in the grid, its own.
    grid->windowReturnKeyPressed = [this] { grid->returnKeyPressed(); };
    grid->openSelectedResults = [this] { controller_->resultsDoubleClick(); };
    grid->openNode = [this](const UINode::Ptr& node) { open(node); };
    grid->closeSearchWindowAfterOpeningIfPreferred = [this] {
        controller_->closeSearchWindowAfterOpeningIfPreferred();
    };
}

void QueryWindowContent::addSelectionCommands(ResultActions::Services actions)
{
    auto window = SelectionCommandsMenu::queryWindow(controller_, std::move(actions), defaults);
    window.preview = [this] { showQuickLookPanel(); };
    // One menu serves the list and the grid. `window` is moved away here, so its preview callback
    // must be set before this line.
    selectionCommands = new SelectionCommandsMenu(std::move(window), list->resultsOutlineView(), this);
    list->setMenu(selectionCommands);
    grid->collectionView().setMenu(selectionCommands);
    selectionCommands->addKeysTo(&grid->collectionView());
}

// Brings the sidebar in line with the model's switch. The early return also ends the round trip of
// a drag: the slot in the constructor stores the setting, the model's change calls this, and the
// sidebar is already as wanted.
void QueryWindowContent::showSidebar()
{
    const bool show = controller_->sidebarViewModel().showSidebar;
    // isVisibleTo(), not isVisible(): the constructor calls this before the window is on screen,
    // when isVisible() would be false whatever the sidebar's own state.
    const bool shown = splitter->sizes().value(0) > 0 && sidebar->isVisibleTo(this);
    if (show == shown)
        return;
    sidebar->setVisible(show);
    // A sidebar dragged shut needs a width as well as visibility: a splitter 1000 wide gives 180
    // and 820, while one 400 wide asks for 180 and 350, the detail column's minimum.
    if (show && splitter->sizes().value(0) == 0)
        splitter->setSizes({180, std::max(350, splitter->width() - 180)});
}

// Unsubscribes in the body, while controller_ is still held and its models can be reached. The
// observers capture `this` and must not run once it is gone.
QueryWindowContent::~QueryWindowContent()
{
    controller_->sidebarViewModel().changes.remove(sidebarObserver);
    controller_->inspectorSwitchChanges.remove(inspectorObserver);
    if (hover)
        hover->removeWindow(this);
    // The callback captures `this`, and the list view lives on until the members are destroyed.
    list->resultsOutlineView()->hoverCheck = nullptr;
    // The inspector watches the hub's model, as the sidebar does.
    delete inspector_;
    // The sidebar watches the hub's model, which may go with `controller_` before the children do.
    delete sidebar;
    controller_->search().resultsViewObservers.remove(resultsViewObserver);
    // The controller is shared and may outlive this view, so its pointer back is cleared.
    controller_->setViews(nullptr);
    list->setDelegate(nullptr);
}

void QueryWindowContent::dispose()
{
    popUp->dispose();
    controller_->dispose();
}

void QueryWindowContent::sendOptionLeftToSearchField(const QKeyEvent& event)
{
    // The field gets the key the list was given: in a folder query it goes one folder up.
    controller_->selectSearchField();
    // The posted event is delivered from the event loop, after the present key press has been
    // dealt with. The queue takes ownership, hence a new event on the heap rather than the
    // caller's.
    QCoreApplication::postEvent(fieldVC->searchInput(),
                                new QKeyEvent(event.type(), event.key(), event.modifiers(), event.text()));
}

void QueryWindowContent::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    controller_->search().cancel(true, [controller = controller_.get()] { controller->selectSearchField(); });
}

void QueryWindowContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again; the flag lets the setup run once. It
    // is set before the setup calls, so a show event raised by them cannot start it again.
    if (hasWindowSetupBeenDone)
        return;
    hasWindowSetupBeenDone = true;
    // The desktop's close key closes the window as its title bar's button does.
    WindowFrame::closesWithCloseKey(*window());
    list->setupVisibleItemsCheck();
    controller_->windowDidAppear();
}

void QueryWindowContent::resultsViewChanged()
{
    const auto& search = controller_->search();
    // The examples win over both results views, and the grid is asked before the list. If neither
    // view is wanted, the examples card stays as the fallback.
    QWidget* shown = noResultsView;
    if (!search.showsExamples() && search.showsResultsCollection())
        shown = grid.get();
    else if (!search.showsExamples() && search.showsResultsOutline())
        shown = list->resultsOutlineView();
    resultsArea->setCurrentWidget(shown);
}

QWidget* QueryWindowContent::shownResultsView() const
{
    return resultsArea->currentWidget();
}

std::vector<UINode::Ptr> QueryWindowContent::listRelevantItems() const
{
    return list->relevantItems();
}

void QueryWindowContent::focusResultsList()
{
    if (list->numberOfItems() > 0)
        list->resultsOutlineView()->makeFirstResponseAndSelectItem();
}

void QueryWindowContent::scheduleVisibleItemsCheck()
{
    list->scheduleVisibleItemsCheck();
    grid->scheduleVisibleItemsCheck();
}

void QueryWindowContent::recheckVisibleItemsAfterSearch()
{
    list->recheckVisibleItemsAfterSearch();
    grid->recheckVisibleItemsAfterSearch();
}

void QueryWindowContent::showRankColumn(bool contentSearch)
{
    if (contentSearch)
        list->prepareForContentSearch();
    else
        list->endContentSearch();
}

void QueryWindowContent::setWindowTitle(const std::string& title)
{
    window()->setWindowTitle(title.empty() ? ownTitle : QString::fromStdString(title));
}

std::int64_t QueryWindowContent::visibleIconCount() const
{
    const QSize area = resultsArea->size();
    // The layout is calculated for the results area and not for the grid itself, as a page that is
    // not on top of the stack may still have an old size.
    return std::int64_t(grid->model().layout.calcLayout(0, area.width(), area.height()).numberOfVisibleItemsAtOnce);
}

bool QueryWindowContent::open(const UINode::Ptr& node)
{
    return UINodeActions::openAction(*node);
}

bool QueryWindowContent::isShiftHeld() const
{
    // Asks the system for the keys held now; keyboardModifiers() would give the state as of the
    // last event handled.
    return QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void QueryWindowContent::closeWindow()
{
    window()->close();
}

ListAnchor QueryWindowContent::captureListAnchor() const
{
    const auto anchor = list->captureRestoreAnchor();
    return {anchor.firstVisibleURL, anchor.selectedURLs};
}

void QueryWindowContent::setPendingListAnchor(std::optional<ListAnchor> anchor)
{
    if (anchor)
        list->pendingRestoreAnchor = ResultsOutlineViewVC::RestoreAnchor{anchor->firstVisibleURL, anchor->selectedURLs};
    else
        list->pendingRestoreAnchor.reset();
}

void QueryWindowContent::showInPathBar(const std::optional<std::string>& itemPath, bool inWindowResize)
{
    pathBar_->update(itemPath, inWindowResize);
}

void QueryWindowContent::showBrowsePlacard(bool shown)
{
    if (shown)
        placard->showModel(controller_->browsing().browsePlacardModel());
    else
        placard->hide();
}

void QueryWindowContent::openPath(const std::string& path)
{
    Workspace::open(path);
}

void QueryWindowContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    controller_->frameDidChange();
}

void QueryWindowContent::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // A link, not a move: the source is given no cause to remove the files.
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void QueryWindowContent::dropEvent(QDropEvent* event)
{
    std::vector<std::string> urls;
    // URLs that are not local files are skipped; the list may end up empty and is still handed to
    // performDrop(), which decides.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            urls.push_back(url.toLocalFile().toStdString());
    // source() is null for a drag from another application, which then counts as not from this
    // window.
    const auto* source = qobject_cast<const QWidget*>(event->source());
    const bool fromThisWindow = source && source->window() == window();
    // The results area and the drop point are both mapped to the window, so that region() compares
    // like with like. With the area at (190, 49) and 700 by 400 in size, a drop at (200, 100) lies
    // in it.
    const QRect results(resultsArea->mapTo(window(), QPoint(0, 0)), resultsArea->size());
    const QPoint at = mapTo(window(), event->position().toPoint());
    const auto region = DroppedItems::region({double(at.x()), double(at.y())},
                                             DroppedItems::Rect{double(results.x()), double(results.y()),
                                                                double(results.width()), double(results.height())});
    if (controller_->browsing().performDrop(urls, region, fromThisWindow)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QueryWindowContent::extractionStatus(const std::optional<std::string>& name, std::optional<float> percent)
{
    controller_->progressViewModel()->extraction(name, percent);
}

void QueryWindowContent::setShowHelp(ShowHelpFile open)
{
    // Kept for editors opened later, while the pop-up gets its own copy now; a sheet already open
    // keeps the one it was given.
    showHelp = std::move(open);
    criteriaPopUp->showHelp = showHelp;
}

void QueryWindowContent::searchInsideFolderForTextAction()
{
    // Both early returns come before the query text is cleared below, so a false answer here or an
    // absent factory does not cost the user the query.
    if (!popUp->controller()->chooseLocation(false, true))
        return;
    // A new content command comes from the registered factory, on the application's extraction client.
    const auto factory =
        std::dynamic_pointer_cast<const ContentSearchFactory>(LanguageParse::findFactory("textContent"));
    // Null when no factory is registered under this name and also when the registered one is of
    // another type.
    if (!factory)
        return;
    fieldVC->field()->setStringValue("", false);
    auto command = factory->makeCommand();
    command->wordsToSearchForString = "text";
    command->searchBinaryFiles = defaults.boolValue("SearchAllFileTypes");
    criteriaPopUp->controller()->insert(command, false);
}

void QueryWindowContent::openSearchArgumentsConfig(ConfigAction action)
{
    criteriaPopUp->perform(action);
}

// The sheet works on a copy of the text and open() does not block, so this returns while the sheet
// is up. The sheet deletes itself on closing: callers must not use the pointer beyond that.
QueryEditorSheet* QueryWindowContent::presentQueryEditor()
{
    auto* sheet = new QueryEditorSheet(fieldVC->field()->stringValue(), defaults, showHelp, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The window may close under the sheet.
    sheet->onOk = [field = std::weak_ptr<QueryField>(fieldVC->field())](const std::string& text) {
        if (const auto f = field.lock())
            f->setStringValue(text, false);
    };
    sheet->open();
    return sheet;
}

} // namespace tarnivo
