/*
 * Switches a UPnP media server on and off from stored settings and answers the players that browse
 * it. startup() leads through decide() and act() to start(); once the listener is ready, started()
 * records the reachable address and announces it over SSDP. Requests no handler takes come through
 * the Forwarder to request(), and a Browse goes on to processRequest(), which asks the catalogue
 * and wraps the result as DIDL-Lite inside SOAP. Browsing depends on the address that started()
 * stores, so that value sits behind a lock shared by the main thread and the connection strands.
 */
#include "network/media/MediaServer.h"

#include <ctime>
#include <iostream>

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "network/media/DeviceDescriptions.h"
#include "network/media/MediaItems.h"
#include "network/media/XMLUnpacker.h"

namespace tarnivo {

namespace {

// Begins with the quotation mark that is part of the SOAPACTION header's value. POST() appends the
// action name and the closing mark, so an action matches only as a whole and in the same case.
constexpr std::string_view soapPrefix = "\"urn:schemas-upnp-org:service:ContentDirectory:1#";

std::string upper(std::string text)
{
    // The cast matters for bytes above 0x7F: toupper is undefined for negative values other than
    // EOF, and char may be signed.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Names and values go in as they are, so callers must escape them first. A list of pairs rather
// than a map keeps the output arguments in the order given. With the action "Browse" and the pair
// UpdateID, 1 the body holds a u:BrowseResponse element around an UpdateID element with the text
// 1.
std::string envelope(const std::string& action, const std::vector<std::pair<std::string, std::string>>& out)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                       "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                       "<s:Body>\n"
                       "<u:" +
                       action + "Response xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">\n";
    for (const auto& [name, value] : out)
        text += "<" + name + ">" + value + "</" + name + ">\n";
    return text + "</u:" + action + "Response>\n</s:Body>\n</s:Envelope>";
}

std::string xmlReply(const std::string& body)
{
    QVHTTPMessage reply(200, {}, body, "", "");
    // Set before data() is called, since that call turns the message into the bytes to send. If it
    // yields nothing, the caller gets an empty string.
    reply.contentType = std::string(DeviceDescriptions::xmlContentType);
    return reply.data().value_or(std::string());
}

// Hour and minute of a stored date, put on today's date.
std::optional<Clock::Date> todayAt(const DefaultsStore& defaults, std::string_view key, Clock::Date now)
{
    const auto stored = defaults.object(key);
    // A missing or non-numeric setting gives no time at all, and evaluateWindow() then leaves the
    // server in the state it is in.
    if (!stored || !stored->is_number())
        return std::nullopt;
    const auto at = static_cast<std::time_t>(stored->get<double>());
    std::tm time{};
    localtime_r(&at, &time);
    const std::time_t nowSeconds = std::chrono::system_clock::to_time_t(now);
    std::tm day{};
    localtime_r(&nowSeconds, &day);
    // A stored moment of 20:15:42 on some past day becomes 20:15:00 today: the date comes from
    // now, the hour and minute from the setting, and the seconds are dropped.
    day.tm_hour = time.tm_hour;
    day.tm_min = time.tm_min;
    day.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies today. The flag of either source date
    // could be wrong for the new time and shift it by an hour.
    day.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&day));
}

} // namespace

// The HTTP server keeps its delegate: this one holds the media server weakly, so neither keeps the other.
struct MediaServer::Forwarder : HTTPServerDelegate {
    // Filled in by make() rather than the constructor, because a weak pointer can be taken only
    // once a shared_ptr owns the server.
    std::weak_ptr<MediaServer> server;
    HTTPResponse request(const QVHTTPMessage& message) override
    {
        // The locked pointer keeps the server alive until its answer is complete, even if the last
        // outside owner lets go meanwhile.
        const auto alive = server.lock();
        return alive ? alive->request(message) : HTTPResponse::empty();
    }
    // On the listener's strand: handed to the main thread, where a stop in the meantime is seen.
    void started() override
    {
        // The posted task carries the weak pointer, so a queued task does not prolong the server's
        // life.
        MainQueue::post([server = server] {
            if (const auto alive = server.lock())
                alive->started();
        });
    }
    void failure(const Error&) override {}
    void showStatistics(const HTTPServerStatusStatistics& stats) override
    {
        if (const auto alive = server.lock())
            if (const auto delegate = alive->delegate.lock())
                delegate->showStatistics(stats);
    }
};

std::shared_ptr<MediaServer> MediaServer::make()
{
    return make(Services{});
}

// Creation takes two steps: the constructor builds the parts, and what needs a weak pointer to the
// finished object follows once the shared_ptr exists. Calling registerHandlers() from the
// constructor would give the handlers an empty weak pointer, and they would never find the server.
// Plain new is used because make_shared cannot reach the private constructor.
std::shared_ptr<MediaServer> MediaServer::make(Services services)
{
    std::shared_ptr<MediaServer> server(new MediaServer(std::move(services)));
    server->forwarder->server = server;
    server->registerHandlers();
    return server;
}

MediaServer::MediaServer(Services services) : services(std::move(services))
{
    // The parameter of the same name has already been moved from, so the member must be named
    // through this. The environments are copied because services is const and their store may need
    // filling in.
    auto http = this->services.http;
    // A store given for one part in particular wins; otherwise the part shares the server's own
    // store.
    if (!http.defaults)
        http.defaults = this->services.defaults;
    auto sourcesEnvironment = this->services.sources;
    if (!sourcesEnvironment.defaults)
        sourcesEnvironment.defaults = this->services.defaults;
    sources = MediaSourcesManager::make(std::move(sourcesEnvironment));
    this->http = HTTPServer::make(std::move(http));
    discovery = std::make_shared<SSDP>(this->services.ssdp);
    forwarder = std::make_shared<Forwarder>();

    // The UUID is kept in the settings, so players recognise the same device after a restart. An
    // empty stored value counts as missing and is replaced.
    const auto stored = defaults().string(uuidKey);
    if (stored && !stored->empty()) {
        uuid = *stored;
    } else {
        uuid = upper(Uuid::random().toString());
        defaults().set(uuidKey, uuid);
    }
    const auto name = defaults().string(nameKey);
    // Writes the default so that the setting has a value to show. serverName() still falls back by
    // itself, in case the name is emptied later.
    if (!name || name->empty())
        defaults().set(nameKey, std::string(defaultName));
}

MediaServer::~MediaServer()
{
    // Stops the parts whether or not the server was running, and tells the delegate nothing. By
    // now the weak pointers to this object have expired, so a late request through the Forwarder
    // gets an empty response.
    http->stop();
    discovery->stop();
    sources->stop();
}

DefaultsStore& MediaServer::defaults() const
{
    // A store passed in is held as a plain pointer and not owned, so it must outlive the server.
    return services.defaults ? *services.defaults : DefaultsStore::standard();
}

std::string MediaServer::serverName() const
{
    // Read anew on each call, so a changed name appears in the next device description without a
    // restart.
    const auto name = defaults().string(nameKey);
    return name && !name->empty() ? *name : std::string(defaultName);
}

void MediaServer::registerHandlers()
{
    // The HTTP server belongs to this object and keeps the handlers. A shared pointer captured
    // here would form a cycle, and neither would ever be destroyed.
    const std::weak_ptr<MediaServer> weak = weak_from_this();
    http->addHandler(HTTPMethod::get, "/DeviceDescription.xml", [weak](const QVHTTPMessage&) {
        const auto alive = weak.lock();
        if (!alive)
            return HTTPResponse::empty();
        const auto reply = DeviceDescriptions::toHTTPResponse(
            DeviceDescriptions::toString(alive->serverName(), alive->serverUUID()));
        return reply ? HTTPResponse::bytes(*reply) : HTTPResponse::empty();
    });
    http->addHandler(HTTPMethod::soapAction,
                     "\"urn:schemas-upnp-org:service:ConnectionManager:1#GetProtocolInfo\"",
                     [](const QVHTTPMessage&) {
                         // Depends on no state of the server, so nothing is captured and no lock
                         // is needed.
                         const auto reply = DeviceDescriptions::protocolInfo().data();
                         return reply ? HTTPResponse::bytes(*reply) : HTTPResponse::empty();
                     });
}

void MediaServer::startup()
{
    // Calling this again, for instance after a setting changed, is fine: act() does nothing if the
    // state already fits, and a fresh re-check replaces the pending one.
    decide();
}

void MediaServer::decide()
{
    // The switch outranks the hours. A re-check still pending is not cancelled here, but it comes
    // back to this test and, while the switch is off, posts no successor, so the chain ends.
    if (!defaults().boolValue(enabledKey)) {
        act(false);
        return;
    }
    // Without daily hours the server simply runs, and no further re-check is needed.
    if (!defaults().boolValue(activeCheckOnKey)) {
        act(true);
        return;
    }
    evaluateWindow();
    // One chain of re-checks: a newer decision replaces the pending one.
    activeCheckToken = std::make_shared<int>(0);
    // Replacing activeCheckToken dropped the last owner of the previous token, so an older
    // callback finds its weak token expired and returns. The hours are looked at every 30 seconds,
    // so a switch can come up to about that much after the set minute.
    MainQueue::postAfter(Clock::Duration(activeCheckInterval),
                         [weak = weak_from_this(), token = std::weak_ptr<int>(activeCheckToken)] {
                             const auto alive = weak.lock();
                             if (!alive || token.expired())
                                 return;
                             alive->decide();
                         });
}

void MediaServer::evaluateWindow()
{
    if (!defaults().boolValue(enabledKey) || !defaults().boolValue(activeCheckOnKey))
        return;
    const auto now = services.clock->now();
    const auto start = todayAt(defaults(), activeStartKey, now);
    auto end = todayAt(defaults(), activeEndKey, now);
    // Both times are needed for a decision. With either one missing the server is neither started
    // nor stopped.
    if (!start || !end)
        return;
    if (*end < *start)
        end = start;
    // The start belongs to the window and the end does not. With 08:00 to 22:00 the server is on
    // at 21:59:59 and off at 22:00:00.
    if (*start <= now && now < *end) {
        act(true);
        return;
    }
    // The order matters: shutdown() reports "off", and the waiting status has to come after it to
    // be the one that stays on display. It is sent again at each re-check outside the hours.
    act(false);
    tell(HTTPServerStatusStatistics::EventStatusType::Kind::waitingForTime);
}

void MediaServer::act(bool on)
{
    if (on)
        start();
    else
        shutdown();
}

void MediaServer::tell(HTTPServerStatusStatistics::EventStatusType::Kind kind)
{
    if (const auto receiver = delegate.lock()) {
        // Only the kind of event and the time are filled in; the other statistics keep their
        // defaults.
        HTTPServerStatusStatistics stats;
        stats.lastEvent.kind = kind;
        stats.lastTransactionAt = services.clock->now();
        receiver->showStatistics(stats);
    }
}

// Does not announce the server, because the port is not known until the listener is ready;
// started() does that later. The second and further calls while running return at once, so
// decide() may ask for "on" as often as it likes.
void MediaServer::start()
{
    if (running)
        return;
    // Set before the listener starts, since started() ignores a listener that reports while this
    // is false.
    running = true;
    std::cout << "MediaServer On" << std::endl;
    tell(HTTPServerStatusStatistics::EventStatusType::Kind::on);
    sources->start();
    // The delegate goes in before the listener starts, so that its report of being ready has a
    // receiver.
    http->setDelegate(forwarder);
    http->start();
}

void MediaServer::shutdown()
{
    if (!running)
        return;
    // Cleared first, so a started() still waiting in the main queue does nothing when it runs.
    running = false;
    std::cout << "MediaServer Off" << std::endl;
    tell(HTTPServerStatusStatistics::EventStatusType::Kind::off);
    sources->stop();
    http->stop();
    // Withdraws the announcement while discovery still runs; after stop() players might go on
    // listing a server that is gone.
    discovery->byebye();
    discovery->stop();
}

void MediaServer::started()
{
    // A listener that became ready after the server stopped publishes nothing: nobody would withdraw it.
    if (!running)
        return;
    const auto url = http->urlNumericHost();
    const auto port = http->port();
    // With no address or port nothing is stored or announced.
    if (!url || !port)
        return;
    // "http://" + host + ":" + port
    const auto hostStart = url->find("://") + 3;
    const auto colon = url->rfind(':');
    environment.access([&](auto& current) {
        current = MediaServerEnvironment{url->substr(hostStart, colon - hostStart), *port};
    });
    // Comes after the address is stored: a player may browse as soon as it hears the announcement,
    // and processRequest() needs that address.
    discovery->publish(uuid, *url);
}

std::string MediaServer::bareReply()
{
    // A 200 without a body, which GET() and POST() use when they have nothing to send.
    return QVHTTPMessage(200, {}, std::nullopt, "", "").data().value_or(std::string());
}

// Runs on a connection strand, so it may touch only what is locked, atomic or fixed since
// construction.
HTTPResponse MediaServer::request(const QVHTTPMessage& message)
{
    LogFunc("SOAPACTION: " + message["SOAPACTION"] + " " + message.method() + " URL:" + message.url() + " " +
            message["User-Agent"]);
    if (message.method() == "GET")
        return GET(message);
    if (message.method() == "POST")
        return POST(message);
    if (message.method() == "SUBSCRIBE")
        return HTTPResponse::bytes(bareReply());
    std::cout << "Unhandled METHOD" << std::endl;
    return HTTPResponse::empty();
}

HTTPResponse MediaServer::GET(const QVHTTPMessage& message)
{
    const auto& path = message.url();
    if (path.starts_with("/file/")) {
        const auto file = downloadRequestToPath(path);
        return file ? HTTPResponse::fileAt(*file) : HTTPResponse::bytes(bareReply());
    }
    // The path must carry the UUID exactly as stored, including its case.
    if (path == "/ContentDirectory/" + uuid + "/scpd.xml" ||
        path == "/ConnectionManager/" + uuid + "/scpd.xml") {
        const auto reply = DeviceDescriptions::toHTTPResponse(serviceDescription());
        return reply ? HTTPResponse::bytes(*reply) : HTTPResponse::bytes(bareReply());
    }
    return HTTPResponse::bytes(bareReply());
}

HTTPResponse MediaServer::POST(const QVHTTPMessage& message)
{
    const std::string action = message["SOAPACTION"];
    const auto capabilities = [](const std::string& name, const std::string& out) {
        // The one property named to clients is dc:title, which is also what listings are sorted
        // by.
        return HTTPResponse::bytes(xmlReply(envelope(name, {{out, "dc:title"}})));
    };
    if (action == std::string(soapPrefix) + "GetSearchCapabilities\"")
        return capabilities("GetSearchCapabilities", "SearchCaps");
    if (action == std::string(soapPrefix) + "GetSortCapabilities\"")
        return capabilities("GetSortCapabilities", "SortCaps");
    if (action == std::string(soapPrefix) + "Browse\"") {
        // A missing body, undecodable XML and missing arguments all end the same way, in a bare
        // 200 instead of a SOAP fault.
        if (!message.bodyData())
            return HTTPResponse::bytes(bareReply());
        const auto xml = XMLUnpacker::decode(*message.bodyData());
        if (!xml)
            return HTTPResponse::bytes(bareReply());
        const auto reply = processSOAPBrowseRequest(*xml);
        if (!reply)
            return HTTPResponse::bytes(bareReply());
        return HTTPResponse::bytes(xmlReply(*reply));
    }
    std::cout << "Unhandled POST" << std::endl;
    return HTTPResponse::bytes(bareReply());
}

std::optional<std::string> MediaServer::processSOAPBrowseRequest(const XMLUnpacker& xml)
{
    const auto& elements = xml.elements;
    // These checks come before the lookup at the end, so at() always finds ObjectID and cannot
    // throw.
    if (elements.empty() || !elements.contains("ObjectID") || !elements.contains("Filter"))
        return std::nullopt;
    const auto count = elements.find("RequestedCount");
    // The count may be absent, but one that is present must be a whole number: "25" passes and
    // "abc" refuses the request.
    if (count != elements.end() && !QVHTTPMessage::decimalInteger(count->second))
        return std::nullopt;
    if (!elements.contains("SortCriteria"))
        return std::nullopt;
    // The listing is whole and in title order whatever the filter, count and criteria.
    return processRequest(elements.at("ObjectID"));
}

// Tries an identifier in a fixed order: the root "0", then the catalogue's own folders such as
// "index:3", then the identifiers given to files and folders. One that fits nowhere still gets a
// well-formed listing with zero items. Until started() has stored an address the result is an
// empty string, because items are built from that address.
std::string MediaServer::processRequest(const std::string& id)
{
    const auto ev = currentEnvironment();
    if (!ev)
        return {};
    std::vector<MediaItemCanBeXML> items;
    if (id == "0") {
        items = sources->defaultRootItems();
        auto folders = sources->folderItems();
        items.insert(items.end(), std::make_move_iterator(folders.begin()),
                     std::make_move_iterator(folders.end()));
    } else if (auto view = sources->processDefaultItem(id, *ev)) {
        items = std::move(*view);
    } else if (const auto url = sources->idToURL(id); url && sources->isWithinSources(*url)) {
        // A folder lists its children with itself as their parent; a file is returned as a listing
        // of one. If it cannot be determined whether the path is a directory, it is treated as a
        // file.
        if (isDirectory(*url).value_or(false))
            items = urlsToContainers(useableItemsInDirectory(*url), id, sources->ids(), *ev);
        else
            items = urlsToContainers({*url}, "dummy", sources->ids(), *ev);
    }
    std::cout << "MediaServer.processRequest response number of items: " << items.size() << std::endl;
    return packageMediaItemsAsXML(std::move(items));
}

std::string MediaServer::packageMediaItemsAsXML(std::vector<MediaItemCanBeXML> items)
{
    // Sorting here gives one order to every listing, whatever order the catalogue delivered.
    sortByTitle(items);
    std::string didl = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                       "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">";
    for (const auto& item : items)
        didl += toXML(item);
    didl += "</DIDL-Lite>";
    // The listing is never cut into pages, so the number returned and the total are the same.
    return packageMediaItemsXMLAsSoap(didl, items.size(), items.size());
}

std::string MediaServer::packageMediaItemsXMLAsSoap(const std::string& didl, std::size_t numberReturned,
                                                    std::size_t totalMatches)
{
    // The DIDL document travels as text within the Result element, so its own markup must be
    // escaped. A title already escaped as "&lt;" becomes "&amp;lt;" here, and a client undoes the
    // two layers in turn.
    return envelope("Browse", {{"Result", xmlEscaped(didl)},
                               {"NumberReturned", std::to_string(numberReturned)},
                               {"TotalMatches", std::to_string(totalMatches)},
                               {"UpdateID", "1"}});
}

// Takes the piece between "/file/" and the next slash. For "/file/AB12/film.mkv" the marker is at
// 0, the piece starts at 6 and the slash is at 10, which gives "AB12". The marker may stand
// anywhere, so a full URL works as well as a path.
std::optional<std::string> MediaServer::downloadURLToID(const std::string& path)
{
    const auto marker = path.find("/file/");
    if (marker == std::string::npos)
        return std::nullopt;
    const auto start = marker + 6;
    const auto slash = path.find('/', start);
    // The identifier must be followed by a slash; "/file/AB12" gives nothing.
    if (slash == std::string::npos)
        return std::nullopt;
    return path.substr(start, slash - start);
}

std::optional<std::filesystem::path> MediaServer::downloadRequestToPath(const std::string& path) const
{
    // The file name after the identifier plays no part. The path comes from idToURL(), so a
    // request cannot spell out a path of its own.
    const auto id = downloadURLToID(path);
    if (!id)
        return std::nullopt;
    const auto url = sources->idToURL(*id);
    // An identifier stays valid for the run, but only what lies inside the folders chosen now is served.
    if (!url || !sources->isWithinSources(*url))
        return std::nullopt;
    return url;
}

// The text is built on the first call and kept for the life of the program, so the returned
// reference stays valid. C++ runs the initialiser of a local static once even when several
// connection strands arrive together.
const std::string& MediaServer::serviceDescription()
{
    static const std::string document = [] {
        struct Argument {
            const char *name, *direction, *variable;
        };
        struct Action {
            const char* name;
            std::vector<Argument> arguments;
        };
        const std::vector<Action> actions{
            {"Browse",
             {{"ObjectID", "in", "A_ARG_TYPE_ObjectID"},
              {"BrowseFlag", "in", "A_ARG_TYPE_BrowseFlag"},
              {"Filter", "in", "A_ARG_TYPE_Filter"},
              {"StartingIndex", "in", "A_ARG_TYPE_Index"},
              {"RequestedCount", "in", "A_ARG_TYPE_Count"},
              {"SortCriteria", "in", "A_ARG_TYPE_SortCriteria"},
              {"Result", "out", "A_ARG_TYPE_Result"},
              {"NumberReturned", "out", "A_ARG_TYPE_Count"},
              {"TotalMatches", "out", "A_ARG_TYPE_Count"},
              {"UpdateID", "out", "A_ARG_TYPE_UpdateID"}}},
            {"GetSearchCapabilities", {{"SearchCaps", "out", "SearchCapabilities"}}},
            {"GetSortCapabilities", {{"SortCaps", "out", "SortCapabilities"}}},
            {"GetSystemUpdateID", {{"Id", "out", "SystemUpdateID"}}},
        };
        struct Variable {
            const char *name, *events, *type;
        };
        // Each variable that an argument above refers to must have an entry here, because the
        // description links the two by name. An action with a new variable needs a row in this
        // table too.
        const std::vector<Variable> variables{
            {"A_ARG_TYPE_BrowseFlag", "no", "string"},
            {"ContainerUpdateIDs", "yes", "string"},
            {"SystemUpdateID", "yes", "ui4"},
            {"A_ARG_TYPE_Count", "no", "ui4"},
            {"A_ARG_TYPE_SortCriteria", "no", "string"},
            {"A_ARG_TYPE_SearchCriteria", "no", "string"},
            {"SortCapabilities", "no", "string"},
            {"A_ARG_TYPE_Index", "no", "ui4"},
            {"A_ARG_TYPE_ObjectID", "no", "string"},
            {"A_ARG_TYPE_UpdateID", "no", "ui4"},
            {"A_ARG_TYPE_Result", "no", "string"},
            {"SearchCapabilities", "no", "string"},
            {"A_ARG_TYPE_Filter", "no", "string"},
            {"A_ARG_TYPE_TagValueList", "no", "string"},
        };
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">\n"
                           "  <specVersion><major>1</major><minor>0</minor></specVersion>\n"
                           "  <actionList>\n";
        for (const auto& action : actions) {
            // Table texts are inserted without escaping, so they must not contain XML markup
            // characters.
            text +=
                "    <action>\n      <name>" + std::string(action.name) + "</name>\n      <argumentList>\n";
            for (const auto& a : action.arguments)
                text += "        <argument><name>" + std::string(a.name) + "</name><direction>" +
                        a.direction + "</direction><relatedStateVariable>" + a.variable +
                        "</relatedStateVariable></argument>\n";
            text += "      </argumentList>\n    </action>\n";
        }
        text += "  </actionList>\n  <serviceStateTable>\n";
        for (const auto& v : variables) {
            text += "    <stateVariable sendEvents=\"" + std::string(v.events) + "\"><name>" + v.name +
                    "</name><dataType>" + v.type + "</dataType>";
            // Wrapped in a string_view to compare the characters; comparing two const char
            // pointers would compare addresses.
            if (std::string_view(v.name) == "A_ARG_TYPE_BrowseFlag")
                text += "<allowedValueList><allowedValue>BrowseMetadata</allowedValue>"
                        "<allowedValue>BrowseDirectChildren</allowedValue></allowedValueList>";
            text += "</stateVariable>\n";
        }
        return text + "  </serviceStateTable>\n</scpd>\n";
    }();
    return document;
}

std::string MediaServer::statusText(const HTTPServerStatusStatistics& stats) const
{
    // Adds the live address and listening state; the static overload works from its arguments
    // alone, so it needs no server.
    return statusText(stats, currentEnvironment(), http->port().has_value());
}

std::string MediaServer::statusText(const HTTPServerStatusStatistics& stats,
                                    const std::optional<MediaServerEnvironment>& reachableAt, bool listening)
{
    using Kind = HTTPServerStatusStatistics::EventStatusType::Kind;
    std::string text;
    switch (stats.lastEvent.kind) {
    case Kind::off:
        return "Off";
    case Kind::waitingForTime:
        return "Waiting for the active hours";
    case Kind::error:
        return stats.lastEvent.error ? "Error: " + stats.lastEvent.error->message : "Error";
    case Kind::on:
        text = "On";
        break;
    case Kind::browsing:
        text = "A player is browsing";
        break;
    case Kind::streaming:
        text = "Streaming \u201c" + lastPathComponent(stats.lastEvent.file) + "\u201d";
        break;
    }
    if (reachableAt)
        return text + " at http://" + reachableAt->idAddress + ":" + std::to_string(reachableAt->port);
    // Reached only without an address: the listener has a port, but no address has been stored for
    // players to use.
    if (listening)
        return text +
               ", but players cannot reach it: this computer has no network address (IPv4) besides its "
               "own loopback";
    // With neither address nor port, as may be the case just after start(), the plain text stands
    // alone.
    return text;
}

} // namespace tarnivo
