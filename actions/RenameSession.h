#pragma once

#include "core/Error.h"
#include "results/UINode.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class UINodeModel;

// The rename dialog without its widgets: asks for one row's new name at a time, in the caller's order.
// A rename never replaces an existing item and never leaves the row's folder; its row is swapped in the
// results for one of the new file, in the same place. A failure ends the session. Main thread.
class RenameSession {
  public:
    RenameSession(std::vector<UINode::Ptr> rows, std::shared_ptr<UINodeModel> model);

    bool finished() const { return index >= rows.size(); }
    // The current row's file name (empty once finished).
    std::string currentName() const;
    // How many bytes from the start of the current name the field selects: a file's name without its
    // extension, as the file managers select it, else the whole name (a folder, ".profile", "notes").
    std::size_t editedPrefixLength() const;
    // "Rename \"name\"".
    std::string windowTitle() const;
    // "2 of 5" with several rows, empty for one.
    std::string counter() const;
    // "Cancel" for one row, "Stop" for several.
    std::string cancelTitle() const { return rows.size() < 2 ? "Cancel" : "Stop"; }
    static bool canConfirm(const std::string& newName) { return !newName.empty(); }

    // Renames the current row's file and goes on to the next row; on a failure the session ends with
    // the error, the row and the rest unchanged.
    std::optional<Error> rename(const std::string& newName);
    // The rest of the rows keep their names.
    void stop() { index = rows.size(); }

  private:
    std::vector<UINode::Ptr> rows;
    std::shared_ptr<UINodeModel> model;
    std::size_t index = 0;
};

} // namespace tarnivo
