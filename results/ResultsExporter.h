#pragma once

#include "core/DefaultsStore.h"
#include "core/Error.h"
#include "results/UINode.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class DAZDateFormatter;

// Saves rows as a text file, CSV or tab-separated: one header line, then one line per row, UTF-8
// without a byte-order mark, every line ended by a line feed. Remembers the last file name and
// format the save panel took. The panel itself is the UI's; this is everything it decides.
class ResultsExporter : public std::enable_shared_from_this<ResultsExporter> {
  public:
    enum class Format { text, csv };
    static constexpr Format formats[] = {Format::text, Format::csv}; // the pop-up's items in order

    static constexpr const char* fileNameKey = "ResultsExporter:FileName";
    static constexpr const char* lastFormatKey = "ResultsExporter:LastFormat";
    static constexpr const char* defaultFileName = "Results.csv";

    static std::string rawValue(Format format);
    static std::optional<Format> format(const std::string& rawValue);
    static std::string fileExtension(Format format);
    static std::string popUpTitle(Format format);
    static std::string separator(Format format);

    using SavePanel = std::function<std::optional<std::string>()>; // the chosen path, none when cancelled
    using Completion = std::function<void(const std::optional<Error>&)>;

    // Main thread. The output is `testingURL` when given, else the panel's choice; a cancelled panel
    // completes at once with no error. Otherwise a main-queue task writes the rows in `format`, else in
    // the format current when it runs, and completes with what the write gave.
    void exportResultsAction(std::vector<UINode::Ptr> results, std::optional<std::string> testingURL,
                             const SavePanel& showSavePanel, Completion completion,
                             std::optional<Format> format = std::nullopt);

    // The panel's start: the name it proposes, and the stored format taken as the current one.
    std::string savePanelWillOpen(const DefaultsStore& defaults = DefaultsStore::standard());
    // The panel ended with OK on `path`: its last component and the current format are stored.
    void savePanelChose(const std::string& path, DefaultsStore& defaults = DefaultsStore::standard());
    // The pop-up's choice by item index; another index is ignored.
    void changeFileFormat(int selectedIndex);
    // The name the panel shows for the current format: its extension replaced or added.
    std::string nameWithExtension(const std::string& name) const;

    Format currentFormat = Format::csv;

    // Writes the file, replacing one that is there unless the user may not write it (EACCES), and
    // removes what exports killed mid-write left beside it; absent on success.
    static std::optional<Error> exportResults(Format format, const std::vector<UINode::Ptr>& results,
                                              const std::string& output);

    // Lines as the file holds them, line feed included.
    static std::string headerLine(Format format);
    static std::string rowLine(Format format, const UINode& node, const DAZDateFormatter& dates);
    // A value of a CSV line: a formula's first character defused, quoted when it must be.
    static std::string csvField(std::string value);
};

} // namespace tarnivo
