#pragma once

#include "query/SearchArgumentsCatalog.h"
#include "results/UINode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// Where the results list stands: the first row on screen and the selected rows, by path.
struct ListAnchor {
    std::optional<std::string> firstVisibleURL;
    std::vector<std::string> selectedURLs;
    bool operator==(const ListAnchor&) const = default;
};

// What a window's hub asks of its widgets: the results list, the icon grid and the window itself. Main
// thread.
class QueryWindowContentViews {
  public:
    virtual ~QueryWindowContentViews() = default;
    // The list's rows a command acts on: a clicked row outside the selection alone, else the selection.
    virtual std::vector<UINode::Ptr> listRelevantItems() const = 0;
    // The grid's selected rows (the selected top-level rows of the list's selection), in row order.
    virtual std::vector<UINode::Ptr> gridSelectedItems() const = 0;
    // The list takes the keyboard focus and selects its first row when none is; nothing without rows.
    virtual void focusResultsList() = 0;
    // The grid takes the keyboard focus and selects its first item when none is.
    virtual void focusResultsGrid() = 0;
    virtual void scheduleVisibleItemsCheck() = 0;
    virtual void recheckVisibleItemsAfterSearch() = 0;
    // The rank column shows while the query searches file contents.
    virtual void showRankColumn(bool contentSearch) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    // How many icons the results area shows at once.
    virtual std::int64_t visibleIconCount() const = 0;
    // Opens the row's file with its default application (a found mail message opens nothing); whether
    // it did.
    virtual bool open(const UINode::Ptr& node) = 0;
    virtual bool isShiftHeld() const = 0;
    // Closes the window as its close button does.
    virtual void closeWindow() = 0;
    // The list's position now, and the one its next listing takes (none: the top, nothing selected).
    virtual ListAnchor captureListAnchor() const { return {}; }
    virtual void setPendingListAnchor(std::optional<ListAnchor> anchor) { (void)anchor; }
    // The path bar shows where the item lies (`inWindowResize`: the window's frame changed), or
    // nothing for none.
    virtual void showInPathBar(const std::optional<std::string>& itemPath, bool inWindowResize)
    {
        (void)itemPath;
        (void)inWindowResize;
    }
    // Opens a file with its default application, a folder in the desktop's file manager.
    virtual void openPath(const std::string& path) { (void)path; }
    // The browse placard shows the hub's placard model, or hides.
    virtual void showBrowsePlacard(bool shown) { (void)shown; }
    // A configuration row of the Add Criteria menu: the Text Search panel, the image categories window or
    // the command reference.
    virtual void openSearchArgumentsConfig(ConfigAction action) { (void)action; }
    // The Text Preview window, while it is open, shows the row with the query's content words found.
    virtual void showInTextPreview(const UINode::Ptr& row, const std::vector<std::string>& words)
    {
        (void)row;
        (void)words;
    }
};

} // namespace tarnivo
