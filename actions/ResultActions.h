#pragma once

#include "core/DefaultsStore.h"
#include "core/Error.h"
#include "results/Deletor.h"
#include "results/UINode.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class UINodeModel;

// What a user can do with a query window's result rows: the selection commands menu (the results'
// context menu and the window's Item menu) as data, the validation that enables and retitles its items,
// and the actions that are more than a call of the rows' own (trash, ignore, favourites). No Qt: the
// menus are a thin layer over it. Main thread.
class ResultActions {
  public:
    enum class Action {
        open, openInWindow, viewContents, openWith, showInFileManager, openContainingFolder, getInfo,
        showAdvancedInfo, rename, preview, copyItem, copySubmenu, copyName, copyPath, copyContents,
        copyContentsUsingOCR, moveToTrash, deleteImmediately, addToFavorites, ignoreFolder, ignoreExtension, sharing,
    };
    // Tags: how validation tells items apart.
    static constexpr int tagAlwaysInSelectionMenu = 1002;
    static constexpr int tagNeedsTargets = 1000;
    static constexpr int tagOpenInWindow = 1001;
    static constexpr int tagNeedsTargetsInSelectionMenu = 11002;
    static constexpr int tagCopyItems = 11003;
    static constexpr int tagNeedsDisplayedRows = 11004;
    static constexpr int tagViewContents = 11006;
    static constexpr int tagFileInfo = 4000;
    static constexpr int tagStopSearch = 500;

    struct MenuItem {
        std::optional<Action> action; // none: a separator
        std::string title;            // "“”" marks where validation puts a name
        std::string shortcut;         // portable key text ("Ctrl+O"), empty for none
        int tag = 0;
        bool inCopySubmenu = false;
    };
    // The selection commands menu, top to bottom; the Copy submenu's items follow its entry.
    static const std::vector<MenuItem>& selectionCommandsMenu();

    struct ItemState {
        bool enabled = false;
        std::string title;
        // False for an item that cannot apply to the rows at all (Add to Favorites for a file).
        bool shown = true;
        bool operator==(const ItemState&) const = default;
    };
    // What the program gives every window's commands.
    struct Services {
        // Opens a folder in a file browser window; null: nothing opens.
        std::function<void(const std::string& folder)> openInWindow;
        // What Delete Immediately asks and shows; its confirmation absent, nothing is deleted.
        Deletor::Environment deletion;
        // The rename dialog over the rows and the model showing them; null: nothing opens.
        std::function<void(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model)> rename;
        // The file's text (recognised in images too with `useOCR`) onto the clipboard; null: nothing.
        std::function<void(const std::string& file, bool useOCR)> copyContents;
    };
    struct Environment {
        // The rows acted on (Part of the window: a clicked row outside the selection, else the selection).
        std::function<std::vector<UINode::Ptr>()> targets;
        std::function<std::size_t()> displayedRowCount;
        std::function<bool()> searchInProgress;
        std::shared_ptr<UINodeModel> model;
        DefaultsStore* defaults = nullptr; // the standard store when null
        // The window searches again (after an ignore).
        std::function<void()> searchAgain;
        // The unexpected-error alert, on the main thread.
        std::function<void(const Error&)> showError;
        // Moves one item to the trash; the desktop's trash when null.
        std::function<std::optional<Error>(const std::string& path)> trash;
        // Rows were opened: the window closes if the user prefers.
        std::function<void()> closeWindowAfterOpening;
        Services services;
    };

    explicit ResultActions(Environment environment);
    ~ResultActions();

    // Whether the item is enabled and its title. `title` is what the item shows now: a title with a
    // name is rebuilt from the table's, one that validation does not rewrite comes back as given.
    // `inSelectionCommandsMenu`: the item is in the selection commands menu (not the main menu).
    ItemState validate(const MenuItem& item, const std::string& title, bool inSelectionCommandsMenu) const;

    // Each row's file to the trash in the background, one by one; every row whose file is gone
    // afterwards leaves the results, and the first failure is shown once all were tried. Rows of found
    // items and archive members are not files of their own and are left out.
    void moveToTrash();
    // Each target's path, or extension, on the ignore list (once), then the window searches again.
    void ignoreFolder();
    void ignoreExtension();
    // Every target's path added to the favourite folders.
    void addToFavorites();
    // Open in Window: each folder among the targets in a file browser window of its own, recorded as a
    // recent item.
    void openInWindow();
    // Files the user opened: they become recent items, then the window closes if the user prefers.
    void opened(const std::vector<std::string>& paths);
    // Delete Immediately: the targets' files, after the confirmation, gone for good.
    void deleteImmediately();
    // Rename...: the dialog over every target.
    void rename();
    // Copy Contents: the first target's text.
    void copyContents(bool useOCR);

    // Waits for the trash runs started so far (tests and the debug script).
    void waitForTrash();

    // At most `limit` characters: the first and last (limit - 3) / 2 around "..." when longer.
    static std::string shortened(const std::string& text, std::size_t limit);
    // Every "“”" of the title filled with “text”.
    static std::string fillPlaceholder(const std::string& title, const std::string& text);

  private:
    DefaultsStore& defaults() const;
    std::vector<UINode::Ptr> targets() const { return environment.targets ? environment.targets() : std::vector<UINode::Ptr>{}; }

    Environment environment;
    struct TrashQueue;
    std::unique_ptr<TrashQueue> trashQueue;
};

} // namespace tarnivo
