#include "core/OperationQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <pthread.h>

#include "core/SourceFile.h"

namespace tarnivo {

struct OperationQueue::State {
    std::mutex mutex;
    std::condition_variable idle;        // the queue ran dry
    std::condition_variable workArrived; // for workers waiting out their idle time
    std::deque<std::shared_ptr<Operation>> waiting;
    int running = 0;     // operations being run
    int threads = 0;     // worker threads alive
    int starting = 0;    // of them, made and not yet at work
    bool closed = false; // the queue object is gone: idle workers end at once
    std::string threadName;
    int width = 1; // operations run at once
};

namespace {

// How long a worker waits for more work before it ends.
constexpr auto workerIdleTime = std::chrono::seconds(1);

// The queue whose operation this thread is running, if any.
thread_local const OperationQueue::State* runningQueue = nullptr;

void work(std::shared_ptr<OperationQueue::State> s);

// Under the lock: whether the waiting operations need one more worker than there are, counted as starting.
bool claimWorker(OperationQueue::State& s)
{
    const int free = s.threads - s.running;
    if (free >= static_cast<int>(s.waiting.size()) || s.threads >= s.width)
        return false;
    ++s.threads;
    ++s.starting;
    return true;
}

// Outside the lock: making a thread takes long, and the workers need the lock meanwhile.
void startWorker(const std::shared_ptr<OperationQueue::State>& s)
{
    try {
        std::thread(work, s).detach();
    } catch (...) {
        std::lock_guard guard(s->mutex);
        --s->threads;
        --s->starting;
        throw;
    }
}

// A worker holds the state by shared_ptr, so nothing it touches goes away before it ends. A burst of
// operations gets its threads one from the other: a worker that starts while more wait than there
// are workers makes the next one, so the thread that added them makes one thread, not one each.
void work(std::shared_ptr<OperationQueue::State> s)
{
    pthread_setname_np(pthread_self(), s->threadName.c_str());
    std::unique_lock guard(s->mutex);
    --s->starting;
    bool first = true;
    for (;;) {
        while (!s->waiting.empty()) {
            auto operation = std::move(s->waiting.front());
            s->waiting.pop_front();
            ++s->running;
            const bool another = std::exchange(first, false) && claimWorker(*s);
            guard.unlock();
            if (another) {
                try {
                    startWorker(s);
                } catch (...) {
                    // The workers there are take the rest.
                }
            }
            runningQueue = s.get();
            operation->start();
            operation.reset();
            runningQueue = nullptr;
            guard.lock();
            --s->running;
            if (s->waiting.empty() && s->running == 0)
                s->idle.notify_all();
        }
        if (!s->workArrived.wait_for(guard, workerIdleTime, [&] { return !s->waiting.empty() || s->closed; }) ||
            s->waiting.empty())
            break;
    }
    --s->threads;
}

} // namespace

std::string OperationQueue::queueName(std::string_view named, std::string_view filePath, unsigned line)
{
    if (!named.empty())
        return std::string(named);
    return sourceFileBaseName(filePath) + " #" + std::to_string(line);
}

OperationQueue::OperationQueue(int maxConcurrent, std::string named, SourceLocation where)
    : OperationQueue(maxConcurrent, std::string_view(named), where.file_name(), where.line())
{
}

OperationQueue::OperationQueue(int maxConcurrent, std::string_view named, std::string_view filePath,
                               unsigned line)
    : state(std::make_shared<State>()), queueName_(queueName(named, filePath, line))
{
    if (maxConcurrent < 1)
        throw std::invalid_argument("OperationQueue width must be at least 1");
    state->threadName = queueName_.substr(0, 15);
    state->width = maxConcurrent;
}

OperationQueue::~OperationQueue()
{
    std::unique_lock guard(state->mutex);
    state->closed = true;
    state->workArrived.notify_all();
    // Released by one of its own operations: the rest can only run once that one returns, so there is
    // nothing to wait for here.
    if (runningQueue == state.get())
        return;
    state->idle.wait(guard, [&] { return state->waiting.empty() && state->running == 0; });
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard guard(state->mutex);
        state->waiting.push_back(std::move(operation));
        // Workers not running an operation take the waiting ones; a new thread only for what they
        // cannot, and none while one is starting: that one makes the next.
        const int free = state->threads - state->running;
        if (free >= static_cast<int>(state->waiting.size())) {
            state->workArrived.notify_one();
            return;
        }
        if (state->starting > 0 || !claimWorker(*state))
            return;
    }
    startWorker(state);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return state->width;
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> block)
{
    auto operation = std::make_shared<Operation>(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard guard(state->mutex);
    for (auto& operation : state->waiting)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock guard(state->mutex);
    state->idle.wait(guard, [&] { return state->waiting.empty() && state->running == 0; });
}

std::size_t OperationQueue::operationCount() const
{
    std::lock_guard guard(state->mutex);
    return state->waiting.size() + state->running;
}

void forEachIndexTogether(OperationQueue& queue, std::size_t helpers, std::size_t count,
                          const std::function<bool(std::size_t worker, std::size_t index)>& work)
{
    std::atomic<std::size_t> next{0};
    auto take = [&](std::size_t worker) {
        for (std::size_t i; (i = next.fetch_add(1)) < count;)
            if (!work(worker, i))
                return;
    };
    std::latch helped(static_cast<std::ptrdiff_t>(helpers));
    for (std::size_t h = 1; h <= helpers; ++h)
        queue.addOperation([&, h] {
            take(h);
            helped.count_down();
        });
    take(0);
    helped.wait();
}

} // namespace tarnivo
