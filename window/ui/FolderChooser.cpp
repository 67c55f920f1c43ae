/*
 * Lets the user pick folders in a modal Qt dialog and returns their paths. The dialog is set up
 * completely in makeDialog, so chooseFolders only runs it and converts the result.
 */
#include "window/ui/FolderChooser.h"

#include "core/ui/Alert.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QListView>
#include <QMessageBox>
#include <QTreeView>

namespace tarnivo {

std::unique_ptr<QFileDialog> FolderChooser::makeDialog(QWidget* parent, const Request& request)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Only our own dialog lets several folders be chosen at once.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Added to the filter already set, which stays in force.
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, "Choose");
    // Directory mode alone allows one folder, so the views inside the dialog are switched
    // themselves.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (request.searchAllFileTypesCheck) {
        auto* check = new QCheckBox("Search all file types", dialog.get());
        check->setObjectName("searchAllFileTypes");
        // Set before connecting, so the initial state is not reported as a change.
        check->setChecked(request.searchAllFileTypesOn);
        // The callback is copied, so it does not depend on the request living on.
        QObject::connect(check, &QCheckBox::toggled, check, [changed = request.searchAllFileTypesChanged](bool on) {
            if (changed)
                changed(on);
        });
        // A new bottom row across the full width.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

std::optional<std::vector<std::string>> FolderChooser::chooseFolders(const Request& request)
{
    // The parent may have been destroyed meanwhile; it is then null and the dialog has none.
    auto dialog = makeDialog(parent, request);
    // Cancelling gives no value, as distinct from an empty list.
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> folders;
    for (const QString& path : dialog->selectedFiles())
        folders.push_back(path.toStdString());
    return folders;
}

void FolderChooser::showWholeVolumeAlert()
{
    auto box = Alert::alert(wholeVolumeMessage, "OK", std::nullopt, std::nullopt, "");
    Alert::runModal(*box);
}

} // namespace tarnivo
