#pragma once

#include "query/QueryContainer.h"
#include "window/QueryField.h"

#include <QColor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tarnivo {

// A colour over a range of a line edit's text, in UTF-16 units.
struct LineEditColor {
    TextRange range;
    QColor color;
};
// Replaces the coloured ranges of the text; the rest keeps the widget's own colour.
void setLineEditColors(QLineEdit& edit, const std::vector<LineEditColor>& colors);

// The query input. Undo and Redo, from keys and from the context menu, go to the query field's own undo
// history; the keys of the query field's table go to `onCommand` before any shortcut, and those it does
// not consume go on as key presses (Escape and Return reach the window's own key handling).
class QueryTextFieldWithBlobs final : public QLineEdit {
    Q_OBJECT
  public:
    explicit QueryTextFieldWithBlobs(QWidget* parent = nullptr);

    // The query row's focus mark.
    bool isFirstResponder = false;
    // Whose undo history Undo and Redo reach; none once it is gone.
    std::weak_ptr<QueryField> queryUndoManagerProvider;
    // Answers true when the command was consumed.
    std::function<bool(QueryFieldCommand)> onCommand;

    void undo();
    void redo();
    // Undo is enabled when the history can undo, Redo when it can redo, both off without a history.
    bool validateUndoAction(bool isRedo) const;

    // An input method is composing text in the field; colouring now would end its composition.
    bool isComposing() const { return composing; }

    static QueryFieldCommand commandForKey(const QKeyEvent& event);
    // The line edit's menu with Undo and Redo on the query field's history; the caller owns it.
    QMenu* createQueryContextMenu();

  protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    bool composing = false;
};

// The field under the input: the prompt or a completion, drawn in grey, and a hint after its text.
class AutoCompleteSuggestionTextField final : public QLineEdit {
    Q_OBJECT
  public:
    explicit AutoCompleteSuggestionTextField(QWidget* parent = nullptr);

    void showBelow(const QueryFieldBelowText& below);
    const QString& extraTextSuggestion() const { return extra; }
    // "— " and the hint; empty without one.
    QString displayText() const;
    // Where the hint starts: 10 points after the end of the field's own text, 2 from the top.
    QPointF extraTextOrigin() const;
    QFont extraTextFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString extra;
};

// The border of the query row: thick in the focus colour while the query input has the focus mark.
class QueryTextFieldBorder final : public QWidget {
    Q_OBJECT
  public:
    explicit QueryTextFieldBorder(QWidget* parent = nullptr) : QWidget(parent) {}
    bool showsFocus() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rounded search-mode button.
class BlobButton final : public QPushButton {
    Q_OBJECT
  public:
    explicit BlobButton(QWidget* parent = nullptr) : QPushButton(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnivo
