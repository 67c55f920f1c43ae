/*
 * Shows one folder, or the mounted volumes, as an expandable list in a window of its own. The
 * constructor builds the widgets and queues the listing; when the model has the rows, its
 * completion shows the window, applies the folder's stored state and then the requested selection,
 * in that order. Closing stores the state and takes the window out of the shared list of open
 * windows, which also serves lookup by folder and the storing at quit. Destruction ends the
 * listing before the members it works with go.
 */
#include "window/ui/FileBrowserWindow.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"
#include "inspector/ui/PreviewPanel.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/fs/PathText.h"
#include "platform/volumes/DiskInfoManager.h"
#include "results/ColumnKeys.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/SmallControls.h"
#include "results/ui/UINodeActions.h"
#include "sidebar/RecentItems.h"
#include "window/ui/PathBarView.h"
#include "window/ui/ScriptsMenu.h"
#include "window/ui/SharingMenu.h"
#include "window/ui/Toolbar.h"
#include "window/ui/SelectionCommandsMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarnivo {

namespace {

// The pointers do not own: a window adds itself in the constructor, leaves in closeEvent or the
// destructor, and is deleted by Qt after closing.
std::vector<FileBrowserWindow*>& windows()
{
    static std::vector<FileBrowserWindow*> list;
    return list;
}

// The enum value is also the column's index in the view. A column left out here has its width
// neither stored nor restored.
constexpr Column allColumns[] = {Column::image, Column::name,   Column::size, Column::modDate,
                                 Column::created, Column::lastAccessDate, Column::kind, Column::inside,
                                 Column::tags,  Column::path,   Column::rank};

// The same raw values that saveState uses as keys for the widths.
std::vector<std::string> columnIdentifiers()
{
    std::vector<std::string> identifiers;
    for (const Column column : allColumns)
        identifiers.emplace_back(rawValue(column));
    return identifiers;
}

// Used when the environment brings no volumes function of its own.
std::vector<std::string> mountedVolumes()
{
    std::vector<std::string> folders;
    for (const auto& disk : DiskInfoManager::shared().volumes())
        folders.push_back(disk.url);
    return folders;
}

// Cut from the path, as saveState does for the first visible row, so that both stored names have
// the same form.
std::string rowName(const UINode& node)
{
    return lastPathComponent(node.fileURL);
}

} // namespace

// This is the live list, not a copy: closing a window while looping over it changes it underfoot,
// which is why closeAll copies it first.
const std::vector<FileBrowserWindow*>& FileBrowserWindow::all()
{
    return windows();
}

// The folder is compared as plain text, so "/data" and "/data/" count as two folders and get a
// window each.
FileBrowserWindow* FileBrowserWindow::open(const std::shared_ptr<const Environment>& environment,
                                           const std::string& folder)
{
    auto& list = windows();
    if (auto found = std::find_if(list.begin(), list.end(), [&](auto* w) { return w->target() == folder; });
        found != list.end()) {
        WindowFrame::bringForward(**found);
        return *found;
    }
    LogFunc(folder);
    // Not visible yet: showResultsCompletion shows it once the rows are there. The window deletes
    // itself on closing, so callers must not keep the pointer beyond that.
    return new FileBrowserWindow(environment, folder, false);
}

FileBrowserWindow* FileBrowserWindow::openDisksWindow(const std::shared_ptr<const Environment>& environment)
{
    return new FileBrowserWindow(environment, "/", true);
}

// The environment member is declared before the model, whose initializer reads it; the parameter
// has been moved from by then.
FileBrowserWindow::FileBrowserWindow(std::shared_ptr<const Environment> madeWith, std::string folder,
                                     bool showDisks)
    : environment(std::move(madeWith)), target_(std::move(folder)),
      model(UINodeModel::create({.defaults = environment->defaults}))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("fileBrowserWindow");
    const std::string name = lastPathComponent(target_);
    // A path without a last component is shown whole, so the title is not blank.
    setWindowTitle(showDisks ? QString("Disks") : QString::fromStdString(name.empty() ? target_ : name));
    if (!target_.empty())
        setWindowFilePath(QString::fromStdString(target_));
    resize(700, 450);
    WindowFrame::closesWithCloseKey(*this);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list = std::make_unique<ResultsOutlineViewVC>(content, defaults());
    column->addWidget(list->resultsOutlineView(), 1);
    pathBar_ = new PathBarView(content);
    pathBar_->onFolderClicked = [](const std::string& path) { Workspace::open(path); };
    column->addWidget(pathBar_);
    setCentralWidget(content);
    if (environment->scripter) {
        // Unlike a query window's, these rows are not refreshed once a script ends.
        ScriptsMenu::Window rows{.files = [this] {
            std::vector<std::string> files;
            for (const auto& node : relevantItems())
                files.push_back(node->fileURL);
            return files;
        }};
        menuBar()->addMenu(new ScriptsMenu(environment->scripter, std::move(rows), defaults(), this));
    }
    if (environment->addApplicationMenus)
        environment->addApplicationMenus(*menuBar());

    // Needs the list and its outline view, which the menu is attached to, and the model, which its
    // actions keep.
    addSelectionCommands();
    list->setDelegate(this);
    list->setModel(model);
    list->setupVisibleItemsCheck();
    model->setupVisibleItemsChecks();
    // A window without a folder is listed too, so that closeAll reaches it; saveOpenWindows passes
    // over it.
    windows().push_back(this);

    // Nothing is queued without a folder, so no completion comes from here: showing the window is
    // left to the subclass, and firstListingShown stays false.
    if (target_.empty())
        return;
    // The rows are made off the main thread; the window comes forward with them.
    std::vector<std::string> volumes;
    if (showDisks) {
        // Read here, on the main thread; the operation works on its own copy. With "/data", "/",
        // "/usb" the order below becomes "/", "/data", "/usb".
        volumes = environment->volumes ? environment->volumes() : mountedVolumes();
        // The system's own volume first, the others in the order they came.
        std::stable_partition(volumes.begin(), volumes.end(), [](const std::string& v) { return v == "/"; });
    }
    // Everything the operation needs is captured by value, so it does not read the window's
    // members from the other thread. The raw self is only passed on to the completion.
    listing.addOperation([folder = target_, showDisks, volumes, model = model, alive = std::weak_ptr<bool>(alive),
                          self = this] {
        std::vector<UINode::Ptr> nodes;
        if (showDisks)
            for (const auto& volume : volumes)
                nodes.push_back(std::make_shared<UINode>(volume, nullptr, nullptr, EnvironmentWindow{}, false,
                                                         std::vector<std::string>{}));
        else
            nodes = UINode::nodesForContentsOfFolder(folder, EnvironmentWindow{}, false, {});
        // The completion may come after the window has gone, so self must not be touched before
        // the lock succeeds.
        model->showResults(std::move(nodes), [alive, self] {
            if (alive.lock())
                self->showResultsCompletion();
        });
    });
}

// The order counts: first the completion is cut off, then the listing is ended, then the model and
// the list are detached, all while the members still exist.
FileBrowserWindow::~FileBrowserWindow()
{
    // Its commands read the list, which goes before the window's children do.
    delete selectionCommands;
    *alive = false;
    // Expired before the wait, so a completion that the last listing still hands over finds
    // nothing to lock.
    alive.reset();
    listing.cancelAllOperations();
    // Cancelling does not replace the wait: a listing already under way may have to run to its
    // end.
    listing.waitUntilAllOperationsAreFinished();
    model->stop();
    // The delegate is this window, which is about to be gone while the list lives on until its
    // members are destroyed.
    list->setDelegate(nullptr);
    // For a window destroyed without being closed; after closeEvent there is nothing left to
    // erase.
    std::erase(windows(), this);
}

// Builds the context menu first, since the toolbar's Actions and Sharing menus draw on it.
void FileBrowserWindow::addSelectionCommands()
{
    using Action = ResultActions::Action;
    // Targets are given as a function, so a command asks for the rows when it needs them and not
    // for those of the moment the menu was made.
    selectionCommands = new SelectionCommandsMenu(
        {.actions = {.targets = [this] { return relevantItems(); },
                     .model = model,
                     .defaults = &defaults(),
                     .showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); }},
         .offered = {Action::open, Action::showInFileManager, Action::getInfo, Action::showAdvancedInfo,
                     Action::preview, Action::copyPath, Action::moveToTrash, Action::sharing},
         .preview = [this] { showQuickLookPanel(); }},
        list->resultsOutlineView(), this);
    list->setMenu(selectionCommands);

    installMenuButtonAccessibility();
    auto* toolbar = addToolBar("Browser");
    toolbar->setObjectName("fileBrowserToolbar");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto menuButton = [toolbar](const char* symbol, const QString& title, const char* name, QMenu* menu) {
        // The menu before the button is made, which makes the button's accessibility.
        auto* button = new QAction(Images::loadSymbol(symbol), title, toolbar);
        button->setObjectName(name);
        button->setMenu(menu);
        toolbar->addAction(button);
        popUpAtOnce(*toolbar, button, std::string_view(name) == "quicklook");
        return button;
    };
    // The Actions menu is a copy of the context menu, made as it opens.
    QMenu* actionMenu = buttonMenu("Actions", this);
    new PopupButtonMenuCopier(actionMenu, selectionCommands, actionMenu);
    menuButton("ellipsis.circle", "Actions", "actions", actionMenu);
    // The Preview button acts at once on its menu's one item.
    auto* quickLookMenu = new QMenu("Preview", this);
    quickLookMenu->addAction("Preview", this, [this] { showQuickLookPanel(); });
    new CancelTrackingMenuDelegate(quickLookMenu, quickLookMenu);
    menuButton("eye", "Preview", "quicklook", quickLookMenu)->setToolTip("Show items with Preview");
    QMenu* sharingMenu = buttonMenu("Sharing", this);
    // Shares the context menu's controller instead of having a second one.
    selectionCommands->sharingMenuController().attach(sharingMenu, true);
    menuButton("square.and.arrow.up", "Sharing", "sharing", sharingMenu);
}

// The panel gets functions rather than values: one to ask for the nodes selected at that time, one
// to hand key events back to the list.
void FileBrowserWindow::showQuickLookPanel()
{
    PreviewPanel::toggle({this, [this] { return list->selectedFileSystemItemNodes(); },
                          [this](QKeyEvent& event) {
                              // A copy with its own accepted flag, so what the list does with it
                              // leaves the original alone. It can live on the stack because
                              // sendEvent returns only after delivery.
                              QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text());
                              QCoreApplication::sendEvent(list->resultsOutlineView(), &copy);
                          }});
}

// Already called while the constructor builds the list, so it may rely on nothing but the
// environment.
DefaultsStore& FileBrowserWindow::defaults() const
{
    return environment->defaults ? *environment->defaults : DefaultsStore::standard();
}

// Stored state goes first, so that rows asked for through selectItems win over the stored
// selection and scroll position.
void FileBrowserWindow::showResultsCompletion()
{
    show();
    raise();
    activateWindow();
    restoreState();
    firstListingShown = true;
    selectRequestedItems();
}

// A further call before the listing is shown replaces the earlier request and does not add to it.
void FileBrowserWindow::selectItems(const std::vector<std::string>& paths)
{
    itemsToSelect = paths;
    if (firstListingShown)
        selectRequestedItems();
}

void FileBrowserWindow::selectRequestedItems()
{
    std::vector<std::filesystem::path> wanted;
    // Taking the paths out makes the request apply once. Normalizing lets "/data/./a" and
    // "/data/b/../a" both match "/data/a"; a trailing slash is kept, so "/data/a/" does not.
    for (const auto& path : std::exchange(itemsToSelect, {}))
        wanted.push_back(std::filesystem::path(path).lexically_normal());
    if (wanted.empty())
        return;
    const auto& items = list->itemModel();
    QItemSelection selection;
    QModelIndex first;
    // Only top-level rows are looked at, so an item inside an expanded subfolder is not found.
    for (int row = 0; row < items.rowCount(); ++row) {
        const QModelIndex index = items.index(row, 0);
        const auto node = items.sharedNode(index);
        if (!node || std::find(wanted.begin(), wanted.end(), std::filesystem::path(node->fileURL).lexically_normal()) ==
                         wanted.end())
            continue;
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    // With no match the present selection stays, and the request is used up all the same.
    if (!first.isValid())
        return;
    auto& rows = list->selectionModel();
    // The selection holds column 0 only; the Rows flag widens it to whole rows.
    rows.select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without reducing the selection just made to that row.
    rows.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    auto* view = list->resultsOutlineView();
    view->scrollTo(first);
    view->setFocus();
}

void FileBrowserWindow::restoreState()
{
    auto& state = *environment->state;
    const auto stored = state.restoreFolderState(BrowsingState::folderStateKey(target_), columnIdentifiers());
    if (!stored)
        return;
    if (stored->windowPosition) {
        const auto& frame = *stored->windowPosition;
        // The minimum keeps a window usable: a stored 120 by 400 comes back as 200 by 400.
        setGeometry(int(frame.x), int(frame.y), std::max(200, int(frame.width)), std::max(150, int(frame.height)));
    }
    // Depends on the stored order, parents before children, because expandRowOf does not look into
    // collapsed folders.
    for (const auto& path : stored->expandedItems)
        expandRowOf(path);
    // After the expanding, since the named rows may lie inside the folders just opened.
    list->restore(stored->firstVisibleRowName, stored->lastSelectedRowName);
    auto* view = list->resultsOutlineView();
    // A column without a stored width keeps the one it has; a stored 3 becomes 8, so that no
    // column shrinks out of sight.
    for (const Column column : allColumns)
        if (auto width = stored->columnWidths.find(std::string(rawValue(column))); width != stored->columnWidths.end())
            view->setColumnWidth(int(column), std::max(8, int(width->second)));
}

// Searches from the top through expanded folders only, with a stack instead of recursion. For "/a"
// and then "/a/b", the first call expands "/a", so the second can enter it. A path that is not
// found changes nothing.
void FileBrowserWindow::expandRowOf(const std::string& path)
{
    auto* view = list->resultsOutlineView();
    const auto& items = list->itemModel();
    // Walked afresh for each path: expanding adds rows.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = items.rowCount(parent) - 1; row >= 0; --row) {
            const QModelIndex index = items.index(row, 0, parent);
            const auto node = items.sharedNode(index);
            if (node && node->fileURL == path) {
                view->expand(index);
                // The indexes still pending are dropped here, as rows added by the expanding could
                // make them stale.
                return;
            }
            // Tested after the match, so a folder is compared itself before its rows are.
            if (view->isExpanded(index))
                pending.push_back(index);
        }
    }
}

// Gives restoreState the order it needs. When the view yields no list, the result is empty.
std::vector<std::string> FileBrowserWindow::expandedPaths() const
{
    std::vector<std::string> paths;
    // Row order: a folder before the folders inside it.
    for (const QModelIndex& index : expandedItems(*list->resultsOutlineView()).value_or(std::vector<QModelIndex>{}))
        if (const auto node = list->itemModel().sharedNode(index))
            paths.push_back(node->fileURL);
    return paths;
}

void FileBrowserWindow::saveState()
{
    // The first close decides what is stored; a later one leaves it alone.
    if (stateSaved || target_.empty())
        return;
    stateSaved = true;
    BrowsingState::FolderState state;
    // The geometry without the window frame, matching setGeometry in restoreState; mixing in the
    // framed position would shift the window at each reopening.
    const QRect frame = geometry();
    state.windowPosition = DBRect{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
    const auto anchor = list->captureRestoreAnchor();
    if (anchor.firstVisibleURL)
        state.firstVisibleRowName = lastPathComponent(*anchor.firstVisibleURL);
    // The last node stands for the whole selection; without one the name stays unset.
    if (const auto selected = list->allSelectedNodes(); !selected.empty())
        state.lastSelectedRowName = rowName(*selected.back());
    auto* view = list->resultsOutlineView();
    // Keyed by name, not by index, so stored widths survive a new order of the columns.
    for (const Column column : allColumns)
        state.columnWidths[std::string(rawValue(column))] = view->columnWidth(int(column));
    state.expandedItems = expandedPaths();
    environment->state->saveFolderState(BrowsingState::folderStateKey(target_), state);
}

void FileBrowserWindow::addTopStrip(QWidget* strip)
{
    // The cast relies on the constructor's QVBoxLayout. Index 0 puts a later strip above an
    // earlier one, and the layout gives the strip to the central widget.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(0, strip);
}

void FileBrowserWindow::closeEvent(QCloseEvent* event)
{
    // The subclass hook comes before the state is read, so what it changes is stored too.
    windowWillClose();
    saveState();
    // Out of the list at once: a window that is closing is stored and found no more.
    std::erase(windows(), this);
    QMainWindow::closeEvent(event);
}

void FileBrowserWindow::resultsDoubleClick()
{
    // Fetched before the window may close; the shared pointers keep the nodes for the loops below.
    const auto items = relevantItems();
    // With Alt the window closes even when there is nothing to open. Deletion waits for the event
    // loop, so the members can still be used below.
    if (QApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier))
        close();
    if (items.empty())
        return;
    for (const auto& node : items)
        if (node->kind() == UINode::Kind::folder) {
            // Folders are recorded one at a time, whereas the files further down go in as one
            // group.
            RecentItems(defaults()).addPopularItem({node->fileURL}, true);
            open(environment, node->fileURL);
        }
    // Holds only the files whose open action reported success, so a failed one is not remembered.
    std::vector<std::string> opened;
    for (const auto& node : items)
        if ((node->kind() == UINode::Kind::file || node->kind() == UINode::Kind::fileWithFoundItems) &&
            UINodeActions::openAction(*node))
            opened.push_back(node->fileURL);
    if (!opened.empty())
        RecentItems(defaults()).addPopularItem(opened, true);
}

void FileBrowserWindow::selectionDidChange()
{
    // With nothing selected the path bar keeps the last path; with several rows it shows the
    // first.
    if (const auto selected = list->allSelectedNodes(); !selected.empty())
        pathBar_->update(selected.front()->fileURL, false);
    PreviewPanel::reloadIfVisible(this);
}

void FileBrowserWindow::saveOpenWindows(const Environment& environment)
{
    std::vector<std::string> paths;
    for (const auto* window : windows())
        if (!window->target().empty())
            paths.push_back(window->target());
    environment.state->saveOpenWindowPaths(paths);
}

// Goes through open, so a path stored twice still gives one window.
void FileBrowserWindow::restoreOpenWindows(const std::shared_ptr<const Environment>& environment)
{
    for (const auto& path : environment->state->openWindowPaths())
        open(environment, path);
}

// Loops over a copy, because each close erases its window from the list and would invalidate the
// iterators.
void FileBrowserWindow::closeAll()
{
    // Closing takes a window out of the list; the event loop's end deletes it.
    for (auto* window : std::vector(windows()))
        window->close();
}

} // namespace tarnivo
