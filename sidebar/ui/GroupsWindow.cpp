/*
 * Shows the stored groups in one list and the contents of the selected group in another, and
 * passes the user's actions to the editor. Edits flow through the editor into the store, whose
 * change observer queues a reload that fills both lists again from the editor's state. Selections
 * go the other way, from the lists into the editor, and a shared flag silences those handlers
 * while a list is being refilled. The window deletes itself on close, after its frame has been
 * stored for the next opening.
 */
#include "sidebar/ui/GroupsWindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>

#include <utility>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ui/Alert.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

namespace {

// The pointer turns null by itself when the closed window is deleted, which lets show() make a new
// one.
QPointer<GroupsWindow>& kept()
{
    static QPointer<GroupsWindow> window;
    return window;
}

// Items in both lists carry their id as text under this role, because names and paths are for
// display and may repeat or change.
constexpr int idRole = Qt::UserRole;

QString idText(const Uuid& id)
{
    return QString::fromStdString(id.toString());
}

// A null item, as when a list has no current row, gives no id.
std::optional<Uuid> idOf(const QListWidgetItem* item)
{
    return item ? Uuid::fromString(item->data(idRole).toString().toStdString()) : std::nullopt;
}

QIcon rowIcon(const GroupDisplayItem& row)
{
    if (row.showsDriveSymbol())
        return Images::loadSymbol("externaldrive", "folder");
    return Images::loadSymbol("folder");
}

} // namespace

GroupsWindow* GroupsWindow::show(Environment environment)
{
    // When a window is already open, the environment passed in is dropped and the open one keeps
    // its own.
    if (!kept()) {
        kept() = new GroupsWindow(std::move(environment));
        // The qualified name is needed: the static show() of this class hides the one of QWidget.
        kept()->QWidget::show();
    }
    WindowFrame::bringForward(*kept());
    return kept();
}

GroupsWindow* GroupsWindow::shown()
{
    return kept();
}

// The editor is built from the member, not the parameter, which has been moved from by then. This
// relies on `environment` being declared before `editor_`.
GroupsWindow::GroupsWindow(Environment environment)
    : environment(std::move(environment)), editor_(this->environment.editor)
{
    // Closing runs the destructor, so pointers to the window must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("GroupsVC");
    setWindowTitle("Groups");
    WindowFrame::closesWithCloseKey(*this);
    resize(740, 380);
    // Sorted before the observer below is added, so this step queues no reload through it; the
    // reload() at the end shows the result.
    editor_.store().sort();

    auto* splitter = new QSplitter(this);
    splitter->addWidget(makeGroupsColumn());
    splitter->addWidget(makeContentsPane());
    // Extra width goes to the contents pane when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 520});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Without a stored frame the window is centred: on a free area of 1920 by 1040 from the
    // origin, the centre (959, 519) less the window's own (369, 189) puts its corner at (590,
    // 330).
    if (auto frame = editor_.defaults().data(frameAutosaveName))
        restoreGeometry(QByteArray(reinterpret_cast<const char*>(frame->data()), qsizetype(frame->size())));
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Saves come from inside the lists' own signals: rebuild them after those have returned.
    storeObserver = editor_.store().changeObservers.add([this] {
        // With `this` as the context, Qt drops a queued reload if the window is destroyed before
        // it runs.
        QMetaObject::invokeMethod(
            this, [this] { reload(); }, Qt::QueuedConnection);
    });
    editor_.windowOpened();
    reload();
}

GroupsWindow::~GroupsWindow()
{
    // The views read the models this object owns: they go first, without this object hearing their end.
    contents->viewport()->removeEventFilter(this);
    // Direct children are enough, as each takes its own children along; deleting those here too
    // would free them twice.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The callback holds `this`, so it must not outlive the window.
    editor_.store().changeObservers.remove(storeObserver);
}

QWidget* GroupsWindow::makeGroupsColumn()
{
    auto* column = new QWidget;
    column->setMinimumWidth(50);
    auto* layout = new QVBoxLayout(column);
    groups = new QListWidget(column);
    groups->setObjectName("groupsList");
    groups->setSelectionMode(QAbstractItemView::SingleSelection);
    groups->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    layout->addWidget(groups, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(5, 0, 15, 0);
    removeGroupButton = new QPushButton(Images::loadSymbol("trash"), "", column);
    removeGroupButton->setObjectName("removeGroup");
    removeGroupButton->setToolTip("Remove Group");
    removeGroupButton->setAccessibleName("Remove Group");
    auto* newGroup = new QPushButton(Images::loadSymbol("plus"), "", column);
    newGroup->setObjectName("newGroup");
    newGroup->setToolTip("New Group");
    newGroup->setAccessibleName("New Group");
    bar->addWidget(removeGroupButton);
    bar->addWidget(newGroup);
    bar->addStretch(1);
    layout->addLayout(bar);

    // Also fires when the list is cleared or refilled by the program, and acting on that would
    // overwrite the editor's selection; hence the flag.
    connect(groups, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (reloading)
            return;
        editor_.selectGroup(idOf(current));
        reloadContents();
    });
    // Reached when the user finishes editing a name in place; the id, not the old name, tells
    // which group is meant.
    connect(groups, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (auto id = idOf(item); id && !reloading)
            editor_.renameGroup(*id, item->text().toStdString());
    });
    connect(removeGroupButton, &QPushButton::clicked, this, [this] { removeGroup(); });
    connect(newGroup, &QPushButton::clicked, this, [this] {
        // The list has no row for the new group yet, so the wish to edit its name waits for the
        // next reloadGroups().
        renameNewGroup = true;
        editor_.newGroup();
    });
    return column;
}

QWidget* GroupsWindow::makeContentsPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);

    helpNote = new QWidget(pane);
    helpNote->setObjectName("helpNote");
    auto* help = new QHBoxLayout(helpNote);
    help->setContentsMargins(10, 12, 10, 0);
    auto* text =
        new QLabel("To create a group, click + below. Then drag and drop or click \"Add Folders\" to include "
                   "folders or disks.",
                   helpNote);
    text->setWordWrap(true);
    auto* closeHelp = new QToolButton(helpNote);
    closeHelp->setObjectName("closeHelp");
    closeHelp->setIcon(Images::loadSymbol("x.circle"));
    closeHelp->setAutoRaise(true);
    help->addWidget(text, 1);
    help->addWidget(closeHelp);
    helpNote->setVisible(editor_.showHelp());
    layout->addWidget(helpNote);
    connect(closeHelp, &QToolButton::clicked, this, [this] {
        editor_.closeHelp();
        helpNote->hide();
    });

    contents = new QListWidget(pane);
    contents->setObjectName("groupContents");
    contents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contents->setAlternatingRowColors(true);
    contents->setIconSize(QSize(16, 16));
    contents->viewport()->setAcceptDrops(true);
    // Drag events of an item view arrive at its viewport. The filter installed last runs first, so
    // this one sees them before the list's own handling. `contents` must be set by now, since
    // eventFilter() reads it.
    contents->viewport()->installEventFilter(this);
    layout->addWidget(contents, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 15, 5);
    showButton = new QPushButton("Show in File Manager", pane);
    showButton->setMinimumWidth(115);
    removeRowsButton = new QPushButton("Remove", pane);
    removeRowsButton->setMinimumWidth(80);
    addButton = new QToolButton(pane);
    addButton->setText("Add");
    addButton->setPopupMode(QToolButton::InstantPopup);
    addButton->setMaximumWidth(100);
    addMenu_ = new QMenu(addButton);
    addButton->setMenu(addMenu_);
    row->addWidget(showButton);
    row->addStretch(1);
    row->addWidget(removeRowsButton);
    row->addWidget(addButton);
    layout->addLayout(row);

    auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), contents);
    // Limits the key to the contents list's own focus, so pressing Delete among the groups removes
    // no rows. The shortcut clicks the button, and a disabled button ignores that.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, removeRowsButton, &QPushButton::click);
    connect(contents, &QListWidget::itemSelectionChanged, this, [this] {
        if (reloading)
            return;
        // The whole selection is sent afresh each time, so the editor's set replaces the old one
        // and needs no tracking of single rows.
        std::set<Uuid> selected;
        for (QListWidgetItem* item : contents->selectedItems())
            if (auto id = idOf(item))
                selected.insert(*id);
        editor_.selectRows(std::move(selected));
        updateControls();
    });
    connect(showButton, &QPushButton::clicked, this, [this] { showInFileManager(); });
    connect(removeRowsButton, &QPushButton::clicked, this, [this] { editor_.removeRows(); });
    // Rebuilt at each opening, so the cache choices and their enabled state are current; the call
    // below fills the menu for the time before that.
    connect(addMenu_, &QMenu::aboutToShow, this, [this] { rebuildAddMenu(); });
    rebuildAddMenu();
    return pane;
}

void GroupsWindow::rebuildAddMenu()
{
    addMenu_->clear();
    addMenu_->addAction("Add Disk or Folder...", this, [this] {
        // No panel for a selection that names no group.
        if (!editor_.selectedGroup())
            return;
        // Without a panel callback, the editor gets the same empty result as from a cancelled
        // panel.
        editor_.addFolders(environment.chooseFolders ? environment.chooseFolders() : std::nullopt);
    });
    QMenu* caches = addMenu_->addMenu("Add Cache");
    const auto choices = editor_.cacheChoices();
    if (choices.empty())
        caches->addAction("none")->setEnabled(false);
    for (const auto& choice : choices) {
        // The id is copied into the handler because `choices` is gone once this method returns.
        QAction* action = caches->addAction(QString::fromStdString(choice.title), this,
                                            [this, id = choice.id] { editor_.addCache(id); });
        action->setEnabled(choice.enabled);
    }
}

void GroupsWindow::reload()
{
    reloadGroups();
    reloadContents();
}

void GroupsWindow::reloadGroups()
{
    // Clearing the list reports a null current item, which would deselect the group in the editor
    // if the handler listened.
    reloading = true;
    groups->clear();
    for (const auto& group : editor_.store().content) {
        auto* item =
            new QListWidgetItem(Images::loadSymbol("rectangle.3.group"), QString::fromStdString(group->name));
        item->setData(idRole, idText(group->id));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        groups->addItem(item);
        // The selection is restored by id from the editor, so it survives a rename or a new order.
        if (group->id == editor_.selectedGroupID())
            groups->setCurrentItem(item);
    }
    reloading = false;
    // The flag is taken and reset in one step, so later reloads do not open the name field again.
    // Editing starts after `reloading` is off, as the rename handler ignores changes until then.
    if (std::exchange(renameNewGroup, false) && groups->currentItem())
        groups->editItem(groups->currentItem());
}

void GroupsWindow::reloadContents()
{
    reloading = true;
    contents->clear();
    for (const auto& row : editor_.rows()) {
        auto* item = new QListWidgetItem(rowIcon(row), QString::fromStdString(row.displayPath()));
        item->setData(idRole, idText(row.id()));
        contents->addItem(item);
        // Selecting comes after adding, since an item outside a list cannot be selected.
        item->setSelected(editor_.selectedRows().contains(row.id()));
    }
    reloading = false;
    // The selection handler returned early during the refill, so the buttons are brought up to
    // date here.
    updateControls();
}

void GroupsWindow::updateControls()
{
    removeGroupButton->setEnabled(editor_.removeGroupEnabled());
    showButton->setEnabled(editor_.showInFileManagerEnabled());
    removeRowsButton->setEnabled(editor_.removeRowsEnabled());
    addButton->setEnabled(editor_.addEnabled());
    // Drops follow the same condition as the Add button.
    contents->viewport()->setAcceptDrops(editor_.addEnabled());
}

void GroupsWindow::removeGroup()
{
    // The editor supplies the question and gets true when the first button, Remove, was chosen.
    editor_.removeGroup([this](const std::string& question) {
        auto alert = Alert::alert(question, "Remove", "Cancel");
        // The Dialog flag keeps the alert a window of its own; setParent() without flags would
        // embed it in this one.
        alert->setParent(this, Qt::Dialog);
        return Alert::runModal(*alert) == Alert::Response::first;
    });
}

void GroupsWindow::showInFileManager()
{
    auto paths = editor_.showInFileManager();
    // No paths at all is the editor's sign that the selection cannot be shown, and the user is
    // told instead.
    if (!paths) {
        auto alert = Alert::alert("The selected item appears to be unavailable.", "OK", std::nullopt,
                                  std::nullopt, "It maybe on a disk which is not connected or mounted.");
        alert->setIcon(QMessageBox::Information);
        alert->setParent(this, Qt::Dialog);
        Alert::runModal(*alert);
        return;
    }
    Workspace::activateFileViewerSelecting({paths->begin(), paths->end()});
}

bool GroupsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != contents->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits both cases, because the drag-enter event class derives from the drag-move
        // one.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (editor_.addEnabled() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // True ends the handling here, so the list does not overrule the answer just given.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Local paths go to the editor one at a time; a web link among them is skipped.
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                editor_.dropped(url.toLocalFile().toStdString());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void GroupsWindow::closeEvent(QCloseEvent* event)
{
    // Stored before the base class goes on with the close; the constructor reads it back under the
    // same key.
    const QByteArray frame = saveGeometry();
    editor_.defaults().setData(frameAutosaveName, DefaultsData(frame.begin(), frame.end()));
    QWidget::closeEvent(event);
}

} // namespace tarnivo
