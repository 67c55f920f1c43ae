#pragma once

#include "query/AvailableHelpFileNames.h"
#include "query/QueryViewModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tarnivo {

class DefaultsStore;
class QueryTextFieldsInterface;
class SearchArgumentsPopUp;

// The visual query editor over a query window: the name and minus-word rows, one row per command and the
// Add Criteria pop-up, all working on a private copy of the query. OK hands the final text to onOk;
// Cancel throws the copy away. It never starts a search.
class QueryEditorSheet final : public QDialog {
    Q_OBJECT

  public:
    // `showHelp` opens the help window: the command reference of the pop-up and the help button of each
    // row whose command has a document; without it neither is shown.
    QueryEditorSheet(const std::string& queryText, DefaultsStore& defaults, ShowHelpFile showHelp = {},
                     QWidget* parent = nullptr);

    std::function<void(const std::string& text)> onOk;
    const std::shared_ptr<QueryViewModel>& model() const { return model_; }
    SearchArgumentsPopUp& criteriaPopUp() const { return *popUp; }
    QLineEdit* nameField() const { return name; }
    QLineEdit* excludeField() const { return exclude; }
    QToolButton* wildcardButton() const { return wildcards; }
    // The widget of each command row, in display order; empty while the query has none.
    const std::vector<QWidget*>& commandRows() const { return rows; }
    QLabel* problemLabel() const { return problem; }
    QLabel* emptyRowsLabel() const { return emptyRows; }
    // Shows the working query as it now is, after the pop-up or a row changed it.
    void refresh();

  private:
    QWidget* makeRow(std::size_t index, const std::shared_ptr<Command>& command);
    void rowChanged(const Command* edited);
    void showNameRow();

    std::shared_ptr<QueryViewModel> model_;
    ShowHelpFile showHelp;
    SearchArgumentsPopUp* popUp = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* name = nullptr;
    QToolButton* wildcards = nullptr;
    QLineEdit* exclude = nullptr;
    QVBoxLayout* rowsLayout = nullptr;
    QLabel* problem = nullptr;
    QLabel* emptyRows = nullptr;
    std::vector<QWidget*> rows;
    std::shared_ptr<QueryTextFieldsInterface> fieldsAdapter;
    // The row editors bound to the commands of the query on show.
    std::vector<std::shared_ptr<CommandRowEditorView>> rowModels;
};

} // namespace tarnivo
