/*
 * Draws the Add Criteria button by hand and fills its menu from the model's tree of criteria.
 * Opening the menu rebuilds it, walking the tree recursively with one row, submenu or separator
 * per criterion. Clicks go to the model, and the model's change notices repaint the button and
 * rebuild the menu if it is open at that moment.
 */
#include "window/ui/SearchArgumentsMenu.h"

#include "core/ui/Images.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tarnivo {

QColor AddCriteriaButtonLabel::chrome() const
{
    // The dark grey of the system palette, else a light grey that still shows on white.
    return colorScheme == ColorScheme::dark ? QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3)
                                            : QColor::fromRgbF(0.86, 0.86, 0.86);
}

void AddCriteriaButtonLabel::paint(QPainter& painter, const QRect& area, const QPalette& palette,
                                   const QFont& font) const
{
    // The face keeps its fixed 123 by 27 size whatever the size of the area, so a larger button
    // leaves blank space to the right and below.
    const QRectF face(area.topLeft(), QSizeF(size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    // The half-pixel inset keeps the one-pixel outline inside the face: a line centred on 0.5
    // covers 0 to 1, where one centred on 0 would be cut in half at the widget's edge.
    rounded.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (hovering())
        painter.fillPath(rounded, chrome());
    painter.setPen(QPen(chrome(), 1));
    painter.drawPath(rounded);
    // For a face starting at x 0 the content runs from 12 to 114. The chevron takes 104 to 114 and
    // the text ends at 100, which leaves a gap of 4 between them.
    const QRectF content = face.adjusted(12, 0, -9, 0);
    const int chevron = 10;
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(content.adjusted(0, 0, -(chevron + 4), 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     "Add Criteria");
    const QRectF chevronArea(content.right() - chevron, content.center().y() - chevron / 2.0, chevron, chevron);
    Images::loadSymbol("chevron.down").paint(&painter, chevronArea.toRect());
    painter.restore();
}

SearchArgumentsMenu::SearchArgumentsMenu(std::shared_ptr<SearchArgumentsViewModel> model, QWidget* parent)
    : QToolButton(parent), model_(std::move(model)), menu_(new QMenu(this))
{
    setObjectName("addCriteriaPopup");
    setText("Add Criteria");
    setAccessibleName("Add Criteria");
    // A press opens the menu at once; the button has no click action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    setAttribute(Qt::WA_Hover);
    connect(menu_, &QMenu::aboutToShow, this, &SearchArgumentsMenu::rebuild);
    // A closed menu needs no rebuild here, since opening it does that. An open one would otherwise
    // keep check marks from before the change.
    observer = model_->changes.add([this] {
        if (menu_->isVisible())
            rebuild();
        update();
    });
}

SearchArgumentsMenu::~SearchArgumentsMenu()
{
    // The model is shared and may outlive the button, while the callback holds a bare pointer to
    // it.
    model_->changes.remove(observer);
}

QSize SearchArgumentsMenu::sizeHint() const
{
    // 27 for the face plus 11 of blank space makes a height of 38. The minimum size is the same,
    // so a layout has no reason to squeeze the face.
    return AddCriteriaButtonLabel::size + QSize(0, AddCriteriaButtonLabel::spaceBelow);
}

void SearchArgumentsMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Judged from the window colour at each paint, with 128 as the middle of the 0 to 255
    // lightness range, so a changed palette takes effect at the next repaint.
    label_.colorScheme = palette().color(QPalette::Window).lightness() < 128
                             ? AddCriteriaButtonLabel::ColorScheme::dark
                             : AddCriteriaButtonLabel::ColorScheme::light;
    label_.paint(painter, rect(), palette(), font());
}

void SearchArgumentsMenu::enterEvent(QEnterEvent* event)
{
    label_.isHovering = true;
    update();
    QToolButton::enterEvent(event);
}

void SearchArgumentsMenu::leaveEvent(QEvent* event)
{
    label_.isHovering = false;
    update();
    QToolButton::leaveEvent(event);
}

void SearchArgumentsMenu::rebuild()
{
    menu_->clear();
    items(menu_, model_->criteria());
}

void SearchArgumentsMenu::items(QMenu* menu, const std::vector<SearchCriterion>& list)
{
    for (const auto& criterion : list)
        row(menu, criterion);
}

void SearchArgumentsMenu::row(QMenu* menu, const SearchCriterion& criterion)
{
    // The kinds are tried in turn and whatever matches none of them becomes a separator. A kind
    // added to the variant without a branch here would therefore show as a line, with no compile
    // error.
    const auto title = QString::fromStdString(criterion.title);
    const auto& kind = criterion.kind.value;
    if (const auto* example = std::get_if<CriterionKind::CommandExample>(&kind)) {
        auto* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(model_->isCommandActive(example->example));
        // The text is copied into the handler because the click comes after the walk over the
        // criteria has ended. The item's new check state is ignored: the model decides whether to
        // put the command in or take it out.
        connect(action, &QAction::triggered, this, [this, text = example->example] { model_->toggle(text); });
    } else if (const auto* option = std::get_if<SearchOption>(&kind)) {
        auto* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(model_->isOptionOn(*option));
        // Qt flips a checkable item before it sends the signal, so the value passed is the new
        // state: clicking an unchecked option passes true.
        connect(action, &QAction::triggered, this,
                [this, option = *option](bool on) { model_->setOption(option, on); });
    } else if (const auto* config = std::get_if<ConfigAction>(&kind)) {
        connect(menu->addAction(title), &QAction::triggered, this,
                [this, action = *config] { model_->env.openConfig(action); });
    } else if (const auto* submenu = std::get_if<CriterionKind::Submenu>(&kind)) {
        items(menu->addMenu(title), submenu->items);
    } else if (std::holds_alternative<CriterionKind::Tags>(kind)) {
        tagsMenu(menu->addMenu(title));
    } else {
        menu->addSeparator();
    }
}

void SearchArgumentsMenu::tagsMenu(QMenu* menu)
{
    // Plain rows: a tag's command is put in, or taken out when the query holds it, without a check mark.
    const auto add = [&](const SearchArgumentsViewModel::Tag& tag) {
        auto* action = menu->addAction(QString::fromStdString(tag.name));
        if (tag.color)
            action->setIcon(labelDot(*tag.color));
        connect(action, &QAction::triggered, this,
                [this, example = SearchArgumentsViewModel::tagExample(tag.name)] { model_->toggle(example); });
    };
    for (const auto& tag : model_->env.tags())
        add(tag);
    menu->addSeparator();
    // Goes the same way as a named tag, with the word Other as its name and no colour dot.
    add({"Other", std::nullopt});
}

} // namespace tarnivo
