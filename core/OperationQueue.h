#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Operation.h"
#include "core/SourceLocation.h"

namespace tarnivo {

// A queue of operations run on its own threads, at most `maxConcurrent` at once, in the order in
// which they were added. Threads are made when work arrives and no idle worker can take it, and end
// after about a second without work; each carries the queue's name (cut to 15 bytes). The destructor
// waits for every added operation, except when one of the queue's own operations destroys it: then the
// rest run after that operation returns.
class OperationQueue {
  public:
    // Named after the creating place unless a name is given (see queueName()).
    explicit OperationQueue(int maxConcurrent, std::string named = {},
                            SourceLocation where = SourceLocation::current());
    OperationQueue(int maxConcurrent, std::string_view named, std::string_view filePath, unsigned line);
    virtual ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const { return queueName_; }
    int maxConcurrentOperationCount() const;

    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(std::function<void()> block);
    // Cancels every operation not yet started; they leave the queue without running.
    void cancelAllOperations();
    // Blocks until every operation added so far has finished. Never call it from the queue itself.
    void waitUntilAllOperationsAreFinished();
    std::size_t operationCount() const;

    // The naming rule: a non-empty name is kept unchanged (even " "); otherwise the source file's
    // name without its extension, " #", and the line: "UINodeModel #48".
    static std::string queueName(std::string_view named, std::string_view filePath, unsigned line);

    struct State; // shared with the worker threads

  private:
    std::shared_ptr<State> state;
    std::string queueName_;
};

// Runs `work(worker, index)` for the indices 0 to count - 1, each once, on the calling thread (worker
// 0) and on `helpers` operations of `queue` (workers 1 to helpers), each taking the next index until
// none is left or its work answers false; returns when every worker has ended.
void forEachIndexTogether(OperationQueue& queue, std::size_t helpers, std::size_t count,
                          const std::function<bool(std::size_t worker, std::size_t index)>& work);

} // namespace tarnivo
