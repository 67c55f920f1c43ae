#include "content/client/ScrivletXPC.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "content/FileBytes.h"
#include "content/ScrivletImporters.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/bookmarks/Bookmark.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/FrameSocket.h"
#include "platform/ipc/NotifyDispatcher.h"

namespace tarnivo {

using Method = WordsInFileProtocol::Method;

struct ScrivletXPC::Connection {
    Connection(ChildProcess child, int socket) : child(std::move(child)), socket(socket) {}
    ChildProcess child;
    FrameSocket socket;
    std::uint32_t nextCallId = 1;
    std::unique_ptr<NotifyDispatcher> progressDispatcher;
    std::shared_ptr<std::atomic<bool>> quitTimer; // false stops the idle timer of this connection
};

namespace {

Error clientError(int code, std::string message)
{
    return Error{ScrivletXPC::errorDomain, code, std::move(message)};
}

Error cancelledByFailure()
{
    return clientError(ECANCELED, "The text-extraction service failed before this call ran");
}

} // namespace

ScrivletXPC& ScrivletXPC::shared()
{
    static ScrivletXPC client;
    return client;
}

ScrivletXPC::ScrivletXPC() : ScrivletXPC(Options{}) {}

ScrivletXPC::ScrivletXPC(Options options)
    : options(std::move(options)), comms(this->options.comms ? *this->options.comms : ScrivletCommunications::shared()),
      queue("ScrivletXPC"), lastUsedTime(std::optional<Clock::Uptime>(this->options.clock->uptime())),
      lastSign(this->options.clock->uptime())
{
}

ScrivletXPC::~ScrivletXPC()
{
    runOnQueue([this] { teardownServiceState(); });
}

std::filesystem::path ScrivletXPC::programPath() const
{
    if (!options.program.empty())
        return options.program;
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(".") : self.parent_path()) / "scrivlet";
}

bool ScrivletXPC::runOnQueue(std::function<void()> work)
{
    auto ran = std::make_shared<bool>(false);
    queue.addOperation([ran, work = std::move(work)] {
        *ran = true;
        work();
    });
    queue.waitUntilAllOperationsAreFinished();
    return *ran;
}

std::optional<Error> ScrivletXPC::setup()
{
    if (connection) {
        // While idle the service never writes: anything readable is its end of file (it exited or
        // crashed between calls). Drop it without an error; this call makes a new one.
        pollfd p{connection->socket.descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return std::nullopt;
        LogFunc("");
        teardownServiceState();
        comms.sendExitProgress();
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return Error::posix(errno, "socketpair");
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
    auto child = ChildProcess::spawn(programPath(), arguments, inherited);
    ::close(pair[1]);
    if (!child) {
        ::close(pair[0]);
        return child.error();
    }
    connection = std::make_unique<Connection>(std::move(child).value(), pair[0]);
    servicePid_.access([&](auto& pid) { pid = connection->child.pid(); });

    connection->quitTimer = std::make_shared<std::atomic<bool>>(true);
    startIdleTimer(connection->quitTimer);

    // Without a channel (its memfd could not be made) calls still work, without progress.
    if (!comms.channel())
        return std::nullopt;
    connection->progressDispatcher = std::make_unique<NotifyDispatcher>(comms.channel());
    connection->progressDispatcher->registerForKey(ScrivletCommunications::ExitProgressName, [this](const std::string&) {
        currentProgress.access([](auto& handler) { handler = nullptr; });
    });
    connection->progressDispatcher->registerForKey(ScrivletCommunications::ProgressName, [this](const std::string&) {
        auto file = currentFile.value();
        auto progress = comms.getProgress(file);
        if (!progress)
            return;
        const auto now = options.clock->uptime();
        lastSign.access([&](auto& sign) { sign = now; });
        const bool due = lastProgressDate.access([&](auto& last) {
            if (last && now - *last <= std::chrono::milliseconds(200))
                return false;
            last = now;
            return true;
        });
        if (!due)
            return;
        if (auto handler = currentProgress.value())
            MainQueue::post([handler, percentage = progress->percentage] { handler(percentage); });
    });
    return std::nullopt;
}

void ScrivletXPC::teardownServiceState()
{
    if (!connection)
        return;
    connection->socket.send({connection->nextCallId++, std::uint32_t(Method::quit), {}});
    connection->socket.shutdown();
    connection->child.finish(std::chrono::milliseconds(2000));
    connection->quitTimer->store(false);
    if (connection->progressDispatcher)
        for (const char* key : {ScrivletCommunications::ExitProgressName, ScrivletCommunications::ProgressName})
            connection->progressDispatcher->unregister(key);
    connection.reset();
    servicePid_.access([](auto& pid) { pid.reset(); });
}

void ScrivletXPC::fail(Error error)
{
    LogFunc(error.message);
    if (connection) {
        connection->child.kill();
        teardownServiceState();
    }
    comms.sendExitProgress();
    queue.cancelAllOperations();
}

Result<std::string> ScrivletXPC::exchange(Method method, const std::string& payload)
{
    if (!connection)
        return clientError(ENOTCONN, "The text-extraction service is not running");
    const std::uint32_t callId = connection->nextCallId++;
    lastSign.access([&](auto& sign) { sign = options.clock->uptime(); });
    if (connection->socket.send({callId, std::uint32_t(method), payload}) != FrameSocket::Status::ok) {
        auto error = clientError(EPIPE, "The connection to the text-extraction service was lost");
        fail(error);
        return error;
    }
    FrameSocket::Frame reply;
    const auto status = connection->socket.receive(reply, [&] {
        return options.clock->uptime() - lastSign.value() > options.silentCallLimit;
    });
    if (status == FrameSocket::Status::ok && reply.callId == callId && reply.method == std::uint32_t(method))
        return std::move(reply.payload);
    Error error = status == FrameSocket::Status::gaveUp
                      ? clientError(ETIMEDOUT, "The text-extraction service gave no sign of life in time")
                  : status == FrameSocket::Status::ok
                      ? clientError(EPROTO, "The text-extraction service answered another call")
                      : clientError(ECONNRESET, "The text-extraction service ended during the call");
    fail(error);
    return error;
}

void ScrivletXPC::recycleIfOverMemoryCeiling()
{
    if (!connection)
        return;
    auto reply = exchange(Method::currentMemoryFootprint, {});
    const std::uint64_t footprint = reply ? WordsInFileProtocol::decodeFootprint(*reply).value_or(0) : 0;
    if (isOverMemoryCeiling(footprint, options.memoryCeiling))
        teardownServiceState();
}

void ScrivletXPC::startIdleTimer(const std::shared_ptr<std::atomic<bool>>& alive)
{
    std::weak_ptr<std::atomic<bool>> weak = alive;
    MainQueue::postAfter(idleTimerInterval, [this, weak] {
        if (auto alive = weak.lock(); alive && *alive)
            idleTick(alive);
    });
}

void ScrivletXPC::idleTick(const std::shared_ptr<std::atomic<bool>>& alive)
{
    const auto lastUsed = lastUsedTime.value();
    if (lastUsed && options.clock->uptime() - *lastUsed > secondsToDuration(idleTimerInterval - 1))
        shutdown();
    if (*alive)
        startIdleTimer(alive);
}

void ScrivletXPC::shutdown()
{
    runOnQueue([this] { teardownServiceState(); });
}

void ScrivletXPC::progressThread(ProgressHandler handler, std::optional<std::filesystem::path> file)
{
    currentProgress.access([&](auto& h) { h = std::move(handler); });
    currentFile.access([&](auto& f) { f = std::move(file); });
}

std::pair<std::shared_ptr<ActivityItem>, ScrivletXPC::ProgressHandler>
ScrivletXPC::beginActivity(const std::filesystem::path& file, std::string title, std::string verb,
                           std::string activeVerb, ProgressHandler forwardingTo)
{
    auto item = ActivityItem::create(std::nullopt, std::move(title), std::move(verb), std::move(activeVerb),
                                     ActivityItem::Image::document, false, {}, options.activities);
    MainQueue::post([item, file] {
        item->setCurrentItemTarget(file);
        item->setCurrentItemPercentage(0.0f);
        item->save();
    });
    // Progress reaches this handler on the main queue (see setup()).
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
    runOnQueue([this] {
        if (setup())
            return;
        exchange(Method::start, {});
    });
}

ScrivletXPC::TextAnswer ScrivletXPC::scrivlet(const std::filesystem::path& file, bool importRawTextAllowed,
                                              std::int64_t maxLength, bool useOCR, ProgressHandler progressHandler,
                                              TextHandler handler, const std::optional<std::string>& fileType)
{
    std::optional<std::string> type = fileType;
    if (!type)
        if (auto read = Scrivlet::typeIdentifier(file))
            type = *read;
    // Plain text of at most inProcessLimit bytes is read here, in one read that also tells the size.
    std::optional<Result<std::vector<std::uint8_t>>> small;
    if (type && Scrivlet::conformsToPlainText(*type))
        if (auto bytes = readFileBytes(file, inProcessLimit); bytes || bytes.error().code != EFBIG)
            small = std::move(bytes);
    if (small) {
        if (progressHandler)
            progressHandler(0);
        TextAnswer answer;
        auto& bytes = *small;
        if (!bytes)
            answer.error = bytes.error();
        else if (auto text = ScrivletImporters::decodeText(
                     std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                     ScrivletImporters::Decoding::utf8Only)) {
            // Moved in, not copied from an initializer list.
            std::vector<ScrivletResult::Page> pages(1);
            pages[0].text = std::move(*text);
            answer.result = ScrivletResult{std::move(pages), std::nullopt};
        }
        if (handler)
            handler(answer);
        return answer;
    }
    if (!importRawTextAllowed && !(type && importer.canScrivletFrom(file, *type, useOCR)))
        return {};
    LogFunc("Start: " + file.filename().string());
    // Plain variables, not a structured binding: lambdas below capture them.
    auto activity = beginActivity(file, "Importing Text...", "Imported", "Importing", std::move(progressHandler));
    const auto item = activity.first;
    const auto progress = activity.second;
    TextAnswer answer;
    const bool ran = runOnQueue([&] {
        if ((answer.error = setup()))
            return;
        lastUsedTime.access([](auto& t) { t.reset(); });
        progressThread(progress, file);
        WordsInFileProtocol::Request request{file, Bookmark::bookmarkData(file), importRawTextAllowed, maxLength, useOCR};
        auto reply = exchange(Method::scrivlet, WordsInFileProtocol::encode(request));
        if (reply) {
            answer.result = ScrivletResult::fromJSON(*reply);
            if (!answer.result)
                answer.error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
            lastUsedTime.access([&](auto& t) { t = options.clock->uptime(); });
            recycleIfOverMemoryCeiling();
            if (handler)
                handler(answer);
        } else {
            answer.error = reply.error();
        }
        progressThread(nullptr, std::nullopt);
    });
    if (!ran)
        answer.error = cancelledByFailure();
    endActivity(item);
    LogFunc("End: " + file.filename().string());
    return answer;
}

ScrivletXPC::WordsAnswer ScrivletXPC::wordsInFile(const std::filesystem::path& file, bool useOCR,
                                                  ProgressHandler progressHandler)
{
    if (!importer.canScrivletFrom(file, useOCR))
        return {};
    auto activity = beginActivity(file, "Reading Text", "Read", "Reading", std::move(progressHandler));
    const auto item = activity.first;
    const auto progress = activity.second;
    WordsAnswer answer;
    const bool ran = runOnQueue([&] {
        if ((answer.error = setup()))
            return;
        lastUsedTime.access([](auto& t) { t.reset(); });
        progressThread(progress, file);
        LogFunc("Start " + file.string());
        WordsInFileProtocol::Request request{file, Bookmark::bookmarkData(file), false, Scrivlet::noLimit, useOCR};
        auto reply = exchange(Method::wordsInFile, WordsInFileProtocol::encode(request));
        if (reply) {
            LogFunc("Response");
            answer.words = WordsInFileProtocol::decodeWordCounts(*reply);
            if (!answer.words)
                answer.error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
            lastUsedTime.access([&](auto& t) { t = options.clock->uptime(); });
            recycleIfOverMemoryCeiling();
        } else {
            answer.error = reply.error();
        }
        LogFunc("End: " + file.string());
        progressThread(nullptr, std::nullopt);
    });
    if (!ran)
        answer.error = cancelledByFailure();
    endActivity(item);
    return answer;
}

void ScrivletXPC::copyContentsToClipboardImporter(const std::filesystem::path& url, bool useOCR,
                                                  ProgressHandler progress,
                                                  std::function<void(const CopyContentsImportsResult&)> result)
{
    std::optional<CopyContentsImportsResult> answer;
    std::optional<Error> error;
    const bool ran = runOnQueue([&] {
        if ((error = setup()))
            return;
        lastUsedTime.access([](auto& t) { t.reset(); });
        progressThread(progress, url);
        auto bookmark = Bookmark::bookmarkData(url);
        if (!bookmark) {
            error = Error::posix(ENOENT, "bookmark " + url.string());
        } else {
            WordsInFileProtocol::Request request{url, bookmark, false, Scrivlet::noLimit, useOCR};
            auto reply = exchange(Method::copyContentsToClipboardImporter, WordsInFileProtocol::encode(request));
            if (reply) {
                lastUsedTime.access([&](auto& t) { t = options.clock->uptime(); });
                recycleIfOverMemoryCeiling();
                answer = CopyContentsImportsResult::decode(*reply);
                if (!answer)
                    error = clientError(EBADMSG, "The text-extraction service's reply could not be read");
            } else {
                error = reply.error();
            }
        }
        progressThread(nullptr, std::nullopt);
    });
    if (!ran)
        error = cancelledByFailure();
    result(answer.value_or(CopyContentsImportsResult{error, std::nullopt, std::nullopt}));
}

} // namespace tarnivo
