/*
 * Builds and runs the application's one settings window: a list of pane titles beside a stack of
 * views, where row n of the list and page n of the stack are the same pane. Each pane registers a
 * refresher that reads the stored values back into its widgets, and refresh() runs them all after
 * a control changes, when another pane is chosen and when a preferences notification arrives.
 * Signals are blocked while a refresher fills widgets, since their handlers write to the store and
 * would otherwise answer the refresh with another write. Closing the window gives up the shared
 * pointer, ends the observations and announces the preferences once more.
 */
#include "app/SettingsWindow.h"

#include <filesystem>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/HelpWindow.h"
#include "app/MediaServerSettingsPane.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexPrompts.h"
#include "caches/manage/CachingPane.h"
#include "caches/ui/CachingSettingsPane.h"
#include "companion/CompanionSettings.h"
#include "content/search/ContentSearchType.h"
#include "core/ActivityController.h"
#include "core/Preferences.h"
#include "core/ui/Alert.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"
#include "network/peer/NetworkRequestKeys.h"
#include "network/peer/TarnivoNetworking.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/tags/LabelTagManager.h"
#include "platform/types/TypeRegistry.h"
#include "query/FavoriteFolders.h"
#include "results/ui/QtIconSource.h"
#include "search/IgnoreItems.h"
#include "shell/ui/CompanionLoginItem.h"
#include "window/ui/FolderChooser.h"

namespace tarnivo {

namespace {

// Does not own the window, which deletes itself on closing. It is null whenever no settings window
// is open.
SettingsWindow* openWindow = nullptr;
// Outlives the window but not the process, so reopening returns to the pane shown last.
int lastSelectedSettingsRow = 0;

// The desktop's icon of a type identifier, by its MIME type.
QIcon typeIcon(const std::string& identifier)
{
    // A type that is undeclared, or declared without a MIME type, gets the icon of generic binary
    // data.
    const auto declaration = TypeRegistry::shared().declaration(identifier);
    const std::string mimeType = declaration && !declaration->mimeTypes.empty() ? declaration->mimeTypes.front()
                                                                                : "application/octet-stream";
    return QtIconSource::iconOfMimeType(QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType)));
}

QLabel* header(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Cancelling gives an empty list, which the callers loop over without effect.
std::vector<std::string> choosePathsInDialog(QWidget* parent, SettingsWindow::PathChoice choice)
{
    auto dialog = SettingsWindow::makePathsDialog(parent, choice);
    std::vector<std::string> paths;
    if (dialog->exec() == QDialog::Accepted)
        for (const QString& path : dialog->selectedFiles())
            paths.push_back(path.toStdString());
    return paths;
}

// Files and folders alike: the folder mode lists files too, and this dialog takes whatever exists.
class ItemsDialog final : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    // QFileDialog's own accept() lets only folders through in Directory mode, so this one goes
    // straight to QDialog's. The empty case needs its own test because all_of is true for an empty
    // list. If any chosen path does not exist, the dialog stays open.
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() &&
            std::ranges::all_of(chosen, [](const QString& path) { return QFileInfo::exists(path); }))
            QDialog::accept();
    }
};

// A table that takes the first local file of a drop: `validate` says whether it is taken (as a link),
// `take` takes it.
template <class View> class PathDropView final : public View {
  public:
    // Both functions must be set before a drag can reach the view: calling an empty std::function
    // throws.
    std::function<bool(const std::string&)> validate;
    std::function<void(const std::string&)> take;

    PathDropView()
    {
        // An item view receives its drag events through the viewport, so that has to accept drops
        // as well. DropOnly keeps the view's own rows from being dragged.
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DropOnly);
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { judge(event); }
    void dropEvent(QDropEvent* event) override
    {
        // `validate` is not asked again here; judge() has given its answer during the drag. The
        // drop is reported as a link so that the source does not take it for a move and remove the
        // original.
        const auto path = firstFile(*event);
        if (!path) {
            event->ignore();
            return;
        }
        take(*path);
        event->setDropAction(Qt::LinkAction);
        event->accept();
    }

  private:
    static std::optional<std::string> firstFile(const QDropEvent& event)
    {
        // Entries that are not local are skipped, not refused: a web address followed by /tmp/a
        // yields /tmp/a. Further files in the same drop are left alone.
        for (const QUrl& url : event.mimeData()->urls())
            if (url.isLocalFile())
                return url.toLocalFile().toStdString();
        return std::nullopt;
    }
    // QDragEnterEvent derives from QDragMoveEvent, so both handlers can share this. It runs for
    // every movement over the view, which makes `validate` a frequent call that should stay cheap.
    void judge(QDragMoveEvent* event)
    {
        const auto path = firstFile(*event);
        if (path && validate(*path)) {
            event->setDropAction(Qt::LinkAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
};

bool isFolder(const std::string& path)
{
    // The error_code overload does not throw for a file system error. A path that is missing or
    // cannot be examined counts as not being a folder.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::unique_ptr<QFileDialog> SettingsWindow::makePathsDialog(QWidget* parent, PathChoice choice)
{
    if (choice == PathChoice::folders)
        return FolderChooser::makeDialog(parent, {});
    std::unique_ptr<QFileDialog> dialog = std::make_unique<ItemsDialog>(parent);
    // Qt's own dialog is required: a native one would not go through ItemsDialog::accept(), nor
    // contain the views whose selection mode is changed below.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, "Choose");
    // This has to follow setFileMode(), which puts the views back to single selection for
    // Directory mode. For `oneItem` that single selection is kept.
    if (choice == PathChoice::filesAndFolders)
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return dialog;
}

// `environment` is used only when a window is created. While one is open, the call brings it
// forward and leaves its environment unchanged.
SettingsWindow* SettingsWindow::show(const Environment& environment)
{
    if (!openWindow)
        openWindow = new SettingsWindow(environment);
    WindowFrame::bringForward(*openWindow);
    return openWindow;
}

void SettingsWindow::showFavorites(const Environment& environment)
{
    show(environment)->select("Favorites");
}

SettingsWindow* SettingsWindow::shared()
{
    return openWindow;
}

// The pointer is not cleared here, because close() leads to closeEvent(), which does it.
void SettingsWindow::closeShared()
{
    if (openWindow)
        openWindow->close();
}

// The parameter has been moved from once the body runs, hence `this->environment` throughout.
// `model` is bound to the member's store, so the member must be initialised before it, and
// `defaults` may not be null.
SettingsWindow::SettingsWindow(Environment environment)
    : environment(std::move(environment)), model(*this->environment.defaults)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Settings");
    // Settings made here are owned by the window; settings passed in stay the caller's and must
    // outlive it.
    if (!this->environment.contentTypes) {
        ownContentTypes = std::make_unique<ContentSearchTypeSettings>(*this->environment.defaults);
        this->environment.contentTypes = ownContentTypes.get();
    }
    if (!this->environment.tags)
        this->environment.tags = &LabelTagManager::shared();
    // The function captures the store and not the window, because synchronize() takes a completion
    // that may be run after the window has been closed and deleted.
    if (!this->environment.companionChanged)
        this->environment.companionChanged = [store = this->environment.defaults] {
            // The companion reads the settings file: it is told once the change is written.
            store->synchronize([store] {
                CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(*store);
                CompanionLoginItem::tellHotKeyStatusMenuSupportAppPrefsChanged();
            });
        };
    // A new shortcut does not alter whether the companion should run, so the login item is left
    // alone and the companion is only told.
    if (!this->environment.shortcutChanged)
        this->environment.shortcutChanged = [store = this->environment.defaults] {
            store->synchronize([] { CompanionLoginItem::tellHotKeyStatusMenuSupportAppPrefsChanged(); });
        };
    if (!this->environment.choosePaths)
        this->environment.choosePaths = choosePathsInDialog;
    // Has to come after the default above is filled in, as the model takes its own copy of the
    // function.
    model.companionChanged = this->environment.companionChanged;

    list = new QListWidget;
    list->setFixedWidth(170);
    stack = new QStackedWidget;
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(stack, 1);

    // Posted before this window's observer is added, so the window does not answer it itself.
    Preferences::PostDidChangeNotification();
    // Each addPane() call appends one list row and one stack page, so the order of these calls is
    // the order on screen and the two indexes stay equal.
    addPane("General", Images::loadSymbol("switch.2"), makeControlsPane(*Settings::pane("General")));
    addPane("Caching", Images::loadSymbol("externaldrive"), makeCachingPane());
    addPane("Content Search", Images::loadSymbol("doc.text.magnifyingglass"), makeContentSearchPane());
    addPane("Sidebar", Images::loadSymbol("sidebar.squares.left"), makeControlsPane(*Settings::pane("Sidebar")));
    addPane("Columns", Images::loadSymbol("rectangle.split.3x1"), makeControlsPane(*Settings::pane("Columns")));
    // The two list panes fall back to the folder image.
    addPane("Favorites", Images::loadSymbol("folder", "folder"), makeFavoritesPane());
    addPane("Ignore List", Images::loadSymbol("nosign", "folder"), makeIgnoreListPane());
    addPane("Utilities", Images::loadSymbol("wrench.and.screwdriver"), makeUtilitiesPane());
    // Added last, so the rows before it have the same index with or without a media server.
    if (this->environment.mediaServer) {
        auto* media = new MediaServerSettingsPane(this->environment.mediaServer, *this->environment.defaults);
        refreshers.push_back([media] { media->refresh(); });
        addPane("Media Server", {}, media);
    }
    refresh();

    // The order matters: leavingPane() examines the page still current in the stack, so it must
    // run before the switch, while paneAppeared() needs the new page to be current. Row -1 means
    // that no row is selected and is ignored.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        lastSelectedSettingsRow = row;
        leavingPane();
        stack->setCurrentIndex(row);
        refresh(); // counts and lists shown as they are when the pane comes on screen
        paneAppeared();
    });
    // The number of panes can differ from last time. If the media server's row 8 was remembered
    // and the window now has eight panes, rows 0 to 7, the clamp selects row 7.
    list->setCurrentRow(std::clamp(lastSelectedSettingsRow, 0, list->count() - 1));
    // currentRowChanged fires only for an actual change of row, so the page is set here directly
    // too and does not depend on the signal.
    stack->setCurrentIndex(list->currentRow());
    paneAppeared();

    // A value stored elsewhere (the results header's menu, another process) shows here at once.
    observer = NotificationCenter::defaultCenter().addObserver(
        Preferences::DidChangeNotification, [this](const Notification&) { refresh(); },
        NotificationCenter::Delivery::mainQueue);
    WindowFrame::closesWithCloseKey(*this);
    resize(780, 560);
}

// Also covers a window that is deleted without having been closed. The comparison matters because
// a closed window is deleted a little later: a new one may be open by then, and its pointer must
// not be cleared.
SettingsWindow::~SettingsWindow()
{
    stopObserving();
    if (openWindow == this)
        openWindow = nullptr;
}

// The pointer goes first, so a show() from here on creates a new window instead of raising the
// closing one. Observing ends before the notification is posted, so this window does not refresh
// itself again. leavingPane() comes before it too, so listeners find the favourites already
// completed.
void SettingsWindow::closeEvent(QCloseEvent* event)
{
    if (openWindow == this)
        openWindow = nullptr;
    stopObserving();
    leavingPane();
    Preferences::PostDidChangeNotification();
    QWidget::closeEvent(event);
}

QStringList SettingsWindow::paneTitles() const
{
    QStringList titles;
    for (int row = 0; row < list->count(); ++row)
        titles << list->item(row)->text();
    return titles;
}

// indexOf() gives -1 for a title that is not in the list, and the selection then stays as it is.
void SettingsWindow::select(const QString& title)
{
    const int row = int(paneTitles().indexOf(title));
    if (row >= 0)
        list->setCurrentRow(row);
}

QString SettingsWindow::selectedTitle() const
{
    return list->currentItem() ? list->currentItem()->text() : QString();
}

// Null when no pane has the title.
QWidget* SettingsWindow::paneView(const QString& title) const
{
    const int row = int(paneTitles().indexOf(title));
    return row >= 0 ? stack->widget(row) : nullptr;
}

void SettingsWindow::addPane(const QString& title, const QIcon& icon, QWidget* view)
{
    // leavingPane() recognises the Favorites pane by this name, so the title passed for that pane
    // is more than display text.
    view->setObjectName(title);
    // A pane without a picture keeps its title in line with the others'.
    const int side = list->style()->pixelMetric(QStyle::PM_SmallIconSize);
    QPixmap blank(side, side);
    blank.fill(Qt::transparent);
    list->addItem(new QListWidgetItem(icon.isNull() ? QIcon(blank) : icon, title));
    stack->addWidget(view);
}

void SettingsWindow::leavingPane()
{
    // The sidebar's Downloads entries need a favourite that stands for the Downloads folder.
    if (stack->currentWidget() && stack->currentWidget()->objectName() == "Favorites")
        FavoriteFolders::ensureDownloadsExists(*environment.defaults);
}

// Runs the refreshers of all panes, visible or not, in the order they were registered. They hold
// plain pointers to widgets of this window, and none of them may add to or remove from the list
// while it is being walked.
void SettingsWindow::refresh()
{
    for (const auto& refresher : refreshers)
        refresher();
}

// Only the caching pane is told that it came on screen; for the others the cast gives null and
// nothing happens.
void SettingsWindow::paneAppeared()
{
    if (auto* caching = dynamic_cast<CachingSettingsPane*>(stack->currentWidget()))
        caching->appeared();
}

QWidget* SettingsWindow::makeCachingPane()
{
    auto* pane = new CachingSettingsPane(
        {.manager = &ContentIndexManager::shared(),
         .activities = ActivityController::shared(),
         .prompts = ContentIndexPrompts::shared(),
         .reveal = [](const std::filesystem::path& file) { Workspace::activateFileViewerSelecting({file}); },
         .showHelp = [] { HelpWindow::show(std::string(CachingPane::helpDocument) + ".md"); }},
        *environment.defaults);
    refreshers.push_back([pane] { pane->refresh(); });
    return pane;
}

// The handlers and refreshers below keep a reference to each control, so `pane` must live longer
// than the window. The tables returned by Settings::pane() do, being static.
QWidget* SettingsWindow::makeControlsPane(const Settings::Pane& pane)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    std::string section;
    for (const Settings::Control& control : pane.controls) {
        // A header is written only where the section changes to a new, non-empty one. In the
        // General pane the first two toggles have no header, "Search Options" appears once above
        // its first control, and then "History" and "Network" follow in the same way.
        if (control.section != section && !control.section.empty())
            layout->addWidget(header(QString::fromStdString(control.section)));
        section = control.section;
        const QString title = QString::fromStdString(control.title);
        if (control.kind == Settings::Control::Kind::toggle) {
            auto* box = new QCheckBox(title);
            box->setObjectName(QString::fromStdString(control.key));
            layout->addWidget(box);
            // toggled also fires for setChecked() in code, not only for a click. The refresher
            // below therefore blocks the box's signals, or showing a value would store and
            // announce it again.
            connect(box, &QCheckBox::toggled, this,
                    [this, &control](bool on) { controlChanged(control, on); });
            // These two helpers take the box out of the layout again and put it in a row with
            // their own widget, so the box must have been added before.
            if (control.key == "bringToFrontHotKey")
                addShortcutRecorder(layout, box, control);
            if (control.key == "allowNetworkSearches")
                addForgetPairedDevicesButton(layout, box);
            refreshers.push_back([this, box, &control] {
                const QSignalBlocker blocker(box);
                box->setChecked(model.isOn(control));
                box->setEnabled(model.isEnabled(control));
            });
            continue;
        }
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(title);
        auto* picker = new QComboBox;
        picker->setObjectName(QString::fromStdString(control.key));
        label->setBuddy(picker);
        for (std::int64_t value : control.choices)
            picker->addItem(QString::number(value), QVariant::fromValue<qlonglong>(value));
        row->addWidget(label);
        row->addWidget(picker);
        row->addStretch();
        layout->addLayout(row);
        // activated fires only when the user picks an entry, unlike currentIndexChanged. The value
        // is taken from the entry's data, not from its text.
        connect(picker, &QComboBox::activated, this, [this, picker, &control](int index) {
            model.setNumber(control, picker->itemData(index).toLongLong());
            refresh();
        });
        refreshers.push_back([this, picker, label, &control] {
            const QSignalBlocker blocker(picker);
            // The lookup uses the same qlonglong type the entries were stored with. A number
            // outside the choices gives index -1: with 25 stored for "historyMaxCount" the picker
            // shows no selection, and the stored 25 remains until the user picks another.
            const int index = picker->findData(QVariant::fromValue<qlonglong>(model.number(control)));
            picker->setCurrentIndex(index);
            picker->setEnabled(model.isEnabled(control));
            label->setEnabled(picker->isEnabled());
        });
    }
    if (!pane.footnote.empty())
        layout->addWidget(note(QString::fromStdString(pane.footnote)));
    layout->addStretch();
    return view;
}

void SettingsWindow::addShortcutRecorder(QBoxLayout* layout, QWidget* toggle, const Settings::Control& hotKey)
{
    // The recorder stands at the end of the hot key's row and records only while the hot key is on.
    // While none is stored the companion's own key is in force, and the field shows it.
    CompanionSettings::registerDefaults(*environment.defaults);
    layout->removeWidget(toggle);
    auto* row = new QHBoxLayout;
    row->addWidget(toggle);
    row->addStretch();
    auto* recorder = new QKeySequenceEdit;
    recorder->setObjectName(CompanionSettings::hotKeyShortcut);
    recorder->setClearButtonEnabled(true);
    recorder->setFixedWidth(158);
    row->addWidget(recorder);
    layout->addLayout(row);
    // Whatever was entered is reduced to at most one combination: Ctrl+K followed by Ctrl+C is
    // shown and stored as Ctrl+K. An empty field stores no shortcut.
    connect(recorder, &QKeySequenceEdit::editingFinished, this, [this, recorder] {
        const QKeySequence sequence = recorder->keySequence();
        std::optional<HotKey> shortcut;
        if (!sequence.isEmpty()) {
            // One combination only: the first the user pressed.
            const QKeyCombination combination = sequence[0];
            recorder->setKeySequence(QKeySequence(combination));
            shortcut = HotKey{int(combination.key()), int(combination.keyboardModifiers())};
        }
        // Finishing without a change neither writes to the store nor notifies the companion.
        if (shortcut == CompanionSettings::hotKey(*environment.defaults))
            return;
        CompanionSettings::setHotKey(*environment.defaults, shortcut);
        environment.shortcutChanged();
    });
    // Clearing the field changes the sequence without finishing the edit, so the finish is
    // signalled by hand and the handler above stores the empty shortcut. The handler's own
    // setKeySequence() sets a non-empty sequence and does not come back through here.
    connect(recorder, &QKeySequenceEdit::keySequenceChanged, this, [recorder](const QKeySequence& sequence) {
        if (sequence.isEmpty())
            recorder->editingFinished(); // the clear button
    });
    refreshers.push_back([this, recorder, &hotKey] {
        recorder->setEnabled(model.isOn(hotKey));
        // A refresh can arrive while the user is typing, for instance from a preferences
        // notification; a field with the focus keeps its contents.
        if (recorder->hasFocus())
            return;
        // Without the block, showing an empty stored shortcut would look like the user clearing
        // the field and would be written back.
        const QSignalBlocker blocker(recorder);
        const auto stored = CompanionSettings::hotKey(*environment.defaults);
        recorder->setKeySequence(
            stored ? QKeySequence(QKeyCombination(Qt::KeyboardModifiers(int(stored->modifierFlags)),
                                                  Qt::Key(stored->keyCode)))
                   : QKeySequence());
    });
}

void SettingsWindow::addForgetPairedDevicesButton(QBoxLayout* layout, QWidget* toggle)
{
    layout->removeWidget(toggle);
    auto* row = new QHBoxLayout;
    row->addWidget(toggle);
    row->addStretch();
    auto* forget = new QPushButton(tr("Forget Paired Devices\u2026"));
    forget->setObjectName("forgetPairedDevices");
    row->addWidget(forget);
    layout->addLayout(row);
    // Nothing is forgotten until the user confirms with the first button. Afterwards the button
    // follows the model's flag, which forget() has just set to false, and so becomes disabled.
    connect(forget, &QPushButton::clicked, this, [this, forget] {
        auto box = Alert::alert(
            "Forget all paired devices?", "Forget", "Cancel", std::nullopt,
            "Any devices connected right now will be disconnected, and every device will need to "
            "enter the pairing code again the next time it connects.");
        box->setIcon(QMessageBox::Warning);
        if (Alert::runModal(*box) != Alert::Response::first)
            return;
        pairedDevices.forget();
        forget->setEnabled(pairedDevices.hasPairedDevices());
    });
    // Every change of a control refreshes the pane, and the listener follows its switch at once; a
    // device that pairs, connects or goes is shown while the pane is open.
    auto* status = new QLabel;
    status->setObjectName("networkSearchesStatus");
    status->setWordWrap(true);
    layout->addWidget(status);
    // The model is refreshed first because both the status text and the button's state depend on
    // its cached flag.
    const auto refreshStatus = [this, forget, status] {
        pairedDevices.refresh();
        status->setText(QString::fromStdString(pairedDevices.status()));
        forget->setEnabled(pairedDevices.hasPairedDevices());
    };
    refreshers.push_back(refreshStatus);
    // These run outside the window's refreshers, so pairing or connection news updates only this
    // row. The closures hold the label and the button, and stopObserving() must drop them before
    // those widgets are destroyed.
    for (std::string_view name : {TarnivoNetworking::statusNotification, NetworkRequestKeys::didChangeNotification})
        networkObservers.push_back(NotificationCenter::defaultCenter().addObserver(
            std::string(name), [refreshStatus](const Notification&) { refreshStatus(); },
            NotificationCenter::Delivery::mainQueue));
}

// Called on closing and again from the destructor. Resetting the ids keeps the second call from
// removing the same observers twice.
void SettingsWindow::stopObserving()
{
    NotificationCenter::defaultCenter().removeObserver(observer);
    observer = 0;
    for (auto id : networkObservers)
        NotificationCenter::defaultCenter().removeObserver(id);
    networkObservers.clear();
}

void SettingsWindow::controlChanged(const Settings::Control& control, bool on)
{
    // The value is stored and announced first, then all panes are read again, so that controls
    // depending on this one follow: switching "Keep History" off disables "History items". Only
    // switching the tray icon on goes further and asks for confirmation.
    model.setOn(control, on);
    refresh();
    if (control.key != "showInMenuBar" || !on)
        return;
    // Asked after the toggle's own write and redraw are done.
    QMetaObject::invokeMethod(
        this,
        [this, &control] {
            auto box = Alert::alert("When enabled, the tray icon will continue to run in the background after "
                                    "quitting Tarnivo.",
                                    "OK", "Cancel");
            if (Alert::runModal(*box) == Alert::Response::second) {
                // Writing straight to the store bypasses the model and its announcement, so the
                // companion is notified by hand. The window is the context of the queued call,
                // which is dropped if the window is deleted first.
                environment.defaults->set(control.key, false);
                environment.companionChanged();
                refresh();
            }
        },
        Qt::QueuedConnection);
}

QWidget* SettingsWindow::makeContentSearchPane()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(header("Content Types"));
    layout->addWidget(note("Along with text based document formats, the items below will be searched during "
                           "Content searches."));
    for (ContentSearchType type : {ContentSearchType::zipDirectory, ContentSearchType::zipContents,
                                   ContentSearchType::tarDirectory, ContentSearchType::tarContents}) {
        // The title is a string_view, which need not end in a null character, so its length is
        // passed along.
        auto* box = new QCheckBox(QString::fromUtf8(ContentSearchTypes::title(type).data(),
                                                    qsizetype(ContentSearchTypes::title(type).size())));
        box->setObjectName(box->text());
        box->setIcon(typeIcon(ContentSearchTypes::iconType(type)));
        box->setIconSize(QSize(20, 20));
        layout->addWidget(box);
        const std::string_view text = ContentSearchTypes::description(type);
        if (!text.empty())
            layout->addWidget(note(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        // These switches go to the content type settings and not through `model`. `type` is
        // captured by value because it is a loop variable.
        connect(box, &QCheckBox::toggled, this,
                [this, type](bool on) { environment.contentTypes->setEnabled(on, type); });
        refreshers.push_back([this, box, type] {
            const QSignalBlocker blocker(box);
            box->setChecked(environment.contentTypes->isEnabled(type));
        });
    }
    layout->addStretch();
    return view;
}

QWidget* SettingsWindow::makeFavoritesPane()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* table = new PathDropView<QTableWidget>;
    table->setColumnCount(2);
    table->setObjectName("favoritesTable");
    table->setHorizontalHeaderLabels({"Name", "Folder"});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Add Folder…");
    auto* remove = new QPushButton("Delete");
    remove->setObjectName("deleteFavorite");
    auto* downloads = new QPushButton("Set as Downloads Folder");
    downloads->setObjectName("setAsDownloadsButton");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(downloads);
    layout->addLayout(buttons);

    // Requires both a selected item and a current row, as a table can have a current row with
    // nothing selected. The Downloads button is also disabled for the row whose name is already
    // the Downloads favourite's.
    auto selectionChanged = [this, table, remove, downloads] {
        const int row = table->currentRow();
        const bool selected = !table->selectedItems().isEmpty() && row >= 0;
        remove->setEnabled(selected);
        const FavoriteFolders favorites(static_cast<const DefaultsStore&>(*environment.defaults));
        downloads->setEnabled(selected &&
                              table->item(row, 0)->text().toStdString() != favorites.downloadsName());
    };
    // Every rebuild shows the favourites as stored.
    auto rebuild = [this, table, selectionChanged] {
        // Filling the cells would otherwise fire itemChanged, whose handler writes them to the
        // store. The block also silences clearSelection(), so selectionChanged() is called by hand
        // at the end. Row n of the table is entry n of displayItems(), and the edit and delete
        // handlers rely on that.
        const QSignalBlocker blocker(table);
        table->clearContents();
        const FavoriteFolders favorites(static_cast<const DefaultsStore&>(*environment.defaults));
        const auto items = favorites.displayItems();
        table->setRowCount(int(items.size()));
        for (std::size_t row = 0; row < items.size(); ++row) {
            table->setItem(int(row), 0, new QTableWidgetItem(QString::fromStdString(items[row].first)));
            table->setItem(int(row), 1, new QTableWidgetItem(QString::fromStdString(items[row].second)));
        }
        table->clearSelection();
        selectionChanged();
    };
    refreshers.push_back(rebuild);
    connect(table, &QTableWidget::itemSelectionChanged, this, selectionChanged);
    // One cell is edited at a time, so the other column's text is taken from the stored entry:
    // editing the name of row 2 passes the new name with row 2's stored folder. A row past the end
    // of the stored list is ignored.
    connect(table, &QTableWidget::itemChanged, this, [this, table, rebuild](QTableWidgetItem* item) {
        FavoriteFolders favorites(*environment.defaults);
        const auto items = favorites.displayItems();
        const auto row = std::size_t(item->row());
        if (row >= items.size())
            return;
        const std::string text = item->text().toStdString();
        favorites.changeDisplayItem(row, item->column() == 0 ? text : items[row].first,
                                    item->column() == 1 ? text : items[row].second, true);
        // Queued because the rebuild deletes the table's items, including the one whose change is
        // still being reported.
        QMetaObject::invokeMethod(this, rebuild, Qt::QueuedConnection);
    });
    // A dropped item becomes a favourite unless one has its path already.
    table->validate = [this](const std::string& path) {
        const auto paths = FavoriteFolders(static_cast<const DefaultsStore&>(*environment.defaults)).paths();
        return std::ranges::find(paths, path) == paths.end();
    };
    table->take = [this, rebuild](const std::string& path) {
        FavoriteFolders(*environment.defaults).add(path);
        rebuild();
    };
    // Several folders may be added in one go, and the table is rebuilt once after the last.
    connect(add, &QPushButton::clicked, this, [this, view, rebuild] {
        for (const std::string& path : environment.choosePaths(view, PathChoice::folders))
            FavoriteFolders(*environment.defaults).add(path);
        rebuild();
    });
    connect(remove, &QPushButton::clicked, this, [this, table, rebuild] {
        if (table->selectedItems().isEmpty())
            return;
        FavoriteFolders(*environment.defaults).deleteDisplayItem(std::size_t(table->currentRow()));
        rebuild();
    });
    connect(downloads, &QPushButton::clicked, this, [this, table, rebuild] {
        if (table->selectedItems().isEmpty())
            return;
        // The Downloads folder is remembered by the favourite's name, from column 0, and not by
        // its path.
        environment.defaults->set(FavoriteFolders::downloadsNameKey,
                                  table->item(table->currentRow(), 0)->text().toStdString());
        rebuild();
    });
    return view;
}

QWidget* SettingsWindow::makeIgnoreListPane()
{
    auto* view = new QWidget;
    view->setToolTip("Ignore List");
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(note("Searches leave out these folders and items with these extensions."));
    auto* table = new PathDropView<QListWidget>;
    table->setObjectName("ignoreTable");
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    auto* addFolder = new QPushButton("Add Folder…");
    auto* addExtension = new QPushButton("Add Extension…");
    auto* remove = new QPushButton("Delete");
    remove->setObjectName("deleteButton");
    buttons->addWidget(addFolder);
    buttons->addWidget(addExtension);
    buttons->addStretch();
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // Every rebuild reads the stored list again, so the table shows what is stored.
    auto rebuild = [this, table, remove] {
        // Appending and formatting rows must not reach the itemChanged handler, which would store
        // them as edits.
        const QSignalBlocker blocker(table);
        table->clear();
        for (const IgnoreItem& item : IgnoreItems(*environment.defaults).itemsForDisplay()) {
            auto* row = new QListWidgetItem(QString::fromStdString(item.text), table);
            // Group headings are rows too, so a row number equals the index in itemsForDisplay().
            // Leaving out the selectable and editable flags keeps headings from being deleted or
            // renamed.
            if (item.type == IgnoreItemType::displayGroup) {
                QFont font = row->font();
                font.setBold(true);
                row->setFont(font);
                row->setFlags(Qt::ItemIsEnabled);
            } else {
                row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            }
        }
        // The cleared selection is not reported while signals are blocked, so the button is
        // switched off here.
        remove->setEnabled(false);
    };
    refreshers.push_back(rebuild);
    connect(table, &QListWidget::itemSelectionChanged, this,
            [table, remove] { remove->setEnabled(!table->selectedItems().isEmpty()); });
    connect(table, &QListWidget::itemChanged, this, [this, table, rebuild](QListWidgetItem* item) {
        // row() gives -1 for an item that is no longer in the list, and converting that to an
        // unsigned index would make it huge.
        const int row = table->row(item);
        if (row < 0)
            return;
        IgnoreItems(*environment.defaults)
            .changeDisplayItemValue(std::size_t(row), item->text().toStdString(), true);
        // Queued for the same reason as in the favourites table: the rebuild destroys the item
        // that sent the signal.
        QMetaObject::invokeMethod(this, rebuild, Qt::QueuedConnection);
    });
    // A dropped folder is ignored unless it lies in one ignored already; any other item by its
    // extension, a dot-file without one by its path.
    table->validate = [this](const std::string& path) {
        // extension() includes the dot, which substr(1) removes: /a/b.tmp gives ".tmp" and is
        // looked up as "tmp". The test for an empty extension has to come first, as substr(1)
        // throws on an empty string.
        const IgnoreItems items(*environment.defaults);
        if (isFolder(path))
            return !items.includesFolder(path);
        const std::string extension = std::filesystem::path(path).extension().string();
        return extension.empty() || !items.containsExtension(extension.substr(1));
    };
    // The folder test comes first, so a folder named build.old is added by path and not as an
    // extension. Otherwise a.tar.gz adds ".gz", the last extension only, and .bashrc is added by
    // path because a leading dot does not start an extension.
    table->take = [this, rebuild](const std::string& path) {
        IgnoreItems items(*environment.defaults);
        const std::filesystem::path item(path);
        if (isFolder(path))
            items.add(path);
        else if (!item.extension().empty())
            items.addFileExtension(item.extension().string());
        else if (item.filename().string().starts_with('.'))
            items.add(path);
        rebuild();
    };
    // The kind of choice also decides what is stored: `filesAndFolders` adds each path as it is,
    // while `oneItem` uses the chosen file just as a sample of its extension, so notes.log adds
    // ".log".
    auto add = [this, view, rebuild](PathChoice choice) {
        const std::vector<std::string> paths = environment.choosePaths(view, choice);
        IgnoreItems items(*environment.defaults);
        for (const std::string& path : paths) {
            if (choice == PathChoice::filesAndFolders)
                items.add(path);
            else
                items.addFileExtension(std::filesystem::path(path).extension().string());
        }
        rebuild();
    };
    connect(addFolder, &QPushButton::clicked, this, [add] { add(PathChoice::filesAndFolders); });
    connect(addExtension, &QPushButton::clicked, this, [add] { add(PathChoice::oneItem); });
    connect(remove, &QPushButton::clicked, this, [this, table, rebuild] {
        // The current row can remain after the selection is gone, so both are tested before the
        // row is used as an index.
        const int row = table->currentRow();
        if (row < 0 || table->selectedItems().isEmpty())
            return;
        IgnoreItems(*environment.defaults).deleteDisplayItem(std::size_t(row));
        rebuild();
    });
    return view;
}

QWidget* SettingsWindow::makeUtilitiesPane()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel("Tag Caching"));
    auto* count = new QLabel;
    count->setObjectName("tagCount");
    texts->addWidget(count);
    row->addLayout(texts);
    row->addStretch();
    auto* clear = new QPushButton("Clear");
    row->addWidget(clear);
    layout->addLayout(row);
    layout->addStretch();
    // Counts the tags anew on each call, so the text follows every refresh of the window.
    auto show = [this, count] {
        count->setText(QString("Clear the cache of known tags. There are %1 tag(s) in the cache.")
                           .arg(environment.tags->tagsForDisplay().size()));
    };
    refreshers.push_back(show);
    connect(clear, &QPushButton::clicked, this, [this, show] {
        // Saving after the clearing writes out the emptied cache; the count is read again last, so
        // it shows the result.
        environment.tags->clearCache();
        environment.tags->save();
        show();
    });
    return view;
}

} // namespace tarnivo
