/*
 * Answers HTTP requests over TCP, one request per connection. A new connection gets a record in
 * activeConnections, its bytes are gathered on the connection's strand until they form a whole
 * request, and answer then picks a handler or the delegate, whose response goes out as one reply
 * or as a streamed file. Whether the record is still listed tells a late read or time-out if the
 * connection is still waiting. Requests also update the statistics, whose timer and sleep
 * assertion are handled on the main queue. Handlers and the delegate are kept without a lock, so
 * set them before start.
 */
#include "network/media/HTTPServer.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "network/media/MainQueueTimer.h"
#include "platform/net/TcpListener.h"
#include "platform/power/SleepInhibitor.h"

namespace tarnivo {

// The comparison is exact and case-sensitive, so "get" yields none, which answer treats like
// unknown.
std::optional<HTTPMethod> httpMethodFromText(std::string_view text)
{
    if (text == "GET")
        return HTTPMethod::get;
    if (text == "POST")
        return HTTPMethod::post;
    if (text == "soapAction")
        return HTTPMethod::soapAction;
    if (text == "unknown")
        return HTTPMethod::unknown;
    return std::nullopt;
}

// One connection that has sent bytes and is not answered yet, or is still streaming.
struct HTTPServer::IncomingConnection {
    explicit IncomingConnection(std::shared_ptr<TcpConnection> connection) : connection(std::move(connection))
    {
    }
    bool owns(const std::shared_ptr<TcpConnection>& other) const { return connection == other; }
    bool denyService() const { return data.size() > MAX_CONTENT_SIZE; }
    KXProcessResult processIncomingData(std::string_view bytes)
    {
        data += bytes;
        // Tested before parsing, so a request that is too long is refused even if these bytes
        // complete it. Exactly MAX_CONTENT_SIZE bytes still pass.
        if (denyService())
            return KXProcessResult::abort();
        // Parses everything received so far from the start, as a request may be split at any byte.
        // Verdicts other than valid are passed on as they stand.
        KXProcessResult result = QVHTTPMessage::parse(data);
        if (result.kind != KXProcessResult::Kind::valid)
            return result;
        const QVHTTPMessage& message = *result.message;
        const auto& body = message.bodyData();
        // With a Content-Length of 10 and 6 body bytes the answer is incomplete and reading goes
        // on; at 10 bytes the request is complete. The sign is tested before the cast, which would
        // turn -1 into a huge length.
        if (body && message.contentLength() >= 0 &&
            body->size() == static_cast<std::uint64_t>(message.contentLength()))
            return KXProcessResult::complete(std::move(*result.message));
        return KXProcessResult::incomplete();
    }

    const std::shared_ptr<TcpConnection> connection;
    std::string data;
    // Strand only; set before the first read.
    std::function<void()> cancelReadTimeout = [] {};
};

const std::string& HTTPServer::internalServerError()
{
    // Serialised once and reused. Should that fail, the text is empty and the connection closes
    // without a reply.
    static const std::string reply = QVHTTPMessage(500, {}, std::nullopt, "", "").data().value_or("");
    return reply;
}

std::shared_ptr<HTTPServer> HTTPServer::make()
{
    return make(Environment{});
}

std::shared_ptr<HTTPServer> HTTPServer::make(Environment environment)
{
    // The server must be owned by a shared_ptr, because its callbacks rely on shared_from_this and
    // weak_from_this, and the former throws without such an owner.
    return std::shared_ptr<HTTPServer>(new HTTPServer(std::move(environment)));
}

HTTPServer::HTTPServer(Environment environment)
    : environment(std::move(environment)), currentStatistics(HTTPServerStatusStatistics{{}, Clock::Date{}})
{
}

DefaultsStore& HTTPServer::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

void HTTPServer::addHandler(HTTPMethod method, std::string match, Handler handler)
{
    // A second handler for the same method and text replaces the first.
    handlers[HandlerSpecifier{method, std::move(match)}] = std::move(handler);
}

void HTTPServer::setDelegate(std::shared_ptr<HTTPServerDelegate> newDelegate)
{
    delegate = std::move(newDelegate);
}

std::optional<std::uint16_t> HTTPServer::loadPortFromPrefs(DefaultsStore& store)
{
    const std::int64_t saved = store.integer(lastPortKey);
    // The range is tested before the cast, which would wrap 65616 to port 80. A stored 0 counts as
    // no saved port.
    if (saved < 1 || saved > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(saved);
}

void HTTPServer::start()
{
    const auto saved = loadPortFromPrefs(defaults());
    // Set before listening begins, because the state handler reads it. A retry makes sense just
    // for a saved port, which another program may hold by now.
    retryIfListenFails = saved.has_value();
    start(saved);
}

void HTTPServer::start(std::optional<std::uint16_t> port)
{
    // Port 0 lets the system choose a free one.
    const auto made = TcpListener::make(environment.listenAddress, port.value_or(0));
    // A listener that is replaced stops: left running it would hold its port for the rest of the run.
    const auto replaced =
        listener.access([&](std::shared_ptr<TcpListener>& current) { return std::exchange(current, made); });
    if (replaced)
        replaced->cancel();
    // The slot then holds null and the former listener is stopped, so port and urlNumericHost
    // answer none.
    if (!made)
        return;
    // The server owns the listener and the listener owns these handlers, so strong pointers to
    // either would form a cycle and keep both alive.
    const std::weak_ptr<HTTPServer> weak = weak_from_this();
    const std::weak_ptr<TcpListener> weakListener = made;
    made->setNewConnectionHandler([weak](std::shared_ptr<TcpConnection> connection) {
        if (const auto self = weak.lock())
            self->incomingConnectionHandler(connection);
        else
            connection->cancel();
    });
    made->setStateUpdateHandler([weak, weakListener](TcpListener::State state) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (state == TcpListener::State::failed) {
            // The exchange allows one retry: the first failure clears the flag and starts on a
            // port of the system's choice, and a failure there ends the attempts.
            if (self->retryIfListenFails.exchange(false))
                self->start(std::nullopt);
        } else if (state == TcpListener::State::ready) {
            if (const auto ready = weakListener.lock())
                if (const auto bound = ready->port()) {
                    // The port really bound is saved, so the next start tries it first and the
                    // server's address tends to stay the same.
                    self->defaults().set(lastPortKey, static_cast<std::int64_t>(*bound));
                    self->advertise(ready, *bound);
                }
            if (self->delegate)
                self->delegate->started();
        }
    });
    made->start();
}

void HTTPServer::stop()
{
    // The listener slot is emptied before the advertisement is dropped. advertise works the other
    // way round, storing first and then checking the slot, so whichever runs last removes the
    // advertisement.
    const auto current =
        listener.access([](std::shared_ptr<TcpListener>& l) { return std::exchange(l, nullptr); });
    if (current)
        current->cancel();
    advertisement.access([](std::unique_ptr<ServiceAdvertisement>& a) { a.reset(); });
}

void HTTPServer::advertise(const std::shared_ptr<TcpListener>& ready, std::uint16_t port)
{
    if (!environment.advertiser)
        return;
    // Compares with the listener that became ready, so an advertisement for one since stopped or
    // replaced is not kept.
    const auto isCurrent = [&] {
        return listener.read([&](const std::shared_ptr<TcpListener>& current) { return current == ready; });
    };
    if (!isCurrent())
        return;
    auto made = environment.advertiser->advertise(
        environment.serviceName(), std::string(serviceType), port,
        [](Error error) { LogFunc("HTTP advertisement failed: " + error.message); });
    advertisement.access([&](std::unique_ptr<ServiceAdvertisement>& current) { current = std::move(made); });
    // A stop that came meanwhile may have missed it.
    if (!isCurrent())
        advertisement.access([&](std::unique_ptr<ServiceAdvertisement>& current) { current.reset(); });
}

std::optional<std::uint16_t> HTTPServer::port() const
{
    // Copies the pointer under the lock and asks for the port outside it; the copy keeps the
    // listener alive meanwhile.
    const auto current = listener.read([](const std::shared_ptr<TcpListener>& l) { return l; });
    return current ? current->port() : std::nullopt;
}

std::optional<std::string> HTTPServer::urlNumericHost() const
{
    const auto chosen = environment.localInterface ? environment.localInterface()
                                                   : NetworkingSupport::firstIP4InterfaceProbablyPhysical();
    if (!chosen || chosen->numericHostName.empty())
        return std::nullopt;
    const auto bound = port();
    if (!bound)
        return std::nullopt;
    return "http://" + chosen->numericHostName + ":" + std::to_string(*bound);
}

HTTPServerStatusStatistics HTTPServer::statistics() const
{
    return currentStatistics.value();
}

void HTTPServer::incomingConnectionHandler(const std::shared_ptr<TcpConnection>& connection)
{
    const auto record = std::make_shared<IncomingConnection>(connection);
    // Listed before the strand starts work, because the first read result is dropped if owns does
    // not find the connection.
    activeConnections.access([&](auto& records) { records.push_back(record); });
    // The time-out is set once per connection and not renewed by arriving bytes, so it limits the
    // whole request and not the gap between two reads.
    connection->execute([self = shared_from_this(), connection, record] {
        // A client that never completes its request is answered as one whose request was refused.
        record->cancelReadTimeout = connection->executeAfter(
            self->environment.readTimeout, [weak = std::weak_ptr(self), weakRecord = std::weak_ptr(record)] {
                const auto owner = weak.lock();
                const auto waiting = weakRecord.lock();
                // Once a reply has been sent the record is gone from the list, and a time-out that
                // fires late does nothing.
                if (owner && waiting && owner->owns(waiting->connection))
                    owner->sendReplyAndClose(waiting->connection, internalServerError());
            });
        self->readMoreData(connection);
    });
}

bool HTTPServer::owns(const std::shared_ptr<TcpConnection>& connection)
{
    return activeConnections.read([&](const auto& records) {
        return std::any_of(records.begin(), records.end(),
                           [&](const auto& r) { return r->owns(connection); });
    });
}

void HTTPServer::readMoreData(const std::shared_ptr<TcpConnection>& connection)
{
    const auto state = connection->state();
    if (state != TcpConnection::State::setup && state != TcpConnection::State::ready)
        return sendReplyAndClose(connection, internalServerError());
    // The pending read holds the server, which therefore lives at least until the read reports
    // back.
    connection->receive(MAX_CONTENT_SIZE, [self = shared_from_this(),
                                           connection](std::string bytes, bool, std::optional<Error> error) {
        // Answered meanwhile (the read time-out): nothing more is read.
        if (!self->owns(connection))
            return;
        if (error) {
            // The state test at the top of readMoreData decides what follows: a connection still
            // usable is read again, any other gets the error reply and is closed.
            self->failureDelegate(*error);
            return self->readMoreData(connection);
        }
        // The client ended its side before a whole request.
        if (bytes.empty())
            return self->sendReplyAndClose(connection, internalServerError());
        self->received(connection, std::move(bytes));
    });
}

void HTTPServer::received(const std::shared_ptr<TcpConnection>& connection, std::string bytes)
{
    const auto record = activeConnections.read([&](const auto& records) {
        for (const auto& existing : records)
            if (existing->owns(connection))
                return existing;
        return std::shared_ptr<IncomingConnection>();
    });
    // The record may have been removed since the read reported.
    if (!record)
        return;
    // Only this connection's strand touches its record's bytes.
    KXProcessResult verdict = record->processIncomingData(bytes);
    switch (verdict.kind) {
    case KXProcessResult::Kind::complete:
        // Must come before the answer: a streamed file keeps its record in the list, so a time-out
        // still running would send an error reply into the middle of the stream.
        record->cancelReadTimeout();
        return answer(*verdict.message, connection);
    case KXProcessResult::Kind::abort:
        return sendReplyAndClose(connection, internalServerError());
    case KXProcessResult::Kind::incomplete:
    // processIncomingData turns valid into complete or incomplete, so this case is listed just to
    // cover every kind.
    case KXProcessResult::Kind::valid:
        return readMoreData(connection);
    }
}

void HTTPServer::answer(const QVHTTPMessage& message, const std::shared_ptr<TcpConnection>& connection)
{
    updateStatistics({HTTPServerStatusStatistics::EventStatusType::Kind::browsing});
    // Stays like this for unknown methods, which can have a handler of their own under the empty
    // text.
    HandlerSpecifier key{HTTPMethod::unknown, ""};
    switch (httpMethodFromText(message.method()).value_or(HTTPMethod::unknown)) {
    case HTTPMethod::get:
        key = {HTTPMethod::get, message.url()};
        break;
    // The SOAPACTION header goes first, but only if a handler is registered for exactly that text.
    // A POST to /control with action A uses the handler for A if there is one, otherwise the POST
    // handler for /control.
    case HTTPMethod::post: {
        const std::string action = message["SOAPACTION"];
        const HandlerSpecifier soap{HTTPMethod::soapAction, action};
        key = !action.empty() && handlers.contains(soap) ? soap
                                                         : HandlerSpecifier{HTTPMethod::post, message.url()};
        break;
    }
    // Looked up by the header alone, with no fallback to the URL.
    case HTTPMethod::soapAction:
        key = {HTTPMethod::soapAction, message["SOAPACTION"]};
        break;
    case HTTPMethod::unknown:
        break;
    }
    HTTPResponse response;
    // A registered handler wins; the delegate is asked when none matches.
    if (const auto found = handlers.find(key); found != handlers.end())
        response = found->second(message);
    else if (delegate)
        response = delegate->request(message);
    switch (response.kind) {
    case HTTPResponse::Kind::file:
        return startStreaming(message, response.file, connection);
    case HTTPResponse::Kind::data:
        return sendReplyAndClose(connection, std::move(response.data));
    // Nothing to send: the connection ends without a reply rather than staying open.
    case HTTPResponse::Kind::empty:
        return sendReplyAndClose(connection, std::nullopt);
    }
}

void HTTPServer::removeRecords(const std::shared_ptr<TcpConnection>& connection)
{
    // Matching records are moved out under the lock and their time-outs cancelled after it is
    // released. The moves leave null entries, which are erased before the lock goes, so other
    // readers never meet one.
    std::vector<std::shared_ptr<IncomingConnection>> removed;
    activeConnections.access([&](auto& records) {
        for (auto& record : records)
            if (record->owns(connection))
                removed.push_back(std::move(record));
        std::erase(records, nullptr);
    });
    // On the connection's strand, as every caller is.
    for (const auto& record : removed)
        record->cancelReadTimeout();
}

void HTTPServer::sendReplyAndClose(const std::shared_ptr<TcpConnection>& connection,
                                   std::optional<std::string> reply)
{
    // Removing the record first makes owns false from here on, so a pending read or time-out
    // cannot send a second reply.
    removeRecords(connection);
    // A missing reply is sent as empty final bytes, which ends the connection the same way as a
    // real one.
    connection->send(reply.value_or(""), true,
                     [weak = weak_from_this(), connection](std::optional<Error> error) {
                         // The connection is cancelled a little after the send completes, not at
                         // once, and this happens after a failed send too.
                         connection->executeAfter(closeDelay, [connection] { connection->cancel(); });
                         if (error)
                             if (const auto self = weak.lock())
                                 self->failureDelegate(*error);
                     });
}

namespace {

// The streamed file and how far the stream has come; used only on the connection's strand.
struct Stream {
    // Covers streams that end before the finish step closes the file; that step leaves -1 here, so
    // the descriptor is not closed twice.
    ~Stream()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    // Bytes read from the file and handed to send so far; offset plus sent is the next file
    // position.
    std::int64_t sent = 0;
    bool finished = false;
};

} // namespace

void HTTPServer::startStreaming(const QVHTTPMessage& message, const std::filesystem::path& file,
                                const std::shared_ptr<TcpConnection>& connection)
{
    auto stream = std::make_shared<Stream>();
    // Regular files only: a device or a pipe is never streamed, and opening one never blocks.
    stream->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Asks about the opened descriptor and not the path, so the file checked is the file streamed
    // even if the path changes meanwhile.
    struct stat info {};
    if (stream->fd < 0 || ::fstat(stream->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return sendReplyAndClose(connection, std::nullopt);
    const std::int64_t fileSize = info.st_size;

    std::int64_t status = 200;
    std::string rangeText;
    std::int64_t position = 0;
    stream->length = fileSize;
    // For a 1000-byte file and the range 200 to 499, offset is 200, length 300, the status 206,
    // the text "bytes 200-499/1000" and the position 20 percent. Without a range the whole file
    // goes out with status 200.
    if (const auto range = message.httpRangeField(fileSize)) {
        stream->offset = range->firstByte;
        stream->length = range->length();
        status = 206;
        rangeText = "bytes " + std::to_string(range->firstByte) + "-" + std::to_string(range->lastByte) +
                    "/" + std::to_string(fileSize);
        // Divided as double, because an integer division would give 0 for any first byte inside
        // the file.
        position = static_cast<std::int64_t>(static_cast<double>(range->firstByte) / fileSize * 100);
    }

    const std::weak_ptr<HTTPServer> weak = weak_from_this();
    auto finish = [weak, stream, connection] {
        if (stream->finished)
            return;
        // Set at once, while the file closes after the delay. Both a failed connection and the
        // last piece can lead here, and the flag lets the first one through; pieceStep tests it
        // too, so nothing reads from the closed file.
        stream->finished = true;
        connection->executeAfter(closeDelay, [weak, stream, connection] {
            ::close(std::exchange(stream->fd, -1));
            if (const auto self = weak.lock())
                self->removeRecords(connection);
            // The handler holds finish, which holds the connection, so clearing it breaks the
            // cycle that would keep connection and stream alive.
            connection->setStateUpdateHandler({});
            connection->cancel();
        });
    };
    connection->setStateUpdateHandler([finish](TcpConnection::State state) {
        if (state == TcpConnection::State::failed)
            finish();
    });
    updateStatistics({HTTPServerStatusStatistics::EventStatusType::Kind::streaming, file, position});

    // The body is absent because the pieces follow separately, so Content-Length is given by hand
    // from the bytes to be streamed.
    QVHTTPMessage header(status,
                         {{"Content-Length", std::to_string(stream->length)},
                          {"Content-Range", rangeText},
                          {"Accept-Ranges", "bytes"},
                          {"TransferMode.DLNA.ORG", "Streaming"}},
                         std::nullopt, "", "");
    header.contentType = "video/mp4";
    const auto headerBytes = header.data();
    if (!headerBytes)
        return sendReplyAndClose(connection, std::nullopt);

    // Each completed send reads and sends the next piece: one piece is in flight at a time.
    auto pieceStep = std::make_shared<std::function<void(std::optional<Error>)>>();
    *pieceStep = [stream, connection, finish,
                  weakStep = std::weak_ptr(pieceStep)](std::optional<Error> error) {
        if (stream->finished)
            return;
        // The completion of the last piece arrives here with sent equal to length and ends the
        // stream.
        if (error || stream->sent >= stream->length)
            return finish();
        // The function knows itself weakly, as a strong pointer would be a cycle. The callback of
        // the send in flight holds it strongly and keeps it alive from piece to piece.
        const auto step = weakStep.lock();
        // The last piece may be shorter: with a piece size of 128, a length of 300 goes out as
        // 128, 128 and 44.
        const std::int64_t wanted = std::min<std::int64_t>(pieceSize, stream->length - stream->sent);
        std::string piece(static_cast<std::size_t>(wanted), '\0');
        const ssize_t got = ::pread(stream->fd, piece.data(), piece.size(), stream->offset + stream->sent);
        // Zero bytes mean the file has become shorter than when it was measured; the stream then
        // ends early.
        if (got <= 0 || !step)
            return finish();
        // A read may return less than wanted, so the piece shrinks to what came and sent advances
        // by that amount.
        piece.resize(static_cast<std::size_t>(got));
        stream->sent += got;
        connection->send(std::move(piece), stream->sent >= stream->length,
                         [step](std::optional<Error> sendError) { (*step)(sendError); });
    };
    // For an empty file the header is already the final send, and the first step finishes at once
    // because 0 of 0 bytes are left.
    connection->send(*headerBytes, stream->length == 0,
                     [pieceStep](std::optional<Error> error) { (*pieceStep)(error); });
}

void HTTPServer::updateStatistics(HTTPServerStatusStatistics::EventStatusType event)
{
    // Runs on connection strands, so the values change under their lock, while the timer and the
    // sleep assertion are left to the main queue.
    const auto now = environment.clock->now();
    currentStatistics.access([&](HTTPServerStatusStatistics& stats) { stats = {std::move(event), now}; });
    // Whether a timer exists is tested and the timer made in one piece of main-queue work.
    MainQueue::post([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self || self->statisticsTimer)
            return;
        // The assertion is taken together with the timer, and tick releases both together.
        if (self->environment.preventSleep)
            self->doNotSleepAssertion = self->environment.preventSleep();
        else
            self->doNotSleepAssertion =
                std::shared_ptr<SleepInhibitor>(SleepInhibitor::begin("Serving content"));
        self->statisticsTimer = MainQueueTimer::scheduled(statisticsInterval, [weak] {
            if (const auto alive = weak.lock())
                alive->tick();
        });
    });
}

void HTTPServer::tick()
{
    const auto now = environment.clock->now();
    const HTTPServerStatusStatistics stats = currentStatistics.value();
    // A transaction exactly idleAfter ago still counts as active, and the timer keeps running.
    if (now - stats.lastTransactionAt <= idleAfter) {
        if (delegate)
            delegate->showStatistics(stats);
        return;
    }
    // Idle for too long: the timer stops and the machine may sleep again. The next request finds
    // no timer and sets up both anew. The delegate is shown the plain on state, while statistics
    // keeps the last transaction.
    statisticsTimer->invalidate();
    statisticsTimer.reset();
    doNotSleepAssertion.reset();
    if (delegate)
        delegate->showStatistics({{HTTPServerStatusStatistics::EventStatusType::Kind::on}, now});
}

void HTTPServer::failureDelegate(const Error& error)
{
    // The error is copied, since the caller's reference may be gone when the main queue gets to
    // it.
    MainQueue::post([weak = weak_from_this(), error] {
        const auto self = weak.lock();
        if (self && self->delegate)
            self->delegate->failure(error);
    });
}

} // namespace tarnivo
