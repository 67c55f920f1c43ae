#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/Preferences.h"
#include "core/Uuid.h"

namespace tarnivo {

// One step of a debug script ("TARNIVO_SCRIPT").
struct TNScriptCommand {
    struct rebuildCache {
        Uuid id;
        bool operator==(const rebuildCache&) const = default;
    };
    struct sleep {
        double seconds;
        bool operator==(const sleep&) const = default;
    };
    struct search {
        std::string text;
        bool operator==(const search&) const = default;
    };
    struct setLocation {
        std::string name;
        bool operator==(const setLocation&) const = default;
    };
    struct scrollResults {
        std::int64_t rows;
        bool operator==(const scrollResults&) const = default;
    };
    struct waitForSearchIdle {
        double timeout;
        bool operator==(const waitForSearchIdle&) const = default;
    };
    // One of the result columns' names: "image", "name", "size", "modDate", "created",
    // "lastAccessDate", "kind", "inside", "tags", "path", "rank".
    struct setSortColumn {
        std::string column;
        bool operator==(const setSortColumn&) const = default;
    };
    struct setViewStyle {
        Preferences::ResultsViewStyle style;
        bool operator==(const setViewStyle&) const = default;
    };
    struct stopSearch {
        bool operator==(const stopSearch&) const = default;
    };
    struct dumpVisibleRows {
        bool operator==(const dumpVisibleRows&) const = default;
    };
    // The window's rows on show, written to that file as the export writes them.
    struct exportResults {
        std::string path;
        std::string format; // "text" or "csv"; empty: the window's current format
        bool operator==(const exportResults&) const = default;
    };
    // The folder row of that name is listed in the window (as Alt-Right does).
    struct browseRow {
        std::string name;
        bool operator==(const browseRow&) const = default;
    };
    // The folder row of that name opens in a file browser window.
    struct openRowInWindow {
        std::string name;
        bool operator==(const openRowInWindow&) const = default;
    };
    // The path bar's folder of that name is clicked.
    struct clickPathBar {
        std::string name;
        bool operator==(const clickPathBar&) const = default;
    };
    // Waits until a row of that name is listed, a minute at most.
    struct waitForRow {
        std::string name;
        bool operator==(const waitForRow&) const = default;
    };

    using Step = std::variant<rebuildCache, sleep, search, setLocation, scrollResults, waitForSearchIdle,
                              setSortColumn, setViewStyle, stopSearch, dumpVisibleRows, exportResults, browseRow,
                              openRowInWindow, clickPathBar, waitForRow>;
    Step step;

    // The step's name in log entries ("search", "waitForSearchIdle", ...).
    std::string name() const;
    // Whether the step acts on a query window (all but rebuildCache and sleep).
    bool needsWindow() const;
    // The entry a step logs before it acts, "TARNIVO_SCRIPT: sleep 0.25"; absent for the steps
    // whose entries depend on what they find (rebuildCache, dumpVisibleRows).
    std::optional<std::string> logText() const;
    // The entry of a rebuildCache step once the cache was looked up: with its display name, or
    // "— no cache with that id" when none has the identifier (printed in upper case).
    static std::string rebuildCacheText(const Uuid& id, const std::optional<std::string>& displayName);
    // "TARNIVO_SCRIPT: <name> — no query window available".
    std::string noWindowText() const;

    bool operator==(const TNScriptCommand&) const = default;
};

// The row a scroll by `rows` from `firstVisibleRow` lands on, within 0...rowCount - 1 (the sum
// saturates instead of overflowing); absent when there are no rows.
std::optional<std::int64_t> scrollTargetRow(std::int64_t firstVisibleRow, std::int64_t rows,
                                            std::int64_t rowCount);

// A number of seconds the way script entries print it: "1.0", "0.25", "60.0".
std::string scriptDecimal(double value);

} // namespace tarnivo
