#pragma once

#include "core/DefaultsStore.h"
#include "results/ResultsExporter.h"

#include <QFileDialog>

#include <memory>
#include <optional>
#include <string>

class QComboBox;

namespace tarnivo {

// The save panel of an export: our own file dialog with the exporter's "Format:" pop-up under it. It
// opens on the name and format the exporter proposes; choosing another format changes the name's
// extension; OK stores the name and format. Main thread.
class ResultsExportPanel final : public QFileDialog {
  public:
    ResultsExportPanel(ResultsExporter& exporter, DefaultsStore& defaults, QWidget* parent = nullptr);

    QComboBox& formatButton() const { return *formats; }
    // Runs the panel modally: the chosen path, none when cancelled.
    std::optional<std::string> run();

  private:
    void changeFileFormat(int index);
    void updateFileNameExtension();

    ResultsExporter& exporter;
    DefaultsStore& defaults;
    QComboBox* formats = nullptr;
};

} // namespace tarnivo
