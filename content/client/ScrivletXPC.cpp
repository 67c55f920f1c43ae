/*
 * Runs text extraction in separate service processes and gives its callers synchronous answers.
 * The public methods build a request, and Pool::call takes a slot, makes sure a process runs
 * behind it, exchanges one request for one reply over a socket and gives the slot back. Progress
 * and cancels travel beside the socket, through `comms`, and are matched to a slot by a hash of
 * the file's path. A call blocks its thread, while progress from a process reaches handlers on the
 * main queue. Small plain text skips the processes and is read here. The destructor closes the
 * pool and so waits for calls in flight.
 */
#include "content/client/ScrivletXPC.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "content/ScrivletImporters.h"
#include "content/ScrivletProcess.h"
#include "content/WordsInFileProtocol.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "platform/bookmarks/Bookmark.h"
#include "platform/fs/FileBytes.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/FrameSocket.h"
#include "platform/ipc/NotifyDispatcher.h"

namespace tarnivo {

using Method = WordsInFileProtocol::Method;

namespace {

// The code is an errno number under this class's own domain, which keeps a failure of the service
// apart from one of a system call, reported with Error::posix.
Error clientError(int code, std::string message)
{
    return Error{ScrivletXPC::errorDomain, code, std::move(message)};
}

Error cancelledError()
{
    return clientError(ECANCELED, "The text extraction was cancelled");
}

// How often a waiting call looks at its caller's stop and its process's silence.
constexpr auto waitSlice = std::chrono::milliseconds(20);

} // namespace

// The processes and the calls on them. Each slot is one process; a call holds its slot from
// take() to give(), and only the holder touches the slot's connection. The rest of a slot is
// under `lock`, read by the progress dispatcher and the idle timer.
class ScrivletXPC::Pool {
  public:
    // `self` can only be set once the shared pointer exists, so not in the constructor. It is weak
    // so that a pending idle timer does not keep the pool alive.
    static std::shared_ptr<Pool> make(Options options, ScrivletCommunications& comms)
    {
        auto pool = std::make_shared<Pool>(std::move(options), comms);
        pool->self = pool;
        return pool;
    }
    // The parameter has been moved from by the time `slots` is sized, hence `this->options`; this
    // relies on `options` being declared before `slots`. A pool size of 0 still gives one slot, as
    // take() would otherwise wait forever.
    Pool(Options options, ScrivletCommunications& comms)
        : options(std::move(options)), comms(comms), slots(std::max<std::size_t>(1, this->options.poolSize))
    {
    }

    // Makes one call on a free process, spawning one when none runs; `file` is the file the
    // service reads for it, whose progress goes to `progress`.
    Result<std::string> call(Method method, const std::string& payload, const std::optional<std::filesystem::path>& file,
                             ProgressHandler progress, const ShouldStop& shouldStop);
    void startup();
    // Waits until no call holds a process, then quits every process; the pool takes no calls after.
    void close();
    std::vector<pid_t> pids() const;
    // Calls holding a slot plus calls in line: with two slots and five calls this is 2 + 3 = 5. A
    // process being quit by the idle timer counts too, as idleTick holds its slot meanwhile.
    std::size_t calls() const
    {
        std::lock_guard guard(lock);
        return callCount + waiting.size();
    }
    static void idleTick(const std::weak_ptr<Pool>& weak);

  private:
    struct Connection {
        Connection(ChildProcess child, int socket) : child(std::move(child)), socket(socket) {}
        ChildProcess child;
        FrameSocket socket;
        // Used up by each request, the quit included, so that a reply can be matched to its
        // request. A new process starts again at 1.
        std::uint32_t nextCallId = 1;
    };
    struct Slot {
        std::unique_ptr<Connection> connection; // the holder's
        bool taken = false;
        // Mirrors the connection's process under `lock`, so that take(), pids() and the idle timer
        // can tell whether a process runs without touching the connection.
        std::optional<pid_t> pid;
        std::optional<Clock::Uptime> lastUsed; // absent: a call in flight
        Clock::Uptime lastSign{};               // the last reply or progress of the call in flight
        // Set for the length of a call on a file. forwardProgress finds the slot by it, and a
        // cancel names it.
        std::optional<std::filesystem::path> file;
        ProgressHandler progress;
        // Absent when a call begins, so that its first progress is passed on at once.
        std::optional<Clock::Uptime> lastProgressDate;
    };
    // Waits its turn (first come, first served) and a free slot, a slot with a process first; none
    // when the caller stopped first.
    Slot* take(const ShouldStop& shouldStop = {});
    void give(Slot& slot);
    std::optional<Error> setup(Slot& slot);
    void teardown(Slot& slot);
    void fail(Slot& slot, const Error& error);
    Result<std::string> exchange(Slot& slot, Method method, const std::string& payload, const ShouldStop& shouldStop);
    void recycleIfOverMemoryCeiling(Slot& slot);
    void startIdleTimer(); // under `lock`
    void forwardProgress();
    std::filesystem::path programPath() const;
    template <typename Work> auto locked(Work work)
    {
        std::lock_guard guard(lock);
        return work();
    }

    std::weak_ptr<Pool> self; // what the idle timer holds
    const Options options;
    ScrivletCommunications& comms;
    mutable std::mutex lock;
    std::condition_variable changed;
    // Never resized after construction: take() and idleTick hand out pointers into it that are
    // used without the lock.
    std::vector<Slot> slots;
    std::size_t callCount = 0; // calls holding a slot
    std::uint64_t nextTicket = 0;
    std::deque<std::uint64_t> waiting; // the tickets of the calls waiting for a slot, in arrival order
    bool closed = false;
    bool timerRunning = false;
    std::unique_ptr<NotifyDispatcher> progressDispatcher; // from the first process on
};

// hardware_concurrency may return 0 when the count is unknown, which becomes 1; 16 threads give 8.
std::size_t ScrivletXPC::defaultPoolSize()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Without a program in the options the service is looked for beside the running executable, or in
// the current directory if that can't be found out.
std::filesystem::path ScrivletXPC::Pool::programPath() const
{
    if (!options.program.empty())
        return options.program;
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(".") : self.parent_path()) / "scrivlet";
}

// Each caller draws a ticket and only the one at the front of the line may choose a slot, which
// keeps the order of arrival whichever thread wakes first. Without a `shouldStop` the result is
// never null.
ScrivletXPC::Pool::Slot* ScrivletXPC::Pool::take(const ShouldStop& shouldStop)
{
    std::unique_lock guard(lock);
    const std::uint64_t ticket = nextTicket++;
    waiting.push_back(ticket);
    Slot* chosen = nullptr;
    for (;;) {
        if (waiting.front() == ticket) {
            // The first free slot is kept unless a later one has a process and it has none. With
            // slot 0 free but empty and slots 1 and 2 free with processes, slot 1 is chosen, which
            // saves a spawn.
            for (auto& slot : slots)
                if (!slot.taken && (!chosen || (slot.pid && !chosen->pid)))
                    chosen = &slot;
            if (chosen)
                break;
        }
        // A caller that stops while it waits leaves the line without a process.
        if (shouldStop) {
            // Nothing signals `changed` when a caller wants to stop, so the wait is cut into
            // slices. `shouldStop` runs here with the lock held and must not call back into the
            // pool.
            changed.wait_for(guard, waitSlice);
            if (shouldStop())
                break;
        } else {
            changed.wait(guard);
        }
    }
    // A caller that stopped may stand anywhere in the line, so its ticket is searched for, not
    // popped from the front.
    waiting.erase(std::find(waiting.begin(), waiting.end(), ticket));
    if (chosen) {
        chosen->taken = true;
        ++callCount;
    }
    // The next ticket is now at the front and another slot may already be free, so the waiters
    // have to look again.
    changed.notify_all();
    return chosen;
}

void ScrivletXPC::Pool::give(Slot& slot)
{
    {
        std::lock_guard guard(lock);
        slot.taken = false;
        --callCount;
    }
    // All waiters are woken because only the front ticket can use the slot; waking just one could
    // pick another and leave the slot idle.
    changed.notify_all();
}

// Called by the slot's holder. Leaves the slot with a live connection, the present one if it is
// still good, or returns the error with no connection in place.
std::optional<Error> ScrivletXPC::Pool::setup(Slot& slot)
{
    if (slot.connection) {
        // While idle a service never writes: anything readable is its end of file (it exited or
        // crashed between calls). Drop it without an error; this call makes a new one.
        pollfd p{slot.connection->socket.descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return std::nullopt;
        LogFunc("");
        teardown(slot);
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return Error::posix(errno, "socketpair");
    // The child finds these descriptors numbered from 3 in list order: the socket is 3 and the
    // channel's follow from 4, so two channel descriptors are passed as "4,5". The list and the
    // arguments must be kept in step.
    std::vector<int> inherited{pair[1]};
    std::string notifyDescriptors;
    if (comms.channel()) {
        const auto channelDescriptors = comms.channel()->descriptors();
        for (std::size_t i = 0; i < channelDescriptors.size(); ++i) {
            inherited.push_back(channelDescriptors[i]);
            notifyDescriptors += (i ? "," : "") + std::to_string(4 + i);
        }
    }
    std::vector<std::string> arguments{"--socket", "3"};
    if (!notifyDescriptors.empty())
        arguments.insert(arguments.end(), {"--notify", notifyDescriptors});
    if (options.addressSpaceAllowance > 0)
        arguments.insert(arguments.end(), {"--address-space-allowance", std::to_string(options.addressSpaceAllowance)});
    // The parent's copy of the child's end is closed right after the spawn, whether it worked or
    // not. If it stayed open, the service's exit would not show up as end of file on our end.
    auto child = ChildProcess::spawn(programPath(), arguments, inherited);
    ::close(pair[1]);
    if (!child) {
        ::close(pair[0]);
        return child.error();
    }
    slot.connection = std::make_unique<Connection>(std::move(child).value(), pair[0]);
    std::lock_guard guard(lock);
    slot.pid = slot.connection->child.pid();
    // Set already here so that a process started by startup(), which does not go through call(),
    // ages toward the idle limit as well.
    slot.lastUsed = options.clock->uptime();
    if (!timerRunning)
        startIdleTimer();
    // Without a channel (its memfd could not be made) calls still work, without progress.
    if (comms.channel() && !progressDispatcher) {
        progressDispatcher = std::make_unique<NotifyDispatcher>(comms.channel());
        progressDispatcher->registerForKey(ScrivletCommunications::ProgressName,
                                           [this](const std::string&) { forwardProgress(); });
    }
    return std::nullopt;
}

// Runs when the dispatcher reports a new progress word. The handler is copied under the lock but
// posted after it is released, so it never runs with the pool locked.
void ScrivletXPC::Pool::forwardProgress()
{
    const auto word = comms.getProgress();
    const auto now = options.clock->uptime();
    ProgressHandler handler;
    {
        std::lock_guard guard(lock);
        const auto slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) {
            return s.file && ScrivletCommunications::isHash(s.file, word.filePathHash);
        });
        if (slot == slots.end())
            return;
        // Noted before the rate limit below, so that progress that is not passed on still counts
        // as a sign of life for exchange().
        slot->lastSign = now;
        // At most one progress in 200 ms is passed on: of words at 0, 100, 200 and 201 ms, those
        // at 0 and 201 are.
        if (slot->lastProgressDate && now - *slot->lastProgressDate <= std::chrono::milliseconds(200))
            return;
        slot->lastProgressDate = now;
        handler = slot->progress;
    }
    if (handler)
        MainQueue::post([handler, percentage = word.percentage] { handler(percentage); });
}

// Only for the slot's holder, and without `lock`, since waiting for the process may take up to
// 2000 ms and takes the lock itself at the end. Does nothing on a slot without a connection, so
// calling it after fail() is harmless.
void ScrivletXPC::Pool::teardown(Slot& slot)
{
    if (!slot.connection)
        return;
    auto& connection = *slot.connection;
    connection.socket.send({connection.nextCallId++, std::uint32_t(Method::quit), {}});
    connection.socket.shutdown();
    connection.child.finish(std::chrono::milliseconds(2000));
    slot.connection.reset();
    locked([&] { slot.pid.reset(); });
}

// Kills first, so that the teardown does not spend its waiting time on a process that hangs.
void ScrivletXPC::Pool::fail(Slot& slot, const Error& error)
{
    LogFunc(error.message);
    if (slot.connection)
        slot.connection->child.kill();
    teardown(slot);
}

// Sends one request and waits for its reply, watching the caller's stop and the process's silence
// meanwhile. Whenever the process can't be relied on to answer the next request, fail() ends it,
// and the next setup() spawns another.
Result<std::string> ScrivletXPC::Pool::exchange(Slot& slot, Method method, const std::string& payload,
                                                const ShouldStop& shouldStop)
{
    if (!slot.connection)
        return clientError(ENOTCONN, "The text-extraction service is not running");
    auto& connection = *slot.connection;
    const std::uint32_t callId = connection.nextCallId++;
    // Silence is counted from the start of this call; the sign left by an earlier call could be
    // old enough to end this one at once.
    locked([&] { slot.lastSign = options.clock->uptime(); });
    if (connection.socket.send({callId, std::uint32_t(method), payload}) != FrameSocket::Status::ok) {
        auto error = clientError(EPIPE, "The connection to the text-extraction service was lost");
        fail(slot, error);
        return error;
    }
    std::optional<Clock::Uptime> cancelledAt;
    FrameSocket::Frame reply;
    const auto status = connection.socket.receive(
        reply,
        [&] {
            const auto now = options.clock->uptime();
            if (!cancelledAt && shouldStop && shouldStop()) {
                cancelledAt = now;
                // Only this thread writes the slot's file.
                comms.setCancel(ScrivletCommunications::PackedCancel::Message::cancelFile, slot.file);
            }
            // Once a cancel is sent, only the grace period counts and the silence limit no longer
            // applies. Returning true ends the receive with gaveUp.
            if (cancelledAt)
                return now - *cancelledAt > options.cancelGrace;
            return now - locked([&] { return slot.lastSign; }) > options.silentCallLimit;
        },
        waitSlice);
    // The frame must carry this call's id and method; a well-formed frame for anything else does
    // not count as the answer.
    const bool answered =
        status == FrameSocket::Status::ok && reply.callId == callId && reply.method == std::uint32_t(method);
    if (cancelledAt) {
        // A process that did not stop in time is ended: the next call gets a fresh one.
        if (!answered)
            fail(slot, cancelledError());
        // A reply that came within the grace period is dropped, but its process is kept: having
        // answered, it is ready for the next request.
        return cancelledError();
    }
    if (answered)
        return std::move(reply.payload);
    Error error = clientError(ECONNRESET, "The text-extraction service ended during the call");
    // Silence and a wrong reply are told by the status alone. For a connection that ended, the
    // exit status is fetched as well, since a process that ran out of memory says so only there.
    if (status == FrameSocket::Status::gaveUp) {
        error = clientError(ETIMEDOUT, "The text-extraction service gave no sign of life in time");
    } else if (status == FrameSocket::Status::ok) {
        error = clientError(EPROTO, "The text-extraction service answered another call");
    } else if (const auto ended = connection.child.finish(std::chrono::milliseconds(2000));
               ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == ScrivletProcess::outOfMemoryStatus) {
        error = clientError(ENOMEM, "The document needs more memory than the text-extraction service may use");
    }
    fail(slot, error);
    return error;
}

// Asks the process for its footprint after a successful call and quits it when that is over the
// ceiling, so the next call on the slot starts a fresh one. If asking fails, exchange() has
// already torn the slot down and the footprint counts as 0.
void ScrivletXPC::Pool::recycleIfOverMemoryCeiling(Slot& slot)
{
    if (!slot.connection)
        return;
    auto reply = exchange(slot, Method::currentMemoryFootprint, {}, {});
    const std::uint64_t footprint = reply ? WordsInFileProtocol::decodeFootprint(*reply).value_or(0) : 0;
    if (isOverMemoryCeiling(footprint, options.memoryCeiling))
        teardown(slot);
}

// Posts a single tick; idleTick posts the next one. `timerRunning` keeps setup() from starting a
// second chain.
void ScrivletXPC::Pool::startIdleTimer()
{
    timerRunning = true;
    MainQueue::postAfter(idleTimerInterval, [weak = self] { idleTick(weak); });
}

void ScrivletXPC::Pool::idleTick(const std::weak_ptr<Pool>& weak)
{
    const auto pool = weak.lock();
    if (!pool)
        return;
    // Takes the processes idle for longer than the interval less a second, without waiting for
    // any call, and quits them.
    std::vector<Slot*> idle;
    {
        std::lock_guard guard(pool->lock);
        if (pool->closed) {
            pool->timerRunning = false;
            return;
        }
        const auto now = pool->options.clock->uptime();
        // An idle process may outlive one interval: if it was last used 2 seconds after a tick, it
        // has been idle for the interval less 2 at the next, which is too short, and is quit at
        // the one after. Marking the slot taken here keeps calls off it and makes close() wait for
        // it.
        for (auto& slot : pool->slots)
            if (!slot.taken && slot.pid && slot.lastUsed &&
                now - *slot.lastUsed > secondsToDuration(idleTimerInterval - 1)) {
                slot.taken = true;
                ++pool->callCount;
                idle.push_back(&slot);
            }
    }
    // Done without the lock because each teardown may wait for its process; calls on other slots
    // go on meanwhile.
    for (Slot* slot : idle) {
        pool->teardown(*slot);
        pool->give(*slot);
    }
    std::lock_guard guard(pool->lock);
    // With no process left the chain of ticks ends, and the next spawn in setup() starts it again.
    const bool anyRunning = std::any_of(pool->slots.begin(), pool->slots.end(), [](const Slot& s) { return s.pid; });
    if (anyRunning && !pool->closed)
        pool->startIdleTimer();
    else
        pool->timerRunning = false;
}

// Whichever way it ends, a slot that was taken must be given back, or the line behind it and
// close() would wait forever.
Result<std::string> ScrivletXPC::Pool::call(Method method, const std::string& payload,
                                            const std::optional<std::filesystem::path>& file, ProgressHandler progress,
                                            const ShouldStop& shouldStop)
{
    // Checked before joining the line, so that a call already stopped neither waits nor spawns a
    // process.
    if (shouldStop && shouldStop())
        return cancelledError();
    Slot* taken = take(shouldStop);
    if (!taken)
        return cancelledError();
    Slot& slot = *taken;
    if (auto error = setup(slot)) {
        give(slot);
        return *error;
    }
    locked([&] {
        // Set only after setup() succeeded and before the request is sent, so that the first
        // progress word already finds its slot.
        slot.lastUsed.reset();
        slot.file = file;
        slot.progress = std::move(progress);
        slot.lastProgressDate.reset();
    });
    auto reply = exchange(slot, method, payload, shouldStop);
    if (reply) {
        locked([&] { slot.lastUsed = options.clock->uptime(); });
        recycleIfOverMemoryCeiling(slot);
    }
    // A cancel of this file has done its work once the call is over.
    if (file) {
        // The cancel word is shared by all slots, so it is cleared only if it still names this
        // file; a cancel set since for another file stays.
        const auto cancel = comms.didCancel();
        if (cancel.message == std::uint8_t(ScrivletCommunications::PackedCancel::Message::cancelFile) &&
            ScrivletCommunications::isHash(file, cancel.filePathHash))
            comms.setCancel(ScrivletCommunications::PackedCancel::Message::none, std::nullopt);
    }
    // From here on forwardProgress no longer matches this slot, so the handler isn't picked up for
    // a call that is over.
    locked([&] {
        slot.file.reset();
        slot.progress = nullptr;
    });
    give(slot);
    return reply;
}

// Spawns a process ahead of the first call. Errors are not reported: a later call sets its slot up
// again and returns its own.
void ScrivletXPC::Pool::startup()
{
    // Without a `shouldStop` take() returns only with a slot, so the pointer can be dereferenced.
    Slot& slot = *take();
    if (!setup(slot))
        exchange(slot, Method::start, {}, {});
    give(slot);
}

void ScrivletXPC::Pool::close()
{
    {
        std::unique_lock guard(lock);
        // Slots held by idleTick are waited for as well, so no other thread is using a connection
        // when the teardowns begin.
        changed.wait(guard, [&] {
            return std::none_of(slots.begin(), slots.end(), [](const Slot& s) { return s.taken; });
        });
        closed = true;
        // Left taken for good, so that neither take() nor the idle timer can pick a slot again.
        for (auto& slot : slots)
            slot.taken = true;
    }
    for (auto& slot : slots)
        teardown(slot);
    // The dispatcher's callback holds a plain `this`, so it has to be gone before the pool is. The
    // lock is not held here, which lets a forwardProgress still running finish.
    if (progressDispatcher)
        progressDispatcher->unregister(ScrivletCommunications::ProgressName);
    progressDispatcher.reset();
}

std::vector<pid_t> ScrivletXPC::Pool::pids() const
{
    std::lock_guard guard(lock);
    std::vector<pid_t> running;
    for (const auto& slot : slots)
        if (slot.pid)
            running.push_back(*slot.pid);
    return running;
}

ScrivletXPC::ScrivletXPC() : ScrivletXPC(Options{}) {}

ScrivletXPC::ScrivletXPC(Options options)
    : clock(options.clock), activities(options.activities), pool(Pool::make(options, *options.comms))
{
}

// Blocks until the calls in flight are over and the processes have been quit.
ScrivletXPC::~ScrivletXPC()
{
    pool->close();
}

std::vector<pid_t> ScrivletXPC::servicePids() const
{
    return pool->pids();
}

// The first running process in slot order, which need not be the one started first.
std::optional<pid_t> ScrivletXPC::servicePid() const
{
    const auto running = pool->pids();
    return running.empty() ? std::nullopt : std::optional<pid_t>(running.front());
}

std::size_t ScrivletXPC::callsInQueue() const
{
    return pool->calls();
}

// The item is created on the calling thread, but its updates are posted to the main queue. The
// returned handler updates the item and then passes the value to the caller's own handler, if
// there is one.
std::pair<std::shared_ptr<ActivityItem>, ScrivletXPC::ProgressHandler>
ScrivletXPC::beginActivity(const std::filesystem::path& file, std::string title, std::string verb,
                           std::string activeVerb, ProgressHandler forwardingTo)
{
    auto item = ActivityItem::create(std::nullopt, std::move(title), std::move(verb), std::move(activeVerb),
                                     ActivityItem::Image::document, false, {}, activities);
    MainQueue::post([item, file] {
        item->setCurrentItemTarget(file);
        item->setCurrentItemPercentage(0.0f);
        item->save();
    });
    // Progress reaches this handler on the main queue (see Pool::forwardProgress).
    ProgressHandler progress = [item, forwardingTo = std::move(forwardingTo)](float p) {
        item->setCurrentItemPercentage(p);
        item->save();
        if (forwardingTo)
            forwardingTo(p);
    };
    return {item, progress};
}

void ScrivletXPC::endActivity(const std::shared_ptr<ActivityItem>& item)
{
    MainQueue::post([item] { item->remove(); });
}

void ScrivletXPC::startup()
{
    pool->startup();
}

// Answers in one of three ways: from the file's own bytes for small plain text, with an empty
// answer for a kind of file that gives no text, or through a process.
ScrivletXPC::TextAnswer ScrivletXPC::scrivlet(const std::filesystem::path& file, bool importRawTextAllowed,
                                              std::int64_t maxLength, bool useOCR, ProgressHandler progressHandler,
                                              TextHandler handler, const std::optional<std::string>& fileType,
                                              ShouldStop shouldStop, Listed listed)
{
    std::optional<std::string> type = fileType;
    if (!type)
        if (auto read = Scrivlet::typeIdentifier(file))
            type = *read;
    // Plain text of at most inProcessLimit bytes is read here, in one read that also tells the size.
    std::optional<Result<std::string>> small;
    // Only EFBIG, a file over the limit, goes on to a process. Any other read error becomes the
    // answer, since `small` then holds it.
    if (type && Scrivlet::conformsToPlainText(*type))
        if (auto bytes = readFileText(file, inProcessLimit, listed); bytes || bytes.error().code != EFBIG)
            small = std::move(bytes);
    if (small) {
        // This path runs wholly on the calling thread, so both handlers are called directly and
        // not through the main queue.
        if (progressHandler)
            progressHandler(0);
        TextAnswer answer;
        auto& bytes = *small;
        if (!bytes) {
            answer.error = bytes.error();
        } else if (isUTF8(*bytes)) {
            // The bytes read become the page's text: no copy of them is made.
            std::vector<ScrivletResult::Page> pages(1);
            pages[0].text = std::move(bytes).value();
            if (maxLength != Scrivlet::noLimit)
                ScrivletImporters::keepCharacters(pages[0].text, maxLength);
            answer.result = ScrivletResult{std::move(pages), std::nullopt};
        }
        if (handler)
            handler(answer);
        return answer;
    }
    // Neither a result nor an error says that there is nothing to extract. A file whose type could
    // not be read ends here too, unless raw text is allowed.
    if (!importRawTextAllowed && !(type && Scrivlet::canScrivletFrom(file, *type, useOCR)))
        return {};
    LogFunc("Start: " + file.filename().string());
    auto [item, progress] = beginActivity(file, "Importing Text...", "Imported", "Importing", std::move(progressHandler));
    TextAnswer answer;
    WordsInFileProtocol::Request request{file, Bookmark::bookmarkData(file), importRawTextAllowed, maxLength, useOCR};
    auto reply = pool->call(Method::scrivlet, WordsInFileProtocol::encode(request), file, progress, shouldStop);
    // The handler is told of a reply, readable or not; when the call itself failed, the error is
    // only in the returned answer.
    if (reply) {
        answer.result = ScrivletResult::fromJSON(*reply);
        if (!answer.result)
            answer.error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
        if (handler)
            handler(answer);
    } else {
        answer.error = reply.error();
    }
    endActivity(item);
    LogFunc("End: " + file.filename().string());
    return answer;
}

// An answer with neither words nor an error means that the file is of a kind no text is taken
// from; no process is used for it.
ScrivletXPC::WordsAnswer ScrivletXPC::wordsInFile(const std::filesystem::path& file, bool useOCR,
                                                  ProgressHandler progressHandler, ShouldStop shouldStop)
{
    if (!Scrivlet::canScrivletFrom(file, useOCR))
        return {};
    auto [item, progress] = beginActivity(file, "Reading Text", "Read", "Reading", std::move(progressHandler));
    WordsAnswer answer;
    LogFunc("Start " + file.string());
    WordsInFileProtocol::Request request{file, Bookmark::bookmarkData(file), false, Scrivlet::noLimit, useOCR};
    auto reply = pool->call(Method::wordsInFile, WordsInFileProtocol::encode(request), file, progress, shouldStop);
    if (reply) {
        LogFunc("Response");
        answer.words = WordsInFileProtocol::decodeWordCounts(*reply);
        if (!answer.words)
            answer.error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
    } else {
        answer.error = reply.error();
    }
    LogFunc("End: " + file.string());
    endActivity(item);
    return answer;
}

// Blocks like the other calls, but cannot be cancelled and shows no activity item. `result` is
// called exactly once, on the calling thread, whether the copy worked or not.
void ScrivletXPC::copyContentsToClipboardImporter(const std::filesystem::path& url, bool useOCR,
                                                  ProgressHandler progress,
                                                  std::function<void(const CopyContentsImportsResult&)> result)
{
    // A bookmark is required here, whereas the other requests pass on whatever bookmarkData
    // returned.
    auto bookmark = Bookmark::bookmarkData(url);
    if (!bookmark)
        return result(CopyContentsImportsResult{Error::posix(ENOENT, "bookmark " + url.string()), std::nullopt,
                                                std::nullopt});
    WordsInFileProtocol::Request request{url, bookmark, false, Scrivlet::noLimit, useOCR};
    auto reply = pool->call(Method::copyContentsToClipboardImporter, WordsInFileProtocol::encode(request), url,
                            std::move(progress), {});
    std::optional<CopyContentsImportsResult> answer;
    std::optional<Error> error;
    if (!reply)
        error = reply.error();
    else if (!(answer = CopyContentsImportsResult::decode(*reply)))
        error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
    // An error from the service itself arrives inside the decoded answer; `error` is used only
    // when there is no such answer.
    result(answer.value_or(CopyContentsImportsResult{error, std::nullopt, std::nullopt}));
}

} // namespace tarnivo
