/*
 * Asks for a name in a sheet and hands it to a callback once it is confirmed and not yet taken. OK
 * leads to okAction(), which checks the stored names and either accepts the dialog or leaves it
 * open. The dialog's finished signal then carries the result to the callback.
 */
#include "sidebar/ui/SaveSearchNameWindowController.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/Alert.h"
#include "sidebar/SavedSearches.h"

namespace tarnivo {

SaveSearchNameWindowController::SaveSearchNameWindowController(QWidget* rootWindow, DefaultsStore& store)
    : QDialog(rootWindow), store(store)
{
    setWindowTitle("Save Search");
    setObjectName("SaveSearchNameWindowController");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Save search as:", this));
    field = new QLineEdit(this);
    field->setObjectName("nameTextField");
    field->setMinimumWidth(260);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Wired to okAction() rather than accept(), so the name check cannot be skipped.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { okAction(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });
}

SaveSearchNameWindowController* SaveSearchNameWindowController::askForSearchNameWhenSaving(
    QWidget* rootWindow, const std::string& initialName, std::function<void(const std::string&)> handler,
    DefaultsStore& store)
{
    auto* sheet = new SaveSearchNameWindowController(rootWindow, store);
    // The sheet deletes itself on closing, so the returned pointer is good until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->field->setText(QString::fromStdString(initialName.empty() ? "Untitled" : initialName));
    // With the text selected, typing replaces the suggested name.
    sheet->field->selectAll();
    connect(sheet, &QDialog::finished, sheet, [sheet, handler = std::move(handler)](int result) {
        if (result == QDialog::Accepted && handler)
            handler(sheet->field->text().toStdString());
    });
    // Returns at once; the callback runs later, when the sheet finishes.
    sheet->open();
    return sheet;
}

void SaveSearchNameWindowController::okAction()
{
    const std::string name = field->text().toStdString();
    // Loaded at each press of OK, so searches saved meanwhile count. With "Work" stored, "Work" is
    // refused and "work" passes.
    for (const auto& [id, item] : SavedSearches::load(store))
        if (item.displayName == name) {
            auto alert = Alert::alert("A search with the name " + name + " already exists. Try another name.", "OK");
            Alert::runModal(*alert);
            return;
        }
    accept();
}

} // namespace tarnivo
