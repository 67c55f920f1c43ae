/*
 * Turns the command table of ResultActions into a QMenu and carries out the chosen command on
 * whatever rows are current at that moment. The constructor makes an action or submenu for each
 * offered table entry and records it twice: by command in `actions_`, and by action, with its
 * table entry, in `items`. Opening the menu runs validate(), which walks `items` to set state and
 * titles. Clicks and keys both end in perform(), which validates the one command again before it
 * dispatches to UINodeActions or `resultActions_`. Rows are fetched through targets() when needed,
 * so no list of them is stored here.
 */
#include "window/ui/SelectionCommandsMenu.h"

#include "core/ui/ErrorAlert.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "platform/apps/OpenWith.h"
#include "results/ui/UINodeActions.h"
#include "window/QueryWindowContentController.h"
#include "window/ui/SharingMenu.h"

#include <QFileDialog>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace tarnivo {

using Action = ResultActions::Action;

SelectionCommandsMenu::Window
SelectionCommandsMenu::queryWindow(const std::shared_ptr<QueryWindowContentController>& controller,
                                   ResultActions::Services services, DefaultsStore& defaults)
{
    // The callbacks hold the controller weakly, so the menu does not keep it alive; once it is
    // gone they report no rows, a count of 0 and no search, or do nothing. `controller` must not
    // be null here, because its node model is read at once. `defaults` is passed on by address and
    // has to outlive its use by the result actions.
    std::weak_ptr<QueryWindowContentController> weak = controller;
    return {
        .actions = {
            .targets =
                [weak] {
                    auto c = weak.lock();
                    return c ? c->relevantItems() : std::vector<UINode::Ptr>{};
                },
            .displayedRowCount =
                [weak] {
                    auto c = weak.lock();
                    return c ? std::size_t(c->displayedRowCount()) : 0;
                },
            .searchInProgress =
                [weak] {
                    auto c = weak.lock();
                    return c && c->search().isSearching();
                },
            .model = controller->nodeModel(),
            .defaults = &defaults,
            .searchAgain =
                [weak] {
                    if (auto c = weak.lock())
                        c->doSearch();
                },
            .showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); },
            .closeWindowAfterOpening =
                [weak] {
                    if (auto c = weak.lock())
                        c->closeSearchWindowAfterOpeningIfPreferred();
                },
            .services = std::move(services),
        },
        .viewContents =
            [weak](const std::string& archive) {
                if (auto c = weak.lock())
                    c->browsing().showContainer(archive);
            },
    };
}

// `targets_` and `showError` are copied out of `window.actions` before the last initializer moves
// it into ResultActions; the members are declared in that order, which is what decides it. The
// body may still read `window.offered`, but must use the members in place of `window.actions`.
SelectionCommandsMenu::SelectionCommandsMenu(Window window, QWidget* keysWidget, QWidget* parent)
    : QMenu("Item", parent), targets_(window.actions.targets), showError(window.actions.showError), viewContents(std::move(window.viewContents)),
      preview(std::move(window.preview)),
      resultActions_(std::make_unique<ResultActions>(std::move(window.actions)))
{
    setObjectName("selectionCommandsMenu");
    // Being a child of the menu, the sharing controller goes with it, so its callback may use
    // `this`. It lists the files anew at each call.
    sharing = new SharingMenuController({.files =
                                             [this] {
                                                 std::vector<std::string> files;
                                                 for (const auto& node : targets())
                                                     files.push_back(node->fileURL);
                                                 return files;
                                             },
                                         .showError = showError},
                                        this);
    const auto offered = [&](Action action) {
        return window.offered.empty() || std::ranges::find(window.offered, action) != window.offered.end();
    };
    QMenu* copySubmenu = nullptr;
    // A separator stands only between two items shown.
    bool separatorDue = false;
    // `items` keeps the addresses of these entries, so the table has to outlive the menu.
    for (const auto& item : ResultActions::selectionCommandsMenu()) {
        if (!item.action) {
            // An entry without an action is a separator, and it is only noted here. With A,
            // separator, B, separator, C and B not offered, both separators set the same flag and
            // C draws one line. One before the first item is dropped, and one after the last is
            // not drawn.
            separatorDue = !actions().isEmpty();
            continue;
        }
        if (!offered(*item.action))
            continue;
        // The Copy entry has to precede its children in the table: until it is made, `copySubmenu`
        // is null and they land at the top level. A child that does go into the submenu leaves a
        // due separator pending for the next item of the menu itself.
        const bool inSubmenu = item.inCopySubmenu && copySubmenu;
        if (separatorDue && !inSubmenu) {
            addSeparator();
            separatorDue = false;
        }
        if (*item.action == Action::copySubmenu || *item.action == Action::openWith ||
            *item.action == Action::sharing) {
            QMenu* sub = addMenu(QString::fromStdString(item.title));
            // Both of the other submenus start empty and are filled as they open: Sharing by its
            // controller, with no first item to keep, and Open With by fillOpenWith().
            if (*item.action == Action::copySubmenu)
                copySubmenu = sub;
            else if (*item.action == Action::sharing)
                sharing->attach(sub, false);
            else
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillOpenWith(*sub); });
            // The submenu's own menuAction() stands for it in both maps, so validate() can
            // disable, retitle or hide a submenu like a plain item.
            actions_[*item.action] = sub->menuAction();
            items[sub->menuAction()] = &item;
            continue;
        }
        const std::string title = item.inCopySubmenu && !inSubmenu ? "Copy " + item.title : item.title;
        QMenu* into = inSubmenu ? copySubmenu : this;
        QAction* made = into->addAction(QString::fromStdString(title),
                                        [this, action = *item.action] { perform(action); });
        if (!item.shortcut.empty()) {
            // With this context the key works only while a widget holding the action, or a child
            // of it, has the focus. addKeysTo() is what gives such widgets the actions gathered in
            // `keyed`.
            made->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
            made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The results views take Space themselves.
            if (*item.action != Action::preview)
                keyed.push_back(made);
        }
        actions_[*item.action] = made;
        items[made] = &item;
    }
    // The copy key copies the rows as Copy Item does; it is no item of the menu.
    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // This action is in neither map; perform() judges it by the Copy Item action, so the key does
    // nothing where Copy Item is not offered or not enabled.
    connect(copyKey, &QAction::triggered, this, [this] { perform(Action::copyItem); });
    keyed.push_back(copyKey);
    // Comes after the last push to `keyed`, since the widget receives the list as it stands now.
    // `keysWidget` must not be null.
    addKeysTo(keysWidget);
    connect(this, &QMenu::aboutToShow, this, [this] { validate(); });
}

void SelectionCommandsMenu::addKeysTo(QWidget* widget)
{
    // The widget does not take ownership: the actions stay with the menu, and several widgets can
    // share them.
    widget->addActions(keyed);
}

SelectionCommandsMenu::~SelectionCommandsMenu() = default;

QAction* SelectionCommandsMenu::action(Action action) const
{
    const auto found = actions_.find(action);
    return found == actions_.end() ? nullptr : found->second;
}

std::vector<UINode::Ptr> SelectionCommandsMenu::targets() const
{
    return targets_ ? targets_() : std::vector<UINode::Ptr>{};
}

void SelectionCommandsMenu::validate()
{
    // The map is ordered by pointer, so the items are visited in no meaningful order and none may
    // depend on another. The title passed in is the one now shown, which an earlier validation may
    // have set.
    for (const auto& [action, item] : items) {
        const auto state = resultActions_->validate(*item, action->text().toStdString(), true);
        action->setEnabled(state.enabled);
        action->setText(QString::fromStdString(state.title));
        action->setVisible(state.shown);
    }
}

namespace {

// The entry's icon at 16 × 16; a name the theme lacks or an image that does not load shows none.
QIcon applicationIcon(const std::string& icon)
{
    const QString name = QString::fromStdString(icon);
    // A leading slash means an image file, such as "/usr/share/pixmaps/editor.png"; anything else
    // that is not empty, such as "text-editor", is looked up in the icon theme.
    const QIcon found = icon.starts_with('/') ? QIcon(QPixmap(name)) : icon.empty() ? QIcon() : QIcon::fromTheme(name);
    const QPixmap small = found.isNull() ? QPixmap() : found.pixmap(QSize(16, 16));
    return small.isNull() ? QIcon() : QIcon(small);
}

} // namespace

void SelectionCommandsMenu::fillOpenWith(QMenu& menu)
{
    // Only the first row decides which applications are offered; every row is opened.
    menu.clear();
    // clear() has deleted the entries of the last opening, which the menu owned. Without rows the
    // submenu stays empty, without even the entry for choosing another application.
    const auto nodes = targets();
    if (nodes.empty())
        return;
    const OpenWithChoices choices = applicationsToOpen(nodes.front()->fileURL);
    const auto addApplication = [&](const OpenWithApplication& app, const QString& title) {
        // The desktop file is captured by value, because `choices` is gone by the time the entry
        // is clicked.
        menu.addAction(applicationIcon(app.icon), title, this, [this, file = app.desktopFile] { openWith(file); });
    };
    if (choices.defaultApplication) {
        addApplication(*choices.defaultApplication,
                       QString::fromStdString(choices.defaultApplication->name) + " (default)");
        menu.addSeparator();
    }
    for (const auto& app : choices.others)
        addApplication(app, QString::fromStdString(app.name));
    if (!choices.others.empty())
        menu.addSeparator();
    menu.addAction(QString::fromUtf8("Other\u2026"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Choose Application", "/usr/share/applications",
                                                          "Applications (*.desktop)");
        // A cancelled dialog returns an empty name. The rows are read in openWith(), hence after
        // the dialog has closed.
        if (!file.isEmpty())
            openWith(file.toStdString());
    });
}

void SelectionCommandsMenu::openWith(const std::string& desktopFile)
{
    // The rows at click time, not those the menu was built for.
    std::vector<std::string> paths;
    for (const auto& node : targets())
        paths.push_back(node->fileURL);
    if (paths.empty())
        return;
    // All paths go to the application in one call. On an error the method leaves before opened(),
    // so nothing is recorded as recent.
    if (auto error = openWithApplication(desktopFile, paths)) {
        GuruMeditation::showErrorAlert(*error);
        return;
    }
    resultActions_->opened(paths);
}

void SelectionCommandsMenu::perform(Action action)
{
    // A key reaches the action without the menu: what is disabled for the rows does nothing.
    QAction* shown = this->action(action);
    // at() finds its entry because the constructor fills `actions_` and `items` together. A
    // command the window lacks gives a null action and ends here.
    if (!shown || !resultActions_->validate(*items.at(shown), shown->text().toStdString(), true).enabled)
        return;
    const auto nodes = targets();
    // What was handed to the desktop becomes a recent item: the row's file, or the folder opened for it.
    const auto eachRecorded = [&](const std::function<std::optional<std::string>(const UINode&)>& act) {
        // An act that returns no value leaves its row out: if the second of three rows fails to
        // open, only the first and third are passed to opened().
        std::vector<std::string> paths;
        for (const auto& node : nodes)
            if (auto handed = act(*node))
                paths.push_back(std::move(*handed));
        resultActions_->opened(paths);
    };
    switch (action) {
    case Action::open:
        eachRecorded([](const UINode& node) {
            return UINodeActions::openAction(node) ? std::optional(node.fileURL) : std::nullopt;
        });
        break;
    case Action::openInWindow:
        resultActions_->openInWindow();
        break;
    case Action::viewContents:
        // Validation let only one readable archive through.
        if (viewContents)
            viewContents(nodes.front()->fileURL);
        break;
    case Action::showInFileManager:
        eachRecorded([](const UINode& node) {
            UINodeActions::showInFinderAction(node);
            return std::optional(node.fileURL);
        });
        break;
    case Action::openContainingFolder:
        eachRecorded(
            [](const UINode& node) { return std::optional(UINodeActions::openParentInFinderAction(node)); });
        break;
    case Action::getInfo:
        for (const auto& node : nodes)
            UINodeActions::getInfoAction(*node);
        break;
    case Action::showAdvancedInfo:
        for (const auto& node : nodes)
            AdvancedInfoWindow::show(node->fileURL);
        break;
    case Action::rename:
        resultActions_->rename();
        break;
    case Action::preview:
        if (preview)
            preview();
        break;
    case Action::copyItem:
        UINodeActions::copyURLsOfMultipleItems(nodes);
        break;
    // One call serves both commands; the flag is true for names and false for paths.
    case Action::copyName:
    case Action::copyPath:
        UINodeActions::copyPathOfMultipleItems(nodes, action == Action::copyName);
        break;
    case Action::copyContents:
    case Action::copyContentsUsingOCR:
        resultActions_->copyContents(action == Action::copyContentsUsingOCR);
        break;
    case Action::moveToTrash:
        resultActions_->moveToTrash();
        break;
    case Action::deleteImmediately:
        resultActions_->deleteImmediately();
        break;
    case Action::addToFavorites:
        resultActions_->addToFavorites();
        break;
    case Action::ignoreFolder:
        resultActions_->ignoreFolder();
        break;
    case Action::ignoreExtension:
        resultActions_->ignoreExtension();
        break;
    // These only hold submenus, whose entries do the work. There is no default label, so a
    // compiler that checks enum switches can point out a command left unhandled.
    case Action::openWith:
    case Action::copySubmenu:
    case Action::sharing:
        break;
    }
}

} // namespace tarnivo
