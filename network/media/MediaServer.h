#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "network/media/HTTPServer.h"
#include "network/media/MediaItems.h"
#include "network/media/MediaSourcesManager.h"
#include "network/media/SSDP.h"

namespace tarnivo {

struct XMLUnpacker;

// Told of the server's status: on, off, waiting for its hours, and what the HTTP server reports.
class MediaServerDelegate {
  public:
    virtual ~MediaServerDelegate() = default;
    virtual void showStatistics(const HTTPServerStatusStatistics& stats) = 0;
};

// The media server: turns itself on and off from the settings (a switch and optional daily hours),
// keeps its lasting UUID and name, and answers players: the device and service descriptions,
// ContentDirectory Browse over the catalogue, and the files themselves. startup() and shutdown() run
// on the main thread; the answers on the HTTP server's connection strands.
class MediaServer : public std::enable_shared_from_this<MediaServer> {
  public:
    struct Services {
        // The standard store when absent; shared by the HTTP server and the catalogue.
        DefaultsStore* defaults = nullptr;
        std::shared_ptr<const Clock> clock = Clock::shared();
        HTTPServer::Environment http;
        SSDP::Environment ssdp;
        MediaSourcesManager::Environment sources;
    };
    static constexpr std::string_view enabledKey = "MediaServer:enabled";
    static constexpr std::string_view activeCheckOnKey = "MediaServer:activeBetweenCheckOn";
    // Seconds since 1970; only the local hour and minute count.
    static constexpr std::string_view activeStartKey = "MediaServer:activeBetweenStart";
    static constexpr std::string_view activeEndKey = "MediaServer:activeBetweenEnd";
    static constexpr std::string_view nameKey = "MediaServer:name";
    static constexpr std::string_view uuidKey = "MediaServer:uuid";
    static constexpr std::string_view defaultName = "Tarnivo Media Server";
    static constexpr auto activeCheckInterval = std::chrono::seconds(30);

    static std::shared_ptr<MediaServer> make();
    static std::shared_ptr<MediaServer> make(Services services);
    ~MediaServer();

    void startup();
    void shutdown();
    bool isRunning() const { return running; }
    std::string serverName() const;
    const std::string& serverUUID() const { return uuid; }
    std::optional<MediaServerEnvironment> currentEnvironment() const { return environment.value(); }
    // The settings pane's status line: what the server did last and, while it runs, where players reach
    // it or why they cannot.
    std::string statusText(const HTTPServerStatusStatistics& stats) const;
    static std::string statusText(const HTTPServerStatusStatistics& stats,
                                  const std::optional<MediaServerEnvironment>& reachableAt, bool listening);
    // Held weakly; main thread.
    void setDelegate(std::weak_ptr<MediaServerDelegate> delegate) { this->delegate = std::move(delegate); }
    const std::shared_ptr<MediaSourcesManager>& mediaSourcesManager() const { return sources; }
    const std::shared_ptr<HTTPServer>& httpServer() const { return http; }
    const std::shared_ptr<SSDP>& ssdp() const { return discovery; }

    // What no handler of the HTTP server takes.
    HTTPResponse request(const QVHTTPMessage& message);
    std::optional<std::string> processSOAPBrowseRequest(const XMLUnpacker& xml);
    std::string processRequest(const std::string& id);
    std::optional<std::filesystem::path> downloadRequestToPath(const std::string& path) const;
    static std::optional<std::string> downloadURLToID(const std::string& path);
    static std::string packageMediaItemsAsXML(std::vector<MediaItemCanBeXML> items);
    static std::string packageMediaItemsXMLAsSoap(const std::string& didl, std::size_t numberReturned,
                                                  std::size_t totalMatches);
    static const std::string& serviceDescription();
    static std::string bareReply();

  private:
    struct Forwarder;
    explicit MediaServer(Services services);
    DefaultsStore& defaults() const;
    void registerHandlers();
    void start();
    void decide();
    void evaluateWindow();
    void act(bool on);
    void tell(HTTPServerStatusStatistics::EventStatusType::Kind kind);
    void started();
    HTTPResponse GET(const QVHTTPMessage& message);
    HTTPResponse POST(const QVHTTPMessage& message);

    const Services services;
    std::shared_ptr<MediaSourcesManager> sources;
    std::shared_ptr<HTTPServer> http;
    std::shared_ptr<SSDP> discovery;
    std::shared_ptr<Forwarder> forwarder;
    std::string uuid;
    Locked<std::optional<MediaServerEnvironment>> environment;
    std::weak_ptr<MediaServerDelegate> delegate;
    // Main thread only. A pending re-check runs only while its token is the current one.
    std::shared_ptr<int> activeCheckToken;
    std::atomic<bool> running{false};
};

} // namespace tarnivo
