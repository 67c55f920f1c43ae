/*
 * Carries one accepted peer link from the TLS handshake through the WebSocket upgrade to an
 * exchange of messages: text ones are control, binary ones are payloads or resource chunks. Public
 * calls post their work to the link's executor, where reads, writes and teardown share the outbox,
 * the flags and the incoming resource without a lock. Sends pass through one outbox that writes a
 * single message at a time. The link counts as connected once the WebSocket is accepted and the
 * peer's hello has arrived. Delegate events are posted to the main queue, and teardown closes the
 * socket and fails what still waits.
 */
#include "platform/net/TNConnection.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "platform/net/TNLink.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace tarnivo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

// Applied twice: once to the TLS handshake and again to the WebSocket handshake, so a slow peer
// may take nearly 60 s in all.
constexpr auto handshakeTime = std::chrono::seconds(30);

Error notConnected()
{
    return Error{"TNConnection", ENOTCONN, "The peer connection is closed."};
}

Error platformError(const boost::system::error_code& ec)
{
    return Error{"TNConnection", ec.value(), ec.message()};
}

// Keepalive after 30 s idle; unacknowledged data for 10 s drops the link.
void setTCPOptions(asio::ip::tcp::socket& socket)
{
    int on = 1, idle = 30;
    // TCP_USER_TIMEOUT counts milliseconds, while TCP_KEEPIDLE above counts seconds.
    unsigned dropAfter = 10000;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &dropAfter, sizeof dropAfter);
}

// A peer's resource name as a path inside its own folder: empty, "." and ".." components dropped.
std::filesystem::path relativeResourcePath(const std::string& name)
{
    // "/a/../b//c" gives "a/b/c": the empty parts and ".." are skipped, not resolved. No part
    // holds a slash, so /= appends and never replaces the path with an absolute one.
    std::filesystem::path relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..")
            relative /= part;
        start = end + 1;
    }
    // A name with nothing left, such as "" or "../..", still needs a file name.
    return relative.empty() ? std::filesystem::path("download") : relative;
}

} // namespace

// A received resource's fresh folder lives as long as the resource: a replaced, finished or abandoned
// resource leaves nothing behind.
struct TNConnection::IncomingResource {
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path url;
    int fd = -1;
    std::shared_ptr<TNProgress> progress;
    std::int64_t capacity = 0; // bytes beyond it are not written

    // Resetting fd makes a second call harmless: the destructor calls this again after a finished
    // transfer, and by then the same number could belong to another open file.
    void closeFile()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~IncomingResource()
    {
        closeFile();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

struct TNConnection::OutgoingResource {
    std::ifstream file;
    std::string name;
    std::shared_ptr<TNProgress> progress;
    Completion completion;

    // Returns up to 64 KiB, and an empty string once the file is used up. A file of 150000 bytes
    // gives 65536, 65536, 18928 and then 0 bytes.
    std::string readChunk()
    {
        std::string chunk(resourceChunkSize, '\0');
        file.read(chunk.data(), std::streamsize(chunk.size()));
        chunk.resize(file.bad() ? 0 : std::size_t(file.gcount()));
        return chunk;
    }
};

// Members are initialized in the order the class declares them, so the description is read before
// link takes the pointer. Declaring link ahead of endpointDescription would make this read through
// an emptied pointer.
TNConnection::TNConnection(std::shared_ptr<Link> accepting, TNPeerID localPeer)
    : localPeer(std::move(localPeer)), endpointDescription(accepting->description), link(std::move(accepting))
{
}

TNConnection::~TNConnection() = default;

// The posted work holds a shared_ptr to the connection, so callers' lambdas may capture a plain
// this. It needs the connection to be owned by a shared_ptr already, so it cannot be used in the
// constructor.
template <typename F> void TNConnection::onQueue(F&& work)
{
    asio::post(link->ws.get_executor(),
               [self = shared_from_this(), work = std::forward<F>(work)]() mutable { work(); });
}

// The delegate is looked up when the call runs, not when it is posted; if it is gone by then, the
// event is dropped.
template <typename F> void TNConnection::toDelegate(F&& call)
{
    MainQueue::post([self = shared_from_this(), call = std::forward<F>(call)]() mutable {
        if (auto delegate = self->delegate.lock())
            call(*delegate, self);
    });
}

void TNConnection::start()
{
    onQueue([this] {
        if (started)
            return; // an accepted link is begun once
        started = true;
        begin();
    });
}

void TNConnection::disconnect()
{
    onQueue([this] {
        // Marks the link as begun even if it never was, so a start() that comes later does
        // nothing.
        started = true;
        boost::system::error_code ignored;
        link->tcpSocket().close(ignored);
        teardown(std::nullopt);
    });
}

void TNConnection::begin()
{
    // Set before any asynchronous step, because the handlers below return at once when live is
    // false. That is how a handler that completes after teardown stays silent.
    live = true;
    isReady = false;
    helloReceived = false;
    emitState(TNSessionState::connecting);
    setTCPOptions(link->tcpSocket());
    beast::get_lowest_layer(link->ws).expires_after(handshakeTime);
    link->ws.next_layer().async_handshake(asio::ssl::stream_base::server,
                                          [self = shared_from_this()](auto ec) {
                                              if (!self->live)
                                                  return;
                                              if (ec)
                                                  return self->teardown(platformError(ec));
                                              // The WebSocket stream keeps its own timers, so the
                                              // deadline on the TCP layer has to be lifted first;
                                              // left in place, it would cut a working link after
                                              // 30 s.
                                              beast::get_lowest_layer(self->link->ws).expires_never();
                                              auto& ws = self->link->ws;
                                              websocket::stream_base::timeout timeout{};
                                              timeout.handshake_timeout = handshakeTime;
                                              // A quiet peer is not dropped at this level, and no
                                              // pings are sent; the TCP options set above detect a
                                              // dead one.
                                              timeout.idle_timeout = websocket::stream_base::none();
                                              timeout.keep_alive_pings = false;
                                              ws.set_option(timeout);
                                              // A longer message makes the read fail, which ends
                                              // the connection through teardown.
                                              ws.read_message_max(self->link->parameters.maximumMessageSize);
                                              ws.auto_fragment(false);
                                              ws.async_accept([self](auto ec) {
                                                  if (!self->live)
                                                      return;
                                                  if (ec)
                                                      return self->teardown(platformError(ec));
                                                  // Set before the hello is sent and before reading
                                                  // starts, so a hello from the peer finds the flag in
                                                  // place and can complete the connection.
                                                  self->isReady = true;
                                                  self->sendHello();
                                                  self->maybeEmitConnected();
                                                  self->receiveNextMessage();
                                              });
                                          });
}

// The state is stored at once but reported later on the main queue. A delegate told "connecting"
// may therefore already see "connected" in state(), and should rely on the argument for the order
// of events.
void TNConnection::emitState(TNSessionState state)
{
    state_ = state;
    toDelegate([state](TNConnectionDelegate& delegate, const std::shared_ptr<TNConnection>& self) {
        delegate.connection(self, state);
    });
}

void TNConnection::teardown(std::optional<Error> why)
{
    // Several handlers can fail for the same closed socket; only the first gets past this check,
    // so notConnected is reported once. It also makes teardown do nothing on a link that was never
    // begun.
    if (state_ == TNSessionState::notConnected)
        return;
    if (why)
        LogFunc(endpointDescription + ": " + why->message);
    // Cleared before any completion runs, so a completion that tries to send again fails at once
    // instead of filling the outbox.
    live = false;
    isReady = false;
    boost::system::error_code ignored;
    link->tcpSocket().close(ignored);
    // The write in flight fails in its own handler; what waits behind it fails now.
    auto waiting = std::move(link->outbox);
    // A moved-from container has no guaranteed content, so it is emptied explicitly.
    link->outbox.clear();
    // The handler of the write in flight takes the front entry from the outbox, so that entry is
    // put back for it.
    if (link->writing) {
        link->outbox.push_back(std::move(waiting.front()));
        waiting.pop_front();
    }
    for (auto& outgoing : waiting)
        if (outgoing.completion)
            outgoing.completion(notConnected());
    incomingResource.reset();
    emitState(TNSessionState::notConnected);
}

void TNConnection::sendHello()
{
    TNControl hello;
    hello.peer = localPeer;
    sendControl(hello);
}

// Called from both sides of the condition, since the upgrade and the peer's hello finish
// separately. The state check keeps a repeated hello from reporting connected twice.
void TNConnection::maybeEmitConnected()
{
    if (isReady && helloReceived && state_ != TNSessionState::connected)
        emitState(TNSessionState::connected);
}

void TNConnection::sendControl(const TNControl& control)
{
    sendRaw(control.encoded(), true, nullptr);
}

void TNConnection::send(std::string payload)
{
    sendBinary(0, std::move(payload), nullptr);
}

void TNConnection::sendBinary(std::uint8_t tag, std::string payload, Completion completion)
{
    // The kind byte goes first: sending "hi" with tag 0 puts the bytes 00 68 69 on the wire.
    std::string bytes(1, char(tag));
    bytes += payload;
    onQueue([this, bytes = std::move(bytes), completion = std::move(completion)]() mutable {
        sendRaw(std::move(bytes), false, std::move(completion));
    });
}

// Runs on the transport queue only. The completion may run before this returns, when the link is
// closed or the queue is full.
void TNConnection::sendRaw(std::string bytes, bool text, Completion completion)
{
    if (!live) {
        if (completion)
            completion(notConnected());
        return;
    }
    // The count includes the message being written. With a limit of 100 and 90 bytes queued, 10
    // more are accepted, while 11 more close the connection rather than let memory grow for a peer
    // that does not read.
    if (link->queuedBytes + bytes.size() > link->parameters.maximumQueuedBytes) {
        if (completion)
            completion(notConnected());
        return teardown(Error{"TNConnection", ENOBUFS, "The peer stopped reading."});
    }
    link->queuedBytes += bytes.size();
    link->outbox.push_back({std::move(bytes), text, std::move(completion)});
    if (!link->writing)
        writeNext();
}

// Needs a non-empty outbox and no write in progress, as a WebSocket stream allows one write at a
// time. The entry stays at the front until its handler runs, because the buffer passed to
// async_write does not own the bytes.
void TNConnection::writeNext()
{
    link->writing = true;
    auto& front = link->outbox.front();
    // Text or binary is a setting of the stream, so it has to be chosen again before each message.
    link->ws.text(front.text);
    link->ws.async_write(asio::buffer(front.bytes), [self = shared_from_this()](auto ec, std::size_t) {
        Link& link = *self->link;
        Link::Outgoing done = std::move(link.outbox.front());
        link.outbox.pop_front();
        link.queuedBytes -= done.bytes.size();
        std::optional<Error> error;
        // After a teardown the write fails merely because the socket was closed, so the caller
        // gets the plain "closed" error instead of the system's.
        if (ec)
            error = self->live ? platformError(ec) : notConnected();
        if (done.completion)
            done.completion(error); // may queue more: writing is still set
        // Cleared only after the completion: a send made inside it then just queues, and the
        // writeNext below picks it up. Clearing it earlier would let that send start a write of
        // its own.
        link.writing = false;
        if (!self->live)
            for (auto waiting = std::move(link.outbox); auto& outgoing : waiting)
                if (outgoing.completion)
                    outgoing.completion(notConnected());
        if (ec)
            self->teardown(error);
        else if (!link.outbox.empty() && self->live)
            self->writeNext();
    });
}

void TNConnection::receiveNextMessage()
{
    link->ws.async_read(link->buffer, [self = shared_from_this()](auto ec, std::size_t) {
        if (!self->live)
            return;
        if (ec)
            return self->teardown(platformError(ec));
        auto& buffer = self->link->buffer;
        std::string bytes = beast::buffers_to_string(buffer.data());
        // The next read appends to this buffer, so the handled message must be removed first.
        buffer.consume(buffer.size());
        if (self->link->ws.got_text())
            self->handleControl(bytes);
        else
            self->handleBinary(std::move(bytes));
        // The next read starts after this message is handled, so one read is pending at a time and
        // messages are handled in the order they arrive.
        if (self->live)
            self->receiveNextMessage();
    });
}

void TNConnection::handleControl(const std::string& bytes)
{
    auto control = TNControl::decode(bytes);
    // A control message that cannot be decoded is skipped, and the link stays open.
    if (!control)
        return;
    switch (control->kind) {
    case TNControl::Kind::hello:
        if (!control->peer)
            return;
        // Stored before connected can be emitted, so a delegate hearing of the connection can
        // already ask for remotePeer().
        remotePeer_.access([&](auto& peer) { peer = control->peer; });
        helloReceived = true;
        maybeEmitConnected();
        return;
    case TNControl::Kind::resourceBegin:
        return beginIncomingResource(control->name.value_or("download"), control->size.value_or(0));
    case TNControl::Kind::resourceEnd:
        return finishIncomingResource(control->errorMessage);
    }
}

void TNConnection::handleBinary(std::string bytes)
{
    if (bytes.empty())
        return;
    std::uint8_t kind = std::uint8_t(bytes[0]);
    bytes.erase(0, 1);
    // Kind 1 is reserved for resource chunks; any other value reaches the delegate as a payload.
    if (kind == 0x01)
        return appendIncomingResourceChunk(bytes);
    toDelegate([payload = std::move(bytes)](TNConnectionDelegate& delegate,
                                            const std::shared_ptr<TNConnection>& self) {
        delegate.connection(self, payload);
    });
}

// The file is opened and first read on the caller's thread, then used only on the transport queue.
// Chunks carry no name and a receiver holds one resource at a time, so transfers to a peer should
// follow one another.
std::shared_ptr<TNProgress> TNConnection::sendResource(const std::filesystem::path& at,
                                                       const std::string& withName, Completion completion)
{
    auto resource = std::make_shared<OutgoingResource>();
    resource->file.open(at, std::ios::binary);
    if (!resource->file) {
        if (completion)
            completion(Error::posix(errno ? errno : ENOENT, "Cannot open " + at.string()));
        return nullptr;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(at, ec);
    resource->name = withName;
    resource->progress = std::make_shared<TNProgress>();
    resource->progress->totalUnitCount = ec ? 0 : std::int64_t(size);
    resource->completion = std::move(completion);
    TNControl begin;
    begin.kind = TNControl::Kind::resourceBegin;
    begin.name = withName;
    begin.size = resource->progress->totalUnitCount.load();
    std::string first = resource->readChunk();
    // Posted as one piece of work, so the begin message enters the outbox ahead of the first
    // chunk.
    onQueue([this, begin, resource, first = std::move(first)]() mutable {
        sendControl(begin);
        sendNextResourceChunk(resource, std::move(first));
    });
    return resource->progress;
}

void TNConnection::sendNextResourceChunk(std::shared_ptr<OutgoingResource> resource,
                                         std::optional<std::string> chunk)
{
    if (!chunk)
        chunk = resource->readChunk();
    // An empty chunk marks the end, so an empty file sends its begin and end messages with no data
    // between them.
    if (chunk->empty()) {
        resource->file.close();
        TNControl end;
        end.kind = TNControl::Kind::resourceEnd;
        end.name = resource->name;
        sendControl(end);
        // Each data chunk has been written by now, but the end message is only queued; the
        // completion does not wait for it.
        MainQueue::post([resource] {
            if (resource->completion)
                resource->completion(std::nullopt);
        });
        return;
    }
    std::int64_t length = std::int64_t(chunk->size());
    std::string bytes = "\x01" + *chunk;
    // Runs in the write's handler, so a long file never nests one call per chunk; a closed link fails
    // the next send at once and ends the transfer.
    sendRaw(std::move(bytes), false, [this, resource, length](std::optional<Error> error) {
        if (error) {
            resource->file.close();
            MainQueue::post([resource, error] {
                if (resource->completion)
                    resource->completion(error);
            });
            return;
        }
        // Progress counts a chunk only after its write succeeded, and only then is the next one
        // read. A transfer thus keeps about 64 KiB in the outbox at a time, and other messages can
        // go out between chunks.
        resource->progress->completedUnitCount += length;
        sendNextResourceChunk(resource, std::nullopt);
    });
}

void TNConnection::beginIncomingResource(const std::string& name, std::int64_t size)
{
    // A new begin drops an unfinished resource even when the new one is then not accepted. The
    // early returns below leave the member empty, so the chunks that follow are ignored.
    incomingResource.reset();
    if (!acceptsResources)
        return;
    std::error_code ec;
    const auto& parameters = link->parameters;
    std::filesystem::path base = parameters.resourceFolder.empty() ? std::filesystem::temp_directory_path(ec)
                                                                   : parameters.resourceFolder;
    std::filesystem::path folder = base / Uuid::random().toUpperString();
    // mkdir fails if the folder already exists, so the resource never shares one; mode 0700 keeps
    // other users out.
    if (ec || ::mkdir(folder.c_str(), 0700) != 0)
        return;
    // From here the object owns the folder, so the returns below also remove it from disk.
    auto resource = std::make_shared<IncomingResource>();
    resource->folder = folder;
    resource->name = name;
    resource->url = folder / relativeResourcePath(name);
    std::filesystem::create_directories(resource->url.parent_path(), ec);
    if (ec)
        return;
    // O_EXCL refuses a file that already exists, and O_NOFOLLOW a symbolic link as the last part
    // of the path.
    resource->fd = ::open(resource->url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (resource->fd < 0)
        return;
    resource->progress = std::make_shared<TNProgress>();
    resource->progress->totalUnitCount = size;
    // The announced size limits what is written, up to the configured maximum: with a maximum of
    // 4000, an announced 5000 gives 4000, and a negative size gives 0.
    resource->capacity = std::clamp<std::int64_t>(size, 0, parameters.maximumResourceSize);
    toDelegate([name, progress = resource->progress](TNConnectionDelegate& delegate,
                                                     const std::shared_ptr<TNConnection>& self) {
        delegate.connectionDidStartReceivingResource(self, name, progress);
    });
    incomingResource = std::move(resource);
}

void TNConnection::appendIncomingResourceChunk(const std::string& bytes)
{
    if (!incomingResource)
        return;
    IncomingResource& resource = *incomingResource;
    // With a capacity of 100000, a first chunk of 65536 bytes leaves room for 34464, so a second
    // full chunk is cut to that and later ones write nothing.
    std::int64_t room = resource.capacity - resource.progress->completedUnitCount;
    std::size_t length = std::size_t(std::clamp<std::int64_t>(room, 0, std::int64_t(bytes.size())));
    std::size_t written = 0;
    // write may take fewer bytes than asked, or be interrupted by a signal, so the loop goes on
    // from where it stopped.
    while (written < length) {
        ssize_t n = ::write(resource.fd, bytes.data() + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the chunk is lost; the transfer goes on
        written += std::size_t(n);
    }
    resource.progress->completedUnitCount += std::int64_t(written);
}

void TNConnection::finishIncomingResource(const std::optional<std::string>& errorMessage)
{
    if (!incomingResource)
        return;
    // Moving the pointer out leaves the member empty, so chunks arriving after the end are ignored
    // while the delegate's call is still waiting.
    std::shared_ptr<IncomingResource> resource = std::move(incomingResource);
    resource->closeFile();
    std::optional<Error> error;
    if (errorMessage)
        error = Error{"TNMultipeer", -2, *errorMessage};
    std::optional<std::filesystem::path> url;
    // The path is handed over only without an error; after one the delegate gets the name and the
    // error, and the partial file is removed with the resource.
    if (!error)
        url = resource->url;
    // The delegate's call holds the file; it goes with the last holder.
    toDelegate(
        [resource, url, error](TNConnectionDelegate& delegate, const std::shared_ptr<TNConnection>& self) {
            delegate.connectionDidFinishReceivingResource(self, resource->name, url, error);
        });
}

} // namespace tarnivo
