#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Error.h"
#include "core/Locked.h"
#include "network/media/NetworkingSupport.h"
#include "network/media/QVHTTPMessage.h"
#include "platform/net/ComputerName.h"
#include "platform/net/ServiceAdvertiser.h"

namespace tarnivo {

class MainQueueTimer;
class TcpConnection;
class TcpListener;

enum class HTTPMethod { get, post, soapAction, unknown };
// "GET", "POST", "soapAction", "unknown", matched exactly; any other text gives none.
std::optional<HTTPMethod> httpMethodFromText(std::string_view text);

struct HandlerSpecifier {
    HTTPMethod method;
    std::string match;
    auto operator<=>(const HandlerSpecifier&) const = default;
};

// What a handler answers: stream a file, send these bytes (a serialised reply), or nothing.
struct HTTPResponse {
    enum class Kind { file, data, empty };
    Kind kind = Kind::empty;
    std::filesystem::path file;
    std::string data;

    static HTTPResponse fileAt(std::filesystem::path path) { return {Kind::file, std::move(path), {}}; }
    static HTTPResponse bytes(std::string reply) { return {Kind::data, {}, std::move(reply)}; }
    static HTTPResponse empty() { return {}; }
};

struct HTTPServerStatusStatistics {
    struct EventStatusType {
        enum class Kind { streaming, error, browsing, on, off, waitingForTime };
        Kind kind = Kind::off;
        std::filesystem::path file;
        std::int64_t positionAsPercentage = 0;
        std::optional<Error> error;
    };
    EventStatusType lastEvent;
    Clock::Date lastTransactionAt;
};

class HTTPServerDelegate {
  public:
    virtual ~HTTPServerDelegate() = default;
    // A complete request no handler takes, on the connection's strand.
    virtual HTTPResponse request(const QVHTTPMessage& message) = 0;
    // The listener is ready, on the listener's strand.
    virtual void started() = 0;
    // A read, or the send of a reply, failed; on the main queue.
    virtual void failure(const Error& error) = 0;
    // Each tick of the statistics timer, on the main queue.
    virtual void showStatistics(const HTTPServerStatusStatistics& stats) = 0;
};

// The media server's HTTP/1.1 server: one request of at most 4096 bytes per connection, looked up in
// a table of handlers by method and path or SOAP action, else handed to the delegate; answered with
// bytes, with a file streamed in pieces (byte ranges served), or not at all; every answer ends the
// connection.
class HTTPServer : public std::enable_shared_from_this<HTTPServer> {
  public:
    using Handler = std::function<HTTPResponse(const QVHTTPMessage&)>;

    struct Environment {
        // The standard store when absent.
        DefaultsStore* defaults = nullptr;
        std::shared_ptr<const Clock> clock = Clock::shared();
        std::string listenAddress = "0.0.0.0";
        // Holds off idle sleep while the result lives; the logind inhibitor when absent.
        std::function<std::shared_ptr<void>()> preventSleep;
        // The interface whose address the base URL names; the chosen IPv4 interface when absent.
        std::function<std::optional<NetworkInterface>()> localInterface;
        // A connection that has not sent a whole request by then is answered with the 500 reply.
        Clock::Duration readTimeout = std::chrono::seconds(60);
        // Advertises the ready listener as `serviceType` under `serviceName`; no advertising without it.
        std::shared_ptr<ServiceAdvertiser> advertiser;
        std::function<std::string()> serviceName = [] { return ComputerName::computerName(); };
    };
    static constexpr std::string_view serviceType = "_kxhttp._tcp";

    static constexpr std::size_t MAX_CONTENT_SIZE = 4096;
    static constexpr std::size_t pieceSize = 1048576;
    static constexpr auto closeDelay = std::chrono::seconds(1);
    static constexpr double statisticsInterval = 15.0;
    static constexpr auto idleAfter = std::chrono::seconds(60);
    static constexpr std::string_view lastPortKey = "QVHTTPServer:lastPort";

    static std::shared_ptr<HTTPServer> make();
    static std::shared_ptr<HTTPServer> make(Environment environment);

    // Before start().
    void addHandler(HTTPMethod method, std::string match, Handler handler);
    void setDelegate(std::shared_ptr<HTTPServerDelegate> delegate);

    // On the saved port (one retry on any port when it fails), or on any free port.
    void start();
    void start(std::optional<std::uint16_t> port);
    void stop();

    // "http://" + the chosen IPv4 address + ":" + the listener's port; absent without either.
    std::optional<std::string> urlNumericHost() const;
    std::optional<std::uint16_t> port() const;
    HTTPServerStatusStatistics statistics() const;

    static std::optional<std::uint16_t> loadPortFromPrefs(DefaultsStore& defaults);
    // The reply to every failed connection: status 500, "Connection: close", nothing more.
    static const std::string& internalServerError();

  private:
    struct IncomingConnection;
    explicit HTTPServer(Environment environment);
    DefaultsStore& defaults() const;
    // Replaces the advertisement with one of the ready listener, while it is the current one.
    void advertise(const std::shared_ptr<TcpListener>& ready, std::uint16_t port);
    void incomingConnectionHandler(const std::shared_ptr<TcpConnection>& connection);
    // Whether the connection still has a record: it is being read or streamed.
    bool owns(const std::shared_ptr<TcpConnection>& connection);
    void readMoreData(const std::shared_ptr<TcpConnection>& connection);
    void received(const std::shared_ptr<TcpConnection>& connection, std::string bytes);
    void answer(const QVHTTPMessage& message, const std::shared_ptr<TcpConnection>& connection);
    void sendReplyAndClose(const std::shared_ptr<TcpConnection>& connection,
                           std::optional<std::string> reply);
    void startStreaming(const QVHTTPMessage& message, const std::filesystem::path& file,
                        const std::shared_ptr<TcpConnection>& connection);
    void removeRecords(const std::shared_ptr<TcpConnection>& connection);
    void updateStatistics(HTTPServerStatusStatistics::EventStatusType event);
    void tick();
    void failureDelegate(const Error& error);

    const Environment environment;
    std::map<HandlerSpecifier, Handler> handlers;
    std::shared_ptr<HTTPServerDelegate> delegate;
    Locked<std::shared_ptr<TcpListener>> listener;
    // The current listener's, withdrawn when it stops or is replaced.
    Locked<std::unique_ptr<ServiceAdvertisement>> advertisement;
    Locked<std::vector<std::shared_ptr<IncomingConnection>>> activeConnections;
    std::atomic<bool> retryIfListenFails{true};
    Locked<HTTPServerStatusStatistics> currentStatistics;
    // Main queue only.
    std::shared_ptr<MainQueueTimer> statisticsTimer;
    std::shared_ptr<void> doNotSleepAssertion;
};

} // namespace tarnivo
