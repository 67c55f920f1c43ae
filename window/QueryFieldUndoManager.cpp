/*
 * Keeps undo and redo as two stacks of actions and files each newly registered action according to
 * what is running at that moment.
 */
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
    run(undoStack, Running::undo);
}

void QueryFieldUndoManager::redo()
{
    run(redoStack, Running::redo);
}

void QueryFieldUndoManager::run(std::vector<Action>& stack, Running as)
{
    if (stack.empty() || running != Running::nothing)
        return;
    Action action = std::move(stack.back());
    stack.pop_back();
    // Set before the action runs, because registerUndo reads it to choose the stack on which the
    // opposite step is pushed.
    running = as;
    action();
    running = Running::nothing;
}

} // namespace tarnivo
