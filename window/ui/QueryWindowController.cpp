/*
 * Builds a query window, wires its menus and toolbar to the content's hub, and keeps one shared
 * list of the open windows. The content widget is made first, since the toolbar, the menus and the
 * script actions reach the search through its controller. Callbacks in the environment that are
 * unset leave their menu entries out or do nothing when called. A window joins the list when it is
 * opened and leaves it on its first accepted close. Its frame is written to the defaults shortly
 * after moves and resizes and once more at closing, for the next first window to restore.
 */
#include "window/ui/QueryWindowController.h"

#include "window/ui/ScriptsMenu.h"
#include "window/ui/SelectionCommandsMenu.h"

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/ui/Alert.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/Images.h"
#include "inspector/HoverPreview.h"
#include "results/ui/ResultsExportPanel.h"
#include "window/LeakDetector.h"
#include "window/ToolbarItems.h"
#include "window/ui/DeletionAlerts.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "sidebar/SavedSearches.h"
#include "sidebar/ui/HistoryMenuController.h"
#include "sidebar/ui/SaveSearchNameWindowController.h"
#include "sidebar/ui/SavedSearchesManageWC.h"
#include "sidebar/ui/SavedSearchesMenuController.h"
#include "window/ui/Toolbar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>

namespace tarnivo {

namespace {

// The defaults key of the window frame the next first window opens with.
constexpr const char* frameKey = "AutoSaveQueryWindow";
constexpr QSize contentSize(1150, 600);

ScreenRect rectOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

// The one list behind the static queries below, made on first use and living until the program
// ends. It holds plain pointers and owns no window, so closeEvent() has to take each one out
// before Qt deletes it.
QueryWindowList<QueryWindowController*>& QueryWindowController::list()
{
    static QueryWindowList<QueryWindowController*> windows;
    return windows;
}

const std::vector<QueryWindowController*>& QueryWindowController::allQueryWindows()
{
    return list().all();
}

// Null when the list names no main window.
QueryWindowController* QueryWindowController::mainQueryWindow()
{
    return list().mainWindow().value_or(nullptr);
}

// Works on a copy of the environment: the shared one is const, and the defaults stores and
// callbacks filled in below apply to this window alone. The order matters, as the content has to
// exist before the toolbar and menus that capture its parts.
QueryWindowController::QueryWindowController(std::shared_ptr<const Environment> madeWith)
    : environment(std::move(madeWith))
{
    // Qt deletes the window after an accepted close, so nobody else may delete it or keep its
    // pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(400, 300);
    auto& defaults = this->defaults();
    Environment made = *environment;
    // Only stores left null get the window's own; one that was set stays as given.
    for (DefaultsStore** store : {&made.content.search.defaults, &made.field.defaults, &made.location.defaults})
        if (!*store)
            *store = &defaults;
    // Without a confirm callback the whole deletion environment is replaced, not just the missing
    // callback.
    if (!made.resultActions.deletion.confirm)
        made.resultActions.deletion = DeletionAlerts::environment();
    // Has to be copied before the next statement moves resultActions away.
    made.content.openInWindow = made.resultActions.openInWindow;
    content = new QueryWindowContent(QueryWindowContentController::create(made.content), defaults,
                                     std::move(made.field), std::move(made.location),
                                     std::move(made.resultActions), made.hoverPreview, this);
    content->setShowHelp(made.showHelp);
    setCentralWidget(content);
    auto& list = content->resultsOutlineViewVC();
    list.setColumnVisibilityAction([this](QAction* item) { columnVisibilityAction(item); });
    // Weak, so that the toolbar and Scripts menus don't keep the hub alive once the content has
    // let go of it.
    const std::weak_ptr weakContent(windowContentController());
    QueryWindowToolbarActions items{
        .quickLook = [this] { content->showQuickLookPanel(); },
        .selectionCommands = &content->selectionCommandsMenu(),
        .selection = weakContent,
        .sharing = &content->selectionCommandsMenu().sharingMenuController(),
        .columnsMenu = list.headerMenu(),
        .toggleInspector = [this] { windowContentController()->toggleInspectorAction(); },
        .customized =
            [this] {
                // Every window shows the toolbar saved last.
                for (auto* window : allQueryWindows())
                    if (window != this)
                        window->toolbar_->rebuild();
            },
    };
    // What the Scripts menus (the menu bar's and the toolbar's) run their scripts on.
    const ScriptsMenu::Window scriptRows{.files =
                                             [weakContent] {
                                                 // Once the hub is gone the scripts get an empty list
                                                 // of files.
                                                 const auto window = weakContent.lock();
                                                 return window ? window->relevantFiles() : std::vector<std::string>{};
                                             },
                                         .refreshSelection =
                                             [weakContent] {
                                                 if (const auto window = weakContent.lock())
                                                     window->refreshSelection();
                                             }};
    if (environment->scripter)
        items.makeScriptsMenu = [this, scriptRows, &defaults](QWidget* parent) -> QMenu* {
            return new ScriptsMenu(environment->scripter, scriptRows, defaults, parent);
        };
    if (made.hoverPreview) {
        // The plain pointer relies on the shared one that the content holds for as long as it
        // lives. The hint appears only when toggle() returns true.
        items.toggleHoverPreviews = [preview = made.hoverPreview.get()] {
            if (preview->toggle()) {
                auto told = Alert::alert("When in list view, move your mouse pointer over the name of an image or text "
                                         "file to see a preview.",
                                         "OK");
                Alert::runModal(*told);
            }
        };
        // Asked for on each call, so the symbol follows the current setting rather than the one at
        // construction.
        items.hoverSymbol = [preview = made.hoverPreview.get()] {
            return std::string_view(preview->previewsEnabled() ? "photo.fill" : "photo.artframe");
        };
    }
    if (made.showHelp)
        items.showHelp = [help = made.showHelp] { help(""); };
    // The items are moved in here, so each optional one has to be set above this line.
    toolbar_ = new QueryWindowToolbar(std::move(items), defaults, this);
    addToolBar(toolbar_);
    QMenu* view = addViewMenu(menuBar(), windowContentController()->search(), defaults);
    view->addSeparator();
    auto* inspector = view->addAction("Show Inspector");
    inspector->setObjectName("showInspector");
    inspector->setCheckable(true);
    inspector->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    inspector->setShortcutContext(Qt::WindowShortcut);
    connect(inspector, &QAction::triggered, this, [this] { windowContentController()->toggleInspectorAction(); });
    // The inspector can also be toggled from the toolbar, and a click flips the check mark by
    // itself, so the mark is read afresh from the hub whenever the menu opens.
    connect(view, &QMenu::aboutToShow, inspector, [this, inspector] {
        inspector->setChecked(windowContentController()->showsInspector());
    });
    if (environment->showColumnPreferences)
        view->addAction("Column Settings…", this, [this] { showColumnPrefsAction(); })
            ->setObjectName("showColumnPrefs");
    view->addAction(QString::fromUtf8("Customize Toolbar\u2026"), this, [this] { toolbar_->customize(); })
        ->setObjectName("customizeToolbar");
    addSavedSearchesMenu(defaults);
    addHistoryMenu(defaults);
    menuBar()->addMenu(&content->selectionCommandsMenu());
    if (environment->scripter)
        menuBar()->addMenu(new ScriptsMenu(environment->scripter, scriptRows, defaults, this));
    // The find key brings the keyboard back to the query, wherever it is in the window.
    auto* find = new QAction(this);
    // This action is in no menu; its shortcut works only because addAction() below attaches it to
    // the window.
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { windowContentController()->selectSearchField(); });
    addAction(find);
    // Comes after the window's own menus, so what the application adds to the bar follows them.
    if (environment->addApplicationMenus)
        environment->addApplicationMenus(*menuBar());
    // The content is 1150 × 600 around its bars, as far as the screen has room.
    QSize size = contentSize + QSize(0, toolbar_->sizeHint().height() + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    // The minimum is applied last and wins over the screen. With bars 64 high in total, the wish
    // is 1150 × 664; a screen with 1024 × 640 available cuts it to 1024 × 640, and one narrower
    // than 400 would still give 400 wide.
    resize(size.expandedTo(minimumSize()));
}

// Hands the exporter the rows displayed now, together with a callback that runs the export panel
// over this window. A failure is first shown to the user and then passed on to the completion,
// which may be empty.
void QueryWindowController::exportSearchResultsAction(std::optional<std::string> output,
                                                      ResultsExporter::Completion completion,
                                                      std::optional<ResultsExporter::Format> format)
{
    LogFunc("");
    auto& store = defaults();
    exporter->exportResultsAction(
        windowContentController()->nodeModel()->displayItems(), std::move(output),
        [this, &store] { return ResultsExportPanel(*exporter, store, this).run(); },
        [completion = std::move(completion)](const std::optional<Error>& error) {
            if (error)
                GuruMeditation::showErrorAlert(*error);
            if (completion)
                completion(error);
        },
        format);
}

QueryWindowController::~QueryWindowController()
{
    LogFunc("");
}

// The fixed commands are added first and the saved searches are managed after them in the same
// menu. The lambdas capture the session as a plain pointer, which holds only while the hub lives.
void QueryWindowController::addSavedSearchesMenu(DefaultsStore& defaults)
{
    // The session lives with the window's hub, which the window's content holds.
    SavedSearchSession* session = &windowContentController()->savedSearchSession();
    session->askForSearchName = [this, store = &defaults](const std::string& initialName,
                                                          std::function<void(const std::string&)> handler) {
        SaveSearchNameWindowController::askForSearchNameWhenSaving(this, initialName, std::move(handler), *store);
    };
    auto* menu = menuBar()->addMenu("Saved Searches");
    menu->setObjectName("savedSearchesMenu");
    auto* save = menu->addAction("Save", QKeySequence::Save, this, [session] { session->saveAction(); });
    auto* saveAs =
        menu->addAction("Save As\u2026", QKeySequence::SaveAs, this, [session] { session->saveAsAction(); });
    menu->addSeparator();
    auto* manage = menu->addAction("Manage Searches\u2026", this,
                                   [store = &defaults] { SavedSearchesManageWC::showSavedSearchesManageWindow(*store); });
    // The two commands read what the window shows each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [session, save, saveAs] {
        for (auto [item, tag] : {std::pair{save, SavedSearchSession::saveMenuTag},
                                 std::pair{saveAs, SavedSearchSession::saveAsMenuTag}}) {
            const auto state = session->validateMenuItemSavedSearches(tag);
            item->setEnabled(state.enabled);
            // An empty title means no change, so the item keeps the text it had.
            if (!state.title.empty())
                item->setText(QString::fromStdString(state.title));
        }
    });
    // The menu holds four actions at this point, the separator included, so 4 is passed. Counting
    // them here keeps the number right when a fixed entry is added above.
    auto* searches = new SavedSearchesMenuController(menu, int(menu->actions().size()), defaults);
    searches->setManageSearchesMenuItem(manage);
    searches->openSavedSearch = [session](const SavedSearchItem& item) {
        session->changeCurrentSavedSearch(item, true);
    };
}

void QueryWindowController::addHistoryMenu(DefaultsStore& defaults)
{
    auto* menu = menuBar()->addMenu("History");
    menu->setObjectName("historyMenu");
    historyMenu = new HistoryMenuController(menu, false, defaults);
    historyMenu->runQuery = [this](const std::string& query) {
        windowContentController()->changeCurrentSearchTextAndSearch(query, "", true);
    };
    // The menu bar's history and the pop-up beside the query field open the same preferences.
    for (HistoryMenuController* history : {historyMenu, &content->historyPopUp()})
        history->showHistoryPreferences = environment->showHistoryPreferences;
}

// The environment's store if it names one, otherwise the standard store.
DefaultsStore& QueryWindowController::defaults() const
{
    return environment->defaults ? *environment->defaults : DefaultsStore::standard();
}

const std::shared_ptr<QueryWindowContentController>& QueryWindowController::windowContentController() const
{
    return content->controller();
}

// Makes, registers, titles and shows a window, in that order: the title needs the number that
// registering returns, and placing needs a shown window. The returned pointer is not the caller's
// to delete.
QueryWindowController* QueryWindowController::newQueryWindow(std::shared_ptr<const Environment> environment)
{
    auto* window = new QueryWindowController(std::move(environment));
    const int number = list().add(window);
    const QString title = QString::fromStdString(queryWindowTitle(number));
    // The content keeps the title as well, to go back to when no query is shown.
    window->content->setOwnTitle(title);
    window->setWindowTitle(title);
    // The window is already in the list, so a size of 1 means it is the only one open. Later
    // windows are placed beside another instead of restoring the saved frame.
    if (list().all().size() == 1)
        if (const auto saved = window->defaults().data(frameKey))
            window->restoreGeometry(QByteArray(reinterpret_cast<const char*>(saved->data()), qsizetype(saved->size())));
    window->show();
    window->placeBesideReferenceWindow();
    return window;
}

// Reuses the window the list proposes. The selectSearchField flag matters only for such a window;
// a new one is returned as newQueryWindow() leaves it.
QueryWindowController* QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(
    const std::shared_ptr<const Environment>& environment, bool selectSearchField)
{
    const auto chosen = list().windowToUse();
    if (!chosen)
        return newQueryWindow(environment);
    if (selectSearchField)
        (*chosen)->windowContentController()->selectSearchField();
    return *chosen;
}

// Gives the newest window the size of the reference window and a staggered position near it. With
// no reference it stays where it is.
void QueryWindowController::placeBesideReferenceWindow()
{
    // Window managers under Wayland place windows themselves and ignore the position asked for here.
    const auto reference = list().referenceForNewest();
    if (!reference)
        return;
    QueryWindowController* other = *reference;
    QScreen* screen = other->screen() ? other->screen() : QGuiApplication::primaryScreen();
    std::optional<ScreenRect> available;
    if (screen)
        available = rectOf(screen->availableGeometry());
    resize(other->size());
    ScreenRect outer = rectOf(other->frameGeometry());
    // The position comes from the reference window's outer frame, the size from this window's own,
    // title bar and borders included. move() also places the outer frame, so the two agree.
    outer.width = frameGeometry().width();
    outer.height = frameGeometry().height();
    const ScreenRect placed = staggeredFrame(outer, available);
    move(placed.x, placed.y);
}

QueryFieldUndoManager& QueryWindowController::queryUndoManager() const
{
    return content->queryTextFieldsVC().field()->queryUndoManager();
}

void QueryWindowController::showColumnPrefsAction()
{
    if (environment->showColumnPreferences)
        environment->showColumnPreferences();
}

// The item's object name is the column's identifier; an item without one is ignored. The check
// mark is set from what the toggle returns, so it shows the stored state and not merely the click.
void QueryWindowController::columnVisibilityAction(QAction* item)
{
    if (!item || item->objectName().isEmpty())
        return;
    item->setChecked(toggleColumnVisibility(defaults(), item->objectName().toStdString()));
}

// The base class decides first, and a refused close changes nothing. The closed flag lets the
// teardown run once even if another close event arrives before Qt deletes the window.
void QueryWindowController::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || closed)
        return;
    closed = true;
    // Written at once, because a delayed write still pending does nothing after the window is
    // deleted.
    saveFrame();
    content->dispose();
    LeakDetector::check(windowContentController());
    // Must come before the test below, which would otherwise still count this window and never
    // find the list empty.
    list().remove(this);
    if (defaults().boolValue("quitAfterLastSearchWindowGone") && list().all().empty() &&
        environment->terminate)
        environment->terminate();
}

void QueryWindowController::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and don't count as appearing. The callback runs before the base class handles the
    // event.
    if (!event->spontaneous() && environment->windowWillAppear)
        environment->windowWillAppear(*this);
    QMainWindow::showEvent(event);
}

void QueryWindowController::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both on gaining and on losing activation; only a gain is reported to the
    // list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        list().activated(this);
}

void QueryWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    saveFrameSoon();
}

void QueryWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    saveFrameSoon();
}

void QueryWindowController::saveFrameSoon()
{
    // Skips the moves and resizes made before the window is shown, such as the constructor's, so
    // they don't overwrite the saved frame before it is restored.
    if (!isVisible())
        return;
    // One write after a drag or resize has settled.
    GCDAdditions::cancelPreviousThenPerform(frameKey, 0.5, [window = QPointer<QueryWindowController>(this)] {
        if (window)
            window->saveFrame();
    });
}

// Stores the bytes that restoreGeometry() reads back in newQueryWindow(). All windows on one store
// write under the same key, so the last write wins.
void QueryWindowController::saveFrame()
{
    const QByteArray frame = saveGeometry();
    defaults().setData(frameKey, DefaultsData(frame.begin(), frame.end()));
}

} // namespace tarnivo
