#include "window/QueryFieldUndoManager.h"

#include <utility>

namespace tarnivo {

void QueryFieldUndoManager::registerUndo(Action action)
{
    switch (running) {
    case Running::undo:
        redoStack.push_back(std::move(action));
        break;
    case Running::redo:
        undoStack.push_back(std::move(action));
        break;
    case Running::nothing:
        undoStack.push_back(std::move(action));
        redoStack.clear();
        break;
    }
}

void QueryFieldUndoManager::undo()
{
    if (undoStack.empty() || running != Running::nothing)
        return;
    Action action = std::move(undoStack.back());
    undoStack.pop_back();
    running = Running::undo;
    action();
    running = Running::nothing;
}

void QueryFieldUndoManager::redo()
{
    if (redoStack.empty() || running != Running::nothing)
        return;
    Action action = std::move(redoStack.back());
    redoStack.pop_back();
    running = Running::redo;
    action();
    running = Running::nothing;
}

} // namespace tarnivo
