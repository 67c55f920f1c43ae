/*
 * Delays blocks by posting operations to the main queue, and keeps the latest debounced operation
 * of a key in one locked table. Both cancelPreviousThenPerform overloads lead to perform; the
 * keyed one cancels, schedules and records in a single table access, and the operation removes its
 * own entry after its block.
 */
#include "core/GCDAdditions.h"

#include <string_view>
#include <unordered_map>

#include "core/Clock.h"
#include "core/Locked.h"
#include "core/MainQueue.h"

namespace tarnivo {

namespace {

using Table = std::unordered_map<std::string, std::shared_ptr<Operation>>;

Locked<Table>& keysAndOperations()
{
    static Locked<Table> table;
    return table;
}

} // namespace

std::shared_ptr<Operation> GCDAdditions::perform(double afterDelay, std::optional<std::string> key,
                                                 std::function<void()> block)
{
    const auto delay = secondsToDuration(afterDelay);
    // The block may have armed its key again; only this operation's own entry goes.
    auto self = std::make_shared<std::weak_ptr<Operation>>();
    // The operation owns this closure, so self refers to it weakly; a shared pointer here would
    // form a cycle that never frees.
    auto operation = std::make_shared<Operation>([key = std::move(key), block = std::move(block), self] {
        block();
        if (key)
            keysAndOperations().access([&](Table& table) {
                // If the key is armed again while the first block runs, the table already holds
                // the second operation, so the first finds a mismatch and leaves that entry.
                if (auto it = table.find(*key); it != table.end() && it->second == self->lock())
                    table.erase(it);
            });
    });
    *self = operation;
    // Cancelled while waiting: never started. Started: Operation::start() checks again.
    MainQueue::postAfter(delay, [operation] {
        if (!operation->isCancelled())
            operation->start();
    });
    return operation;
}

std::shared_ptr<Operation> GCDAdditions::performBlockAfterTinyDelay(std::function<void()> block)
{
    return perform(0.01, std::nullopt, std::move(block));
}

std::shared_ptr<Operation> GCDAdditions::cancelPreviousThenPerform(const std::string& key, double afterDelay,
                                                                   std::function<void()> block)
{
    return keysAndOperations().access([&](Table& table) {
        if (auto it = table.find(key); it != table.end()) {
            const auto& previous = it->second;
            if (!previous->isFinished() && !previous->isExecuting())
                previous->cancel();
        }
        // perform itself doesn't take the table lock, which is not re-entrant. Should the
        // operation run before its entry is stored, its clean-up waits for this access to end and
        // then finds the entry.
        auto operation = perform(afterDelay, key, std::move(block));
        operation->setName(key);
        table[key] = operation;
        return operation;
    });
}

std::shared_ptr<Operation> GCDAdditions::cancelPreviousThenPerform(double afterDelay,
                                                                   std::function<void()> block,
                                                                   SourceLocation where)
{
    std::string_view file = where.file_name();
    if (auto slash = file.rfind('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    return cancelPreviousThenPerform(std::string(file) + ":" + std::to_string(where.line()), afterDelay,
                                     std::move(block));
}

} // namespace tarnivo
