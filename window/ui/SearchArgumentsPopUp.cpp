/*
 * Fills the Add Criteria pull-down from its controller's criteria and carries out the
 * configuration rows. Opening the menu empties it, puts the hidden title item back and walks the
 * criteria recursively, reading check marks from the controller. Command and tag rows hand their
 * example text to the controller, while configuration rows go through perform(). The Text Search
 * panel returns its result through a handler that changes the query by way of the controller.
 */
#include "window/ui/SearchArgumentsPopUp.h"

#include "content/search/ContentSearchCommand.h"
#include "content/ui/ContentSearchVC.h"
#include "core/LogFunc.h"
#include "query/CommandRoles.h"
#include "query/LanguageParse.h"
#include "query/QueryContainer.h"
#include "query/ui/AppleMLShowCategoriesVC.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace tarnivo {

QIcon labelDot(const LabelColor& color)
{
    QPixmap image(12, 12);
    // A new pixmap's pixels are undefined until filled; without this the corners around the circle
    // could show rubbish.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(color.red, color.green, color.blue, color.alpha));
    painter.drawEllipse(0, 0, 12, 12);
    return QIcon(image);
}

SearchArgumentsPopUp::SearchArgumentsPopUp(std::shared_ptr<SearchArgumentsPopupController> controller,
                                           QWidget* parent)
    : PopUpButtonTracking(true, parent), controller_(std::move(controller)), menu_(new QMenu(this))
{
    setObjectName("addCriteriaPopup");
    setText(title);
    setMenu(menu_);
    // Gives the menu its title item before the first opening; later rebuilds add it again.
    addTitleItem();
    // A default that can be replaced after construction, because textContentSearchAction() looks
    // the function up at each call.
    presentTextSearch = [](QWidget* parent, std::shared_ptr<ContentSearchCommand> command, auto handler) {
        ContentSearchVC::present(parent, std::move(command), std::move(handler));
    };
    connect(menu_, &QMenu::aboutToShow, this, &SearchArgumentsPopUp::rebuild);
}

void SearchArgumentsPopUp::addTitleItem()
{
    menu_->addAction(title)->setVisible(false);
}

void SearchArgumentsPopUp::rebuild()
{
    menu_->clear();
    // Clearing took the title item away too, and it has to be the first item, so it goes in before
    // the criteria.
    addTitleItem();
    addCriteria(menu_, controller_->criteria());
}

void SearchArgumentsPopUp::addCriteria(QMenu* menu, const std::vector<SearchCriterion>& list)
{
    for (const auto& criterion : list) {
        const auto title = QString::fromStdString(criterion.title);
        const auto& kind = criterion.kind.value;
        if (const auto* example = std::get_if<CriterionKind::CommandExample>(&kind)) {
            auto* action = menu->addAction(title);
            action->setCheckable(true);
            action->setChecked(controller_->isChecked(example->example));
            // The handler keeps its own copy of the text, since it runs after the loop over the
            // criteria is over.
            connect(action, &QAction::triggered, this, [this, text = example->example] { controller_->choose(text); });
        } else if (const auto* option = std::get_if<SearchOption>(&kind)) {
            auto* action = menu->addAction(title);
            action->setCheckable(true);
            // Soundex is a flag held in the controller and flipped here directly. Any other option
            // is treated as the one for invisible items, so a further SearchOption value would
            // need a branch of its own.
            if (*option == SearchOption::soundex) {
                action->setChecked(controller_->soundexOn);
                connect(action, &QAction::triggered, this, [this] { controller_->soundexOn = !controller_->soundexOn; });
            } else {
                action->setChecked(controller_->showsInvisibleItems());
                connect(action, &QAction::triggered, this, [this] { controller_->toggleShowInvisibleItems(); });
            }
        } else if (const auto* config = std::get_if<ConfigAction>(&kind)) {
            // Tested at each rebuild, so a help function set after construction brings the row in
            // at the next opening.
            if (*config == ConfigAction::commandReference && !showHelp)
                continue;
            connect(menu->addAction(title), &QAction::triggered, this,
                    [this, action = *config] { perform(action); });
        } else if (const auto* submenu = std::get_if<CriterionKind::Submenu>(&kind)) {
            addCriteria(menu->addMenu(title), submenu->items);
        } else if (std::holds_alternative<CriterionKind::Tags>(kind)) {
            addTags(menu->addMenu(title));
        } else {
            menu->addSeparator();
        }
    }
}

void SearchArgumentsPopUp::addTags(QMenu* menu)
{
    auto add = [&](const SearchArgumentsPopupController::Tag& tag) {
        auto* action = menu->addAction(QString::fromStdString(tag.name));
        action->setCheckable(true);
        // The mark and the click use the same example text built from the tag's name, so the row
        // shows the state of the very command it acts on.
        action->setChecked(controller_->isChecked(SearchArgumentsPopupController::tagExample(tag.name)));
        if (tag.color)
            action->setIcon(labelDot(*tag.color));
        connect(action, &QAction::triggered, this,
                [this, example = SearchArgumentsPopupController::tagExample(tag.name)] { controller_->choose(example); });
    };
    // Two groups with a separator after each: the labels, then the known tags. The closing Other
    // row is there even when both lists are empty.
    const auto list = SearchArgumentsPopupController::tagList();
    for (const auto& tag : list.labels)
        add(tag);
    menu->addSeparator();
    for (const auto& tag : list.knownTags)
        add(tag);
    menu->addSeparator();
    add({"Other", std::nullopt});
}

void SearchArgumentsPopUp::perform(ConfigAction action)
{
    switch (action) {
    case ConfigAction::textContent:
        textContentSearchAction();
        break;
    case ConfigAction::imageRecognition:
        AppleMLShowCategoriesVC::show();
        break;
    case ConfigAction::commandReference:
        // The menu leaves this row out when there is no help function, but perform() is public and
        // can be called without the menu.
        if (showHelp)
            showHelp(quickReferenceHelpFile);
        break;
    }
}

void SearchArgumentsPopUp::textContentSearchAction()
{
    // The query is parsed afresh from the present text, so the panel starts from what the field
    // holds now. The cast gives null when there is no command with this role or it is of another
    // type.
    const QueryContainer query(controller_->queryText());
    auto command = std::dynamic_pointer_cast<ContentSearchCommand>(query.commandWithRole(CommandRole::contentSearch));
    // A new one comes from the registered factory, on the application's extraction client.
    if (!command)
        if (const auto factory = std::dynamic_pointer_cast<const ContentSearchFactory>(
                LanguageParse::findFactory("textContent")))
            command = factory->makeCommand();
    // Reached without a command when no factory of the expected type is registered under that
    // name, or when it makes none; the panel then does not open.
    if (!command)
        return;
    // The handler owns a share of the controller and does not refer to this button, so the result
    // can still be applied if the button is gone by then.
    presentTextSearch(window(), command, [controller = controller_](std::shared_ptr<ContentSearchCommand> result) {
        LogFunc("text content: " + result->debugDescription());
        // The flag on the returned command tells the two outcomes apart: set, the command is taken
        // out of the query; otherwise it is put in.
        if (result->removeCommand)
            controller->remove(*result);
        else
            controller->insert(result, false);
    });
}

} // namespace tarnivo
