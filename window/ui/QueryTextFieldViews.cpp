/*
 * Gives the query row its widgets: the input, the grey field lying under it, the border around
 * both and the mode button. The input's event() sends undo and redo to the query field's history
 * and offers the keys of a table to onCommand before the line edit gets them. Line edits are
 * coloured by setLineEditColors(), which works through an input-method event and so must wait
 * while the user is composing text. The border takes its focus look from a flag on the input, and
 * setting that flag repaints nothing by itself.
 */
#include "window/ui/QueryTextFieldViews.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>

namespace tarnivo {

void setLineEditColors(QLineEdit& edit, const std::vector<LineEditColor>& colors)
{
    // A line edit takes character formats only from an input-method event, placed relative to the caret.
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = edit.cursorPosition();
    for (const auto& [range, color] : colors) {
        QTextCharFormat format;
        format.setForeground(color);
        // The start is counted from the caret and may be negative: with the caret at 5, a range at
        // 2 becomes -3, and the line edit adds the 5 back.
        attributes.append({QInputMethodEvent::TextFormat, range.location - cursor, range.length, format});
    }
    // With no preedit and no commit string the event changes no text. Its formats replace the
    // earlier ones, so an empty list of colours clears them.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(&edit, &event);
}

QueryTextFieldWithBlobs::QueryTextFieldWithBlobs(QWidget* parent) : QLineEdit(parent) {}

void QueryTextFieldWithBlobs::undo()
{
    if (auto field = queryUndoManagerProvider.lock())
        field->queryUndoManager().undo();
}

void QueryTextFieldWithBlobs::redo()
{
    if (auto field = queryUndoManagerProvider.lock())
        field->queryUndoManager().redo();
}

bool QueryTextFieldWithBlobs::validateUndoAction(bool isRedo) const
{
    auto field = queryUndoManagerProvider.lock();
    if (!field)
        return false;
    return isRedo ? field->queryUndoManager().canRedo() : field->queryUndoManager().canUndo();
}

QueryFieldCommand QueryTextFieldWithBlobs::commandForKey(const QKeyEvent& event)
{
    struct KeyCommand {
        int key;
        Qt::KeyboardModifiers modifiers;
        QueryFieldCommand command;
    };
    static const KeyCommand table[] = {
        {Qt::Key_Tab, Qt::NoModifier, QueryFieldCommand::insertTab},
        {Qt::Key_Tab, Qt::AltModifier, QueryFieldCommand::insertTabIgnoringFieldEditor},
        {Qt::Key_Return, Qt::NoModifier, QueryFieldCommand::insertNewline},
        {Qt::Key_Enter, Qt::NoModifier, QueryFieldCommand::insertNewline},
        {Qt::Key_Escape, Qt::NoModifier, QueryFieldCommand::cancelOperation},
        {Qt::Key_Backspace, Qt::AltModifier, QueryFieldCommand::optionDeleteBackward},
        {Qt::Key_Left, Qt::AltModifier, QueryFieldCommand::optionMoveWordLeft},
        {Qt::Key_Down, Qt::NoModifier, QueryFieldCommand::moveDown},
    };
    // Keypad Enter arrives with the keypad modifier and would match no entry if it stayed. Other
    // modifiers must match exactly, so Shift+Return gives `other`.
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    for (const auto& entry : table)
        if (entry.key == event.key() && entry.modifiers == modifiers)
            return entry.command;
    return QueryFieldCommand::other;
}

bool QueryTextFieldWithBlobs::event(QEvent* event)
{
    // Handled here and not in keyPressEvent(), because QWidget::event() uses Tab to move the focus
    // before that is called. Accepting a ShortcutOverride makes Qt deliver the key as a key press
    // instead of firing a shortcut.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isUndo = key->matches(QKeySequence::Undo);
        const bool isRedo = key->matches(QKeySequence::Redo);
        if (isUndo || isRedo) {
            // Our history, never the line edit's own.
            event->accept();
            // The same stroke can come twice, as the override and as the press; acting on the
            // press alone undoes one step.
            if (event->type() == QEvent::KeyPress)
                isUndo ? undo() : redo();
            return true;
        }
        const auto command = commandForKey(*key);
        // onCommand is asked for the press, not for the override. If it is unset or answers false,
        // the press goes on to the line edit below.
        if (command != QueryFieldCommand::other) {
            // The field sees its keys before any shortcut does; those it leaves go on to the parents.
            if (event->type() == QEvent::ShortcutOverride || (onCommand && onCommand(command))) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void QueryTextFieldWithBlobs::inputMethodEvent(QInputMethodEvent* event)
{
    // The event setLineEditColors() sends passes here too; its preedit is empty, so colouring
    // leaves this false.
    composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

QMenu* QueryTextFieldWithBlobs::createQueryContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Named by their titles: the line edit gives its items no other name.
        const bool isUndo = action->text().startsWith(QLineEdit::tr("&Undo"));
        const bool isRedo = action->text().startsWith(QLineEdit::tr("&Redo"));
        if (!isUndo && !isRedo)
            continue;
        // Cuts the line edit's own slot off the action; otherwise one click would act on both
        // histories.
        action->disconnect();
        action->setEnabled(validateUndoAction(isRedo));
        connect(action, &QAction::triggered, this, [this, isRedo] { isRedo ? redo() : undo(); });
    }
    return menu;
}

void QueryTextFieldWithBlobs::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createQueryContextMenu();
    // popup() returns at once, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

AutoCompleteSuggestionTextField::AutoCompleteSuggestionTextField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("searchBelowText"));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, colours.color(QPalette::PlaceholderText));
    setPalette(colours);
}

void AutoCompleteSuggestionTextField::showBelow(const QueryFieldBelowText& below)
{
    setText(QString::fromStdString(below.text));
    // Unscrolled, so that the text lines up with the input's even when it runs past the edge.
    setCursorPosition(0);
    extra = QString::fromStdString(below.extraTextSuggestion);
    // The typed part lies under the input's own text.
    std::vector<LineEditColor> colors;
    // With 3 hidden units and the text "report", "rep" is transparent and "ort" stays grey.
    if (below.hiddenUnits > 0)
        colors.push_back({{0, below.hiddenUnits}, QColor(Qt::transparent)});
    setLineEditColors(*this, colors);
    // The hint is not part of the line edit's text, so a change of it alone would not repaint the
    // field.
    update();
}

QString AutoCompleteSuggestionTextField::displayText() const
{
    return extra.isEmpty() ? QString() : QStringLiteral("\u2014 ") + extra;
}

QFont AutoCompleteSuggestionTextField::extraTextFont() const
{
    QFont small = font();
    small.setPointSizeF(14);
    return small;
}

QPointF AutoCompleteSuggestionTextField::extraTextOrigin() const
{
    // The caret stays at the start of the text (showBelow()).
    return {cursorRect().center().x() + fontMetrics().horizontalAdvance(text()) + 10.0, 2.0};
}

void AutoCompleteSuggestionTextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (extra.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(extraTextFont());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QPointF origin = extraTextOrigin();
    painter.drawText(QRectF(origin, QPointF(width(), height())), Qt::AlignLeft | Qt::AlignVCenter, displayText());
}

bool QueryTextFieldBorder::showsFocus() const
{
    // children() lists direct children only, so the input must be parented to the border itself.
    for (QObject* child : children())
        if (auto* input = qobject_cast<QueryTextFieldWithBlobs*>(child); input && input->isFirstResponder)
            return true;
    return false;
}

void QueryTextFieldBorder::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = showsFocus();
    painter.setPen(QPen(focused ? palette().color(QPalette::Highlight) : QColor(Qt::lightGray), focused ? 2.0 : 0.25));
    painter.setBrush(Qt::NoBrush);
    // The inset of 2 keeps the focused pen, 2 wide and so 1 to each side of the line, inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
}

void BlobButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is always there: it thickens to show the keyboard focus.
    painter.setPen(QPen(palette().color(QPalette::Highlight), hasFocus() ? 3.0 : 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(event->rect()), 6, 6);
}

} // namespace tarnivo
