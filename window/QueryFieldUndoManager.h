#pragma once

#include <functional>
#include <vector>

namespace tarnivo {

// The query field's own undo history. An action registered while an undo runs becomes its redo, one
// registered while a redo runs its undo again; any other registration starts a new branch, so the redo
// steps go. Main thread only.
class QueryFieldUndoManager {
  public:
    using Action = std::function<void()>;

    void registerUndo(Action action);
    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    void undo();
    void redo();

  private:
    enum class Running { nothing, undo, redo };
    void run(std::vector<Action>& stack, Running as);

    std::vector<Action> undoStack;
    std::vector<Action> redoStack;
    Running running = Running::nothing;
};

} // namespace tarnivo
