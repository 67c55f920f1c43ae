#include "window/ui/SelectionCommandsMenu.h"

#include "core/ui/ErrorAlert.h"
#include "platform/apps/OpenWith.h"
#include "results/ui/UINodeActions.h"
#include "window/QueryWindowContentController.h"

#include <QFileDialog>
#include <QIcon>
#include <QPixmap>

namespace tarnivo {

using Action = ResultActions::Action;

SelectionCommandsMenu::SelectionCommandsMenu(std::shared_ptr<QueryWindowContentController> controller_,
                                             ResultActions::Services services, DefaultsStore& defaults,
                                             QWidget* keysWidget, QWidget* parent)
    : QMenu("Item", parent), controller(std::move(controller_))
{
    setObjectName("selectionCommandsMenu");
    std::weak_ptr<QueryWindowContentController> weak = controller;
    resultActions_ = std::make_unique<ResultActions>(ResultActions::Environment{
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
    });
    QMenu* submenu = this;
    for (const auto& item : ResultActions::selectionCommandsMenu()) {
        if (!item.action) {
            addSeparator();
            continue;
        }
        QMenu* into = item.inCopySubmenu ? submenu : this;
        if (*item.action == Action::copySubmenu || *item.action == Action::openWith) {
            QMenu* sub = addMenu(QString::fromStdString(item.title));
            if (*item.action == Action::copySubmenu)
                submenu = sub;
            else
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillOpenWith(*sub); });
            actions_[*item.action] = sub->menuAction();
            items[sub->menuAction()] = &item;
            continue;
        }
        QAction* made = into->addAction(QString::fromStdString(item.title), [this, action = *item.action] {
            perform(action);
        });
        if (!item.shortcut.empty()) {
            made->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
            made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            keyed.push_back(made);
        }
        actions_[*item.action] = made;
        items[made] = &item;
    }
    // The copy key copies the rows as Copy Item does; it is no item of the menu.
    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyKey, &QAction::triggered, this, [this] { perform(Action::copyItem); });
    keyed.push_back(copyKey);
    addKeysTo(keysWidget);
    connect(this, &QMenu::aboutToShow, this, [this] { validate(); });
}

void SelectionCommandsMenu::addKeysTo(QWidget* widget)
{
    widget->addActions(keyed);
}

SelectionCommandsMenu::~SelectionCommandsMenu() = default;

void SelectionCommandsMenu::validate()
{
    for (const auto& [action, item] : items) {
        const auto state = resultActions_->validate(*item, action->text().toStdString(), true);
        action->setEnabled(state.enabled);
        action->setText(QString::fromStdString(state.title));
    }
}

namespace {

// The entry's icon at 16 × 16; a name the theme lacks or an image that does not load shows none.
QIcon applicationIcon(const std::string& icon)
{
    const QString name = QString::fromStdString(icon);
    const QIcon found = icon.starts_with('/') ? QIcon(QPixmap(name)) : icon.empty() ? QIcon() : QIcon::fromTheme(name);
    const QPixmap small = found.isNull() ? QPixmap() : found.pixmap(QSize(16, 16));
    return small.isNull() ? QIcon() : QIcon(small);
}

} // namespace

void SelectionCommandsMenu::fillOpenWith(QMenu& menu)
{
    // Only the first row decides which applications are offered; every row is opened.
    menu.clear();
    const auto nodes = controller->relevantItems();
    if (nodes.empty())
        return;
    const OpenWithChoices choices = applicationsToOpen(nodes.front()->fileURL);
    const auto addApplication = [&](const OpenWithApplication& app, const QString& title) {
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
        if (!file.isEmpty())
            openWith(file.toStdString());
    });
}

void SelectionCommandsMenu::openWith(const std::string& desktopFile)
{
    // The rows at click time, not those the menu was built for.
    std::vector<std::string> paths;
    for (const auto& node : controller->relevantItems())
        paths.push_back(node->fileURL);
    if (paths.empty())
        return;
    if (auto error = openWithApplication(desktopFile, paths)) {
        GuruMeditation::showErrorAlert(*error);
        return;
    }
    resultActions_->opened(paths);
}

void SelectionCommandsMenu::perform(Action action)
{
    // A key reaches the action without the menu: what is disabled for the rows does nothing.
    const ResultActions::MenuItem* item = items.at(actions_.at(action));
    if (!resultActions_->validate(*item, actions_.at(action)->text().toStdString(), true).enabled)
        return;
    const auto nodes = controller->relevantItems();
    // What was handed to the desktop becomes a recent item.
    const auto eachRecorded = [&](const std::function<bool(const UINode&)>& act) {
        std::vector<std::string> paths;
        for (const auto& node : nodes)
            if (act(*node))
                paths.push_back(node->fileURL);
        resultActions_->opened(paths);
    };
    const auto always = [](void (*act)(const UINode&)) {
        return [act](const UINode& node) {
            act(node);
            return true;
        };
    };
    switch (action) {
    case Action::open:
        eachRecorded(&UINodeActions::openAction);
        break;
    case Action::openInWindow:
        resultActions_->openInWindow();
        break;
    case Action::viewContents:
        // Validation let only one readable archive through.
        controller->browsing().showContainer(nodes.front()->fileURL);
        break;
    case Action::showInFileManager:
        eachRecorded(always(&UINodeActions::showInFinderAction));
        break;
    case Action::openContainingFolder:
        eachRecorded(always(&UINodeActions::openParentInFinderAction));
        break;
    case Action::getInfo:
        for (const auto& node : nodes)
            UINodeActions::getInfoAction(*node);
        break;
    case Action::rename:
        resultActions_->rename();
        break;
    case Action::copyItem:
        UINodeActions::copyURLsOfMultipleItems(nodes);
        break;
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
    case Action::openWith:
    case Action::copySubmenu:
        break;
    }
}

} // namespace tarnivo
