#pragma once

#include "results/ui/SmallControls.h"
#include "window/QueryField.h"
#include "window/ui/QueryTextFieldViews.h"

#include <QWidget>

#include <memory>

namespace tarnivo {

// The query row of a window: the input over the field that shows the prompt and the completion, inside
// the focus border, with the start/stop button at the input's right end; then the search-mode button.
// The window drives it through `field()` and hears from it through the field's delegate; the window's
// undo history is `field()->queryUndoManager()`.
class QueryTextFieldsVC final : public QWidget, private QueryFieldView {
    Q_OBJECT
  public:
    // The field's environment; the input locale is always the input method's.
    explicit QueryTextFieldsVC(QWidget* parent = nullptr) : QueryTextFieldsVC(QueryField::Environment{}, parent) {}
    explicit QueryTextFieldsVC(QueryField::Environment environment, QWidget* parent = nullptr);
    ~QueryTextFieldsVC() override;

    const std::shared_ptr<QueryField>& field() const { return field_; }

    QueryTextFieldWithBlobs* searchInput() const { return searchInput_; }
    AutoCompleteSuggestionTextField* searchInputBelowText() const { return searchInputBelowText_; }
    QueryTextFieldBorder* border() const { return border_; }
    PointerButton* stopStartButton() const { return stopStartButton_; }
    BlobButton* modeButton() const { return modeButton_; }

    // The current input locale's name ("en_US"); none without an input method.
    static std::optional<std::string> getCurrentInputSourceID();

  public slots:
    void switchModeAction();

  private:
    std::string text() const override;
    void setText(const std::string& text) override;
    TextRange selectedRange() const override;
    void focus(std::optional<TextRange> selection) override;
    bool isScrolledSideways() const override;
    void setTextStyle(const std::vector<QueryTextStyleRun>& runs) override;
    void showBelowText(const QueryFieldBelowText& below) override;
    void showButton(QueryFieldButton button) override;
    void focusChanged(QWidget* now);
    // The mode button's tag, title and name.
    void showMode(EasySearchMode mode);
    // Keeps the typed text and the completion clear of the start/stop button while it shows.
    void reserveButtonRoom(bool shown);

    QueryTextFieldBorder* border_;
    AutoCompleteSuggestionTextField* searchInputBelowText_;
    QueryTextFieldWithBlobs* searchInput_;
    PointerButton* stopStartButton_;
    BlobButton* modeButton_;
    std::shared_ptr<QueryField> field_;
};

} // namespace tarnivo
