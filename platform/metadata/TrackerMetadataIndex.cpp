#include "platform/metadata/TrackerMetadataIndex.h"

#include "platform/metadata/TrackerQueryTranslator.h"

#include "core/LogFunc.h"

#include <libtracker-sparql/tracker-sparql.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace tarnivo {

namespace {

constexpr const char* fileIndexerService = "org.freedesktop.Tracker3.Miner.Files";
constexpr int busCallTimeoutMs = 5000;

gboolean runFunction(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroyFunction(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

std::string takeMessage(GError* error)
{
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// Without a session bus address GLib would try to start a bus of its own; a session without one has
// no index.
bool sessionBusLikelyPresent()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool busNameAvailable(GDBusConnection* bus, const char* name)
{
    GError* error = nullptr;
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, busCallTimeoutMs, nullptr, &error);
    if (!owned) {
        g_clear_error(&error);
        return false;
    }
    gboolean hasOwner = FALSE;
    g_variant_get(owned, "(b)", &hasOwner);
    g_variant_unref(owned);
    if (hasOwner)
        return true;

    GVariant* activatable = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, busCallTimeoutMs, nullptr, &error);
    if (!activatable) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    GVariantIter* names = nullptr;
    const gchar* each = nullptr;
    g_variant_get(activatable, "(as)", &names);
    while (g_variant_iter_loop(names, "&s", &each))
        found = found || g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(activatable);
    return found;
}

std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<MetadataValue> parseValue(const NepomukMapping& mapping, const char* raw)
{
    if (!raw)
        return std::nullopt;
    std::string_view text(raw);
    if (mapping.isList) {
        std::vector<std::string> values;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\x1f', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string value(text.substr(start, end - start));
            if (std::find(values.begin(), values.end(), value) == values.end())
                values.push_back(std::move(value));
            start = end + 1;
        }
        return values;
    }
    // A single value; several joined ones can only come from inconsistent data: take the first.
    text = text.substr(0, text.find('\x1f'));
    switch (mapping.kind) {
    case NepomukMapping::Kind::text:
    case NepomukMapping::Kind::fileURL:
        return std::string(text);
    case NepomukMapping::Kind::integer: {
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && ptr == text.data() + text.size())
            return value;
        if (std::optional<double> d = parseDouble(text); d && *d >= -9.2e18 && *d <= 9.2e18)
            return std::int64_t(*d);
        return std::nullopt;
    }
    case NepomukMapping::Kind::number:
        if (std::optional<double> d = parseDouble(text))
            return *d;
        return std::nullopt;
    case NepomukMapping::Kind::date: {
        GTimeZone* utc = g_time_zone_new_utc();
        GDateTime* date = g_date_time_new_from_iso8601(std::string(text).c_str(), utc);
        g_time_zone_unref(utc);
        if (!date)
            return std::nullopt;
        double seconds = double(g_date_time_to_unix(date)) + g_date_time_get_microsecond(date) / 1e6;
        g_date_time_unref(date);
        return MetadataDate{seconds};
    }
    }
    return std::nullopt;
}

} // namespace

struct TrackerMetadataIndex::Impl {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    TrackerSparqlConnection* connection = nullptr;
    TrackerNotifier* notifier = nullptr;
    GDBusConnection* bus = nullptr;

    // Whether the store could be reached; a session index learns it on its own thread.
    std::shared_future<bool> connected;

    std::mutex mutex;
    bool closed = false;
    // Called whenever the store changed, on whichever thread learnt it.
    std::vector<std::weak_ptr<std::function<void()>>> changeListeners;

    Impl()
    {
        std::promise<void> ready;
        thread = std::thread([this, &ready] {
            pthread_setname_np(pthread_self(), "tarnivo-tracker");
            context = g_main_context_new();
            loop = g_main_loop_new(context, FALSE);
            g_main_context_push_thread_default(context);
            ready.set_value();
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
        });
        ready.get_future().wait();
    }

    ~Impl() { close(); }

    // Runs fn later on the store's thread; nothing once the index is closed.
    void post(std::function<void()> fn)
    {
        std::lock_guard lock(mutex);
        if (closed)
            return;
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, runFunction, new std::function<void()>(std::move(fn)), destroyFunction);
        g_source_attach(source, context);
        g_source_unref(source);
    }

    // Runs fn on the store's thread and waits; never call it from that thread.
    template <typename Fn> auto sync(Fn fn) -> std::invoke_result_t<Fn&>
    {
        using R = std::invoke_result_t<Fn&>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        auto result = task->get_future();
        {
            std::lock_guard lock(mutex);
            if (closed)
                throw TrackerIndexError("the index is closed");
            GSource* source = g_idle_source_new();
            g_source_set_callback(source, runFunction, new std::function<void()>([task] { (*task)(); }),
                                  destroyFunction);
            g_source_attach(source, context);
            g_source_unref(source);
        }
        return result.get();
    }

    void addChangeListener(const std::shared_ptr<std::function<void()>>& listener)
    {
        std::lock_guard lock(mutex);
        std::erase_if(changeListeners, [](const auto& weak) { return weak.expired(); });
        changeListeners.push_back(listener);
    }

    // Tells every live query that the store changed.
    void storeChanged()
    {
        std::vector<std::shared_ptr<std::function<void()>>> listeners;
        {
            std::lock_guard lock(mutex);
            for (const auto& weak : changeListeners)
                if (auto listener = weak.lock())
                    listeners.push_back(std::move(listener));
        }
        for (const auto& listener : listeners)
            (*listener)();
    }

    // The notifier hands its events to the process's default GLib context, which the application's Qt
    // event loop runs; the listeners only post work to the store's thread, so any thread may call them.
    static void onEvents(TrackerNotifier*, const gchar*, const gchar*, GPtrArray*, gpointer data)
    {
        static_cast<Impl*>(data)->storeChanged();
    }

    // On the store's thread, once the connection exists.
    void watchChanges()
    {
        notifier = tracker_sparql_connection_create_notifier(connection);
        if (!notifier)
            return;
        g_signal_connect(notifier, "events", G_CALLBACK(onEvents), this);
    }

    void close()
    {
        {
            std::lock_guard lock(mutex);
            if (closed)
                return;
        }
        sync([this] {
            if (notifier) {
                g_signal_handlers_disconnect_by_data(notifier, this);
                g_clear_object(&notifier);
            }
            if (connection) {
                tracker_sparql_connection_close(connection);
                g_clear_object(&connection);
            }
            g_clear_object(&bus);
            g_main_loop_quit(loop);
        });
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // On the store's thread: every row the query selects that the predicate matches.
    MetadataQuery::Results execute(const TrackerQueryText& query, const MetadataPredicate& predicate,
                                   std::string& error)
    {
        MetadataQuery::Results results;
        if (!connection)
            return results;
        GError* gerror = nullptr;
        TrackerSparqlStatement* statement =
            tracker_sparql_connection_query_statement(connection, query.sparql.c_str(), nullptr, &gerror);
        if (!statement) {
            error = takeMessage(gerror);
            return results;
        }
        for (const TrackerQueryText::Binding& binding : query.bindings) {
            const char* name = binding.name.c_str();
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        tracker_sparql_statement_bind_string(statement, name, v.c_str());
                    } else if constexpr (std::is_same_v<T, std::int64_t>) {
                        tracker_sparql_statement_bind_int(statement, name, v);
                    } else if constexpr (std::is_same_v<T, double>) {
                        tracker_sparql_statement_bind_double(statement, name, v);
                    } else if constexpr (std::is_same_v<T, MetadataDate>) {
                        GDateTime* date = g_date_time_new_from_unix_utc(0);
                        GDateTime* moved = g_date_time_add_seconds(date, v.secondsSince1970);
                        tracker_sparql_statement_bind_datetime(statement, name, moved ? moved : date);
                        if (moved)
                            g_date_time_unref(moved);
                        g_date_time_unref(date);
                    } else {
                        gchar* uri = g_filename_to_uri(v.path.c_str(), nullptr, nullptr);
                        // A path that has no URI form matches no stored URL.
                        tracker_sparql_statement_bind_string(statement, name, uri ? uri : "");
                        g_free(uri);
                    }
                },
                binding.value);
        }
        TrackerSparqlCursor* cursor = tracker_sparql_statement_execute(statement, nullptr, &gerror);
        g_object_unref(statement);
        if (!cursor) {
            error = takeMessage(gerror);
            return results;
        }
        while (tracker_sparql_cursor_next(cursor, nullptr, &gerror)) {
            const char* url = tracker_sparql_cursor_get_string(cursor, 1, nullptr);
            gchar* path = url ? g_filename_from_uri(url, nullptr, nullptr) : nullptr;
            if (!path)
                continue;
            std::map<std::string, MetadataValue> attributes;
            attributes.emplace(MetadataAttribute::path, std::string(path));
            g_free(path);
            bool isFolder = tracker_sparql_cursor_get_boolean(cursor, 2);
            for (std::size_t i = 0; i < query.columns.size(); ++i) {
                const NepomukMapping& mapping = *query.columns[i];
                const char* raw = tracker_sparql_cursor_is_bound(cursor, int(i) + 3)
                                      ? tracker_sparql_cursor_get_string(cursor, int(i) + 3, nullptr)
                                      : nullptr;
                if (std::optional<MetadataValue> value = parseValue(mapping, raw))
                    attributes.emplace(std::string(mapping.attribute), std::move(*value));
            }
            MetadataItem item(std::move(attributes), isFolder);
            if (!predicate.evaluate(item))
                continue;
            results.push_back(std::make_shared<const MetadataItem>(finishItem(std::move(item))));
        }
        if (gerror)
            error = takeMessage(gerror);
        g_object_unref(cursor);
        return results;
    }

    // What a result carries: the fixed attributes, a creation date (0 where the file system keeps
    // none) and none of the bulky text content that was only read for matching.
    static MetadataItem finishItem(MetadataItem item)
    {
        std::map<std::string, MetadataValue> attributes = item.attributes();
        attributes.erase("kMDItemTextContent");
        attributes.emplace(MetadataAttribute::fsCreationDate, MetadataDate{0});
        return MetadataItem(std::move(attributes), item.isFolder());
    }
};

namespace {

class TrackerMetadataQuery final : public MetadataQuery {
  public:
    explicit TrackerMetadataQuery(std::weak_ptr<TrackerMetadataIndex::Impl> index) : index_(std::move(index))
    {
    }

  protected:
    void startGathering(const MetadataPredicate& predicate, const std::vector<std::string>& scopes) override
    {
        auto index = index_.lock();
        if (!index) {
            deliverResults({});
            return;
        }
        auto state = std::make_shared<State>();
        state->predicate = predicate;
        state->query = TrackerQueryTranslator::translate(predicate, scopes);
        state_ = state;
        std::weak_ptr<MetadataQuery> weakSelf = weak_from_this();
        std::weak_ptr<State> weakState = state;
        Impl* impl = index.get();
        // The listener may run on any thread (the notifier's events come on the default GLib context):
        // one pass waits at most, however many changes come.
        listener_ = std::make_shared<std::function<void()>>([weakSelf, weakState, impl] {
            auto state = weakState.lock();
            if (!state || state->stopped || state->passQueued.exchange(true))
                return;
            impl->post([weakSelf, weakState, impl] { runPass(weakSelf, weakState, impl); });
        });
        index->addChangeListener(listener_);
        index->post([weakSelf, weakState, impl] { runPass(weakSelf, weakState, impl); });
    }

    void stopGathering() override
    {
        if (state_)
            state_->stopped = true;
        listener_.reset();
    }

  private:
    using Impl = TrackerMetadataIndex::Impl;

    struct State {
        MetadataPredicate predicate;
        TrackerQueryText query;
        std::atomic<bool> stopped{false};
        std::atomic<bool> passQueued{false};
        // Touched only on the store's thread.
        bool delivered = false;
        std::vector<MetadataItem> last;
    };

    // On the store's thread: runs the query and hands over the results when they changed.
    static void runPass(const std::weak_ptr<MetadataQuery>& weakSelf, const std::weak_ptr<State>& weakState,
                        Impl* impl)
    {
        auto state = weakState.lock();
        auto self = std::static_pointer_cast<TrackerMetadataQuery>(weakSelf.lock());
        if (!state || !self || state->stopped)
            return;
        state->passQueued = false;
        std::string error;
        Results results = impl->execute(state->query, state->predicate, error);
        if (!error.empty()) {
            LogFunc("metadata index query failed: " + error);
            if (state->delivered)
                return;
        }
        std::vector<MetadataItem> items;
        items.reserve(results.size());
        for (const auto& item : results)
            items.push_back(*item);
        if (state->delivered && items == state->last)
            return;
        state->delivered = true;
        state->last = std::move(items);
        self->deliverResults(std::move(results));
    }

    std::weak_ptr<Impl> index_;
    std::shared_ptr<State> state_;
    std::shared_ptr<std::function<void()>> listener_;
};

} // namespace

TrackerMetadataIndex::TrackerMetadataIndex(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

TrackerMetadataIndex::~TrackerMetadataIndex()
{
    impl_->close();
}

std::shared_ptr<TrackerMetadataIndex> TrackerMetadataIndex::connectToSessionLater()
{
    if (!sessionBusLikelyPresent())
        return nullptr;
    auto impl = std::make_shared<Impl>();
    auto attempt = std::make_shared<std::promise<bool>>();
    impl->connected = attempt->get_future().share();
    // Queries post their passes to the same thread after this, so they run once the attempt is over.
    impl->post([impl = impl.get(), attempt] {
        GError* error = nullptr;
        impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!impl->bus) {
            g_clear_error(&error);
        } else if (busNameAvailable(impl->bus, fileIndexerService)) {
            impl->connection =
                tracker_sparql_connection_bus_new(fileIndexerService, nullptr, impl->bus, &error);
            g_clear_error(&error);
            if (impl->connection)
                impl->watchChanges();
        }
        attempt->set_value(impl->connection != nullptr);
    });
    return std::shared_ptr<TrackerMetadataIndex>(new TrackerMetadataIndex(std::move(impl)));
}

std::shared_ptr<TrackerMetadataIndex> TrackerMetadataIndex::connectToSession()
{
    auto index = connectToSessionLater();
    return index && index->hasIndex() ? index : nullptr;
}

bool TrackerMetadataIndex::hasIndex() const
{
    return impl_->connected.get();
}

std::shared_ptr<TrackerMetadataIndex> TrackerMetadataIndex::openLocalStore(const std::string& folder)
{
    auto impl = std::make_shared<Impl>();
    std::string error = impl->sync([&impl, &folder] {
        GError* gerror = nullptr;
        GFile* store = g_file_new_for_path(folder.c_str());
        GFile* ontology = tracker_sparql_get_ontology_nepomuk();
        impl->connection = tracker_sparql_connection_new(TRACKER_SPARQL_CONNECTION_FLAGS_NONE, store,
                                                         ontology, nullptr, &gerror);
        g_object_unref(store);
        g_object_unref(ontology);
        // A private store changes only through update(), which tells the queries itself: the
        // notifier's own lookups would run on the store's worker threads and race its closing.
        if (!impl->connection)
            return takeMessage(gerror);
        return std::string();
    });
    {
        std::promise<bool> opened;
        opened.set_value(error.empty());
        impl->connected = opened.get_future().share();
    }
    if (!error.empty())
        throw TrackerIndexError("cannot open the metadata store in " + folder + ": " + error);
    return std::shared_ptr<TrackerMetadataIndex>(new TrackerMetadataIndex(std::move(impl)));
}

std::shared_ptr<MetadataQuery> TrackerMetadataIndex::makeQuery()
{
    return std::make_shared<TrackerMetadataQuery>(impl_);
}

std::optional<MetadataValue> TrackerMetadataIndex::valueOfFile(const std::string& path,
                                                               const std::string& attribute)
{
    const NepomukMapping* mapping = NepomukMapping::find(attribute);
    if (!mapping || mapping->subject != NepomukMapping::Subject::file || mapping->isList ||
        mapping->kind == NepomukMapping::Kind::fileURL)
        return std::nullopt;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return std::nullopt;
    const std::string url = uri;
    g_free(uri);
    // The file's own URL picks the one row, so the store looks it up rather than scanning.
    const std::string sparql = "SELECT ?v WHERE { ?u a nfo:FileDataObject ; nie:url ~url ; " +
                               std::string(mapping->path) + " ?v } LIMIT 1";
    try {
        return impl_->sync([&]() -> std::optional<MetadataValue> {
            if (!impl_->connection)
                return std::nullopt;
            GError* error = nullptr;
            TrackerSparqlStatement* statement =
                tracker_sparql_connection_query_statement(impl_->connection, sparql.c_str(), nullptr, &error);
            if (!statement) {
                LogFunc("metadata index lookup failed: " + takeMessage(error));
                return std::nullopt;
            }
            tracker_sparql_statement_bind_string(statement, "url", url.c_str());
            TrackerSparqlCursor* cursor = tracker_sparql_statement_execute(statement, nullptr, &error);
            g_object_unref(statement);
            if (!cursor) {
                LogFunc("metadata index lookup failed: " + takeMessage(error));
                return std::nullopt;
            }
            std::optional<MetadataValue> value;
            if (tracker_sparql_cursor_next(cursor, nullptr, &error))
                value = parseValue(*mapping, tracker_sparql_cursor_get_string(cursor, 0, nullptr));
            g_clear_error(&error);
            g_object_unref(cursor);
            return value;
        });
    } catch (const TrackerIndexError&) {
        return std::nullopt; // the index was closed meanwhile
    }
}

void TrackerMetadataIndex::update(const std::string& sparql)
{
    std::string error = impl_->sync([this, &sparql] {
        GError* gerror = nullptr;
        tracker_sparql_connection_update(impl_->connection, sparql.c_str(), nullptr, &gerror);
        if (gerror)
            return takeMessage(gerror);
        impl_->storeChanged();
        return std::string();
    });
    if (!error.empty())
        throw TrackerIndexError("metadata store update failed: " + error);
}

} // namespace tarnivo
