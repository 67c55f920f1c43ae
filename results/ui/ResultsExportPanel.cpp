/*
 * Builds a save dialog on Qt's own widgets and keeps its format pop-up, name filter, default
 * suffix and typed name in step with the exporter's current format. A new format goes to the
 * exporter first and is then read back from it. An accepted path is handed to the exporter before
 * run() returns it.
 */
#include "results/ui/ResultsExportPanel.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarnivo {

ResultsExportPanel::ResultsExportPanel(ResultsExporter& exporter, DefaultsStore& defaults, QWidget* parent)
    : QFileDialog(parent), exporter(exporter), defaults(defaults)
{
    // Only our own dialog takes the format pop-up.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle("Export Results");
    setDirectory(QDir::home());
    formats = new QComboBox(this);
    formats->setObjectName("exportFormat");
    for (ResultsExporter::Format format : ResultsExporter::formats)
        formats->addItem(QString::fromStdString(ResultsExporter::popUpTitle(format)));
    // The pop-up chooses the file type; the dialog's own type row would say the same again.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto* widget = findChild<QWidget*>(name))
            widget->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel("Format:", this), row, 0);
        grid->addWidget(formats, row, 1);
    }
    const std::string name = exporter.savePanelWillOpen(defaults);
    // Entry 0 must be the text format: the index is chosen here by hand, not looked up in the
    // exporter's list.
    formats->setCurrentIndex(exporter.currentFormat == ResultsExporter::Format::text ? 0 : 1);
    selectFile(QString::fromStdString(name));
    updateFileNameExtension();
    // Connected last, so that setting the index above does not run changeFileFormat() on a
    // half-built panel.
    connect(formats, &QComboBox::currentIndexChanged, this, [this](int index) { changeFileFormat(index); });
}

void ResultsExportPanel::changeFileFormat(int index)
{
    exporter.changeFileFormat(index);
    updateFileNameExtension();
}

void ResultsExportPanel::updateFileNameExtension()
{
    const QString extension = QString::fromStdString(ResultsExporter::fileExtension(exporter.currentFormat));
    setNameFilter(formats->currentText() + " (*." + extension + ")");
    setDefaultSuffix(extension);
    // The field is found by the object name Qt's dialog gives it; an empty name is left empty, not
    // turned into a bare extension.
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"); name && !name->text().isEmpty())
        name->setText(QString::fromStdString(exporter.nameWithExtension(name->text().toStdString())));
}

std::optional<std::string> ResultsExportPanel::run()
{
    // Cancelling returns before the exporter is told anything.
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return std::nullopt;
    const std::string path = selectedFiles().front().toStdString();
    exporter.savePanelChose(path, defaults);
    return path;
}

} // namespace tarnivo
