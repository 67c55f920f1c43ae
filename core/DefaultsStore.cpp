#include "core/DefaultsStore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/FileLock.h"
#include "core/Logger.h"
#include "core/MainQueue.h"

namespace tarnivo {

namespace {

using json = nlohmann::json;

// Data values are written as {"$data": "<base64>"} since JSON text has no binary type.
constexpr const char* dataTag = "$data";
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= bytes[i + 2];
        out += base64Alphabet[(n >> 18) & 63];
        out += base64Alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? base64Alphabet[n & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int v;
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                v = 0;
                ++padding;
            } else if (padding > 0) {
                return std::nullopt; // data after padding
            } else if (const char* p = std::strchr(base64Alphabet, c); p && c != '\0') {
                v = int(p - base64Alphabet);
            } else {
                return std::nullopt;
            }
            n = (n << 6) | std::uint32_t(v);
        }
        out.push_back(std::uint8_t(n >> 16));
        if (padding < 2)
            out.push_back(std::uint8_t(n >> 8));
        if (padding < 1)
            out.push_back(std::uint8_t(n));
    }
    return out;
}

// In-memory form to stored form: binary values become tagged objects.
json toStored(const json& value)
{
    if (value.is_binary())
        return json{{dataTag, base64Encode(value.get_binary())}};
    if (value.is_object()) {
        json out = json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = toStored(it.value());
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& element : value)
            out.push_back(toStored(element));
        return out;
    }
    return value;
}

json fromStored(json value)
{
    if (value.is_object()) {
        if (value.size() == 1 && value.contains(dataTag) && value[dataTag].is_string()) {
            if (auto bytes = base64Decode(value[dataTag].get_ref<const std::string&>()))
                return json::binary(std::move(*bytes));
        }
        for (auto& element : value)
            element = fromStored(std::move(element));
    } else if (value.is_array()) {
        for (auto& element : value)
            element = fromStored(std::move(element));
    }
    return value;
}

// Builds the top-level object while parsing; on a parse error the members that were read whole
// are still there, so a damaged file gives up only what it lost. Nesting deeper than any setting
// needs counts as damage (the conversions after parsing recurse), and so does a text longer than any
// setting holds: its top-level member is left out.
class SalvagingBuilder : public nlohmann::json_sax<json> {
  public:
    static constexpr int maxDepth = 200;

    json top = json::object();
    bool topIsObject = true;
    bool failed = false;
    bool leftOut = false; // members with a text too long

    bool null() override { return add(json()); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t&) override { return add(v); }
    bool string(string_t& v) override { return tooLong(v) ? add(json()) : add(std::move(v)); }
    bool binary(binary_t& v) override { return add(json::binary(std::move(v))); }
    bool start_object(std::size_t) override
    {
        if (depth >= maxDepth)
            return fail();
        if (depth++ == 0)
            return true; // `top` is the top-level object
        frames.push_back({json::object(), {}});
        return true;
    }
    bool key(string_t& k) override
    {
        if (tooLong(k))
            k.clear();
        (frames.empty() ? topKey : frames.back().key) = std::move(k);
        return true;
    }
    bool end_object() override { return endContainer(); }
    bool start_array(std::size_t) override
    {
        if (depth >= maxDepth)
            return fail();
        if (depth++ == 0) {
            topIsObject = false;
            return false;
        }
        frames.push_back({json::array(), {}});
        return true;
    }
    bool end_array() override { return endContainer(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return fail();
    }

  private:
    struct Frame {
        json value;
        std::string key;
    };
    std::vector<Frame> frames;
    std::string topKey;
    int depth = 0;
    bool leavingOut = false; // the top-level member being read holds a text too long

    bool fail()
    {
        failed = true;
        return false;
    }
    bool tooLong(string_t& text)
    {
        if (text.size() <= DefaultsStore::maxValueSize)
            return false;
        leavingOut = true;
        text = {};
        return true;
    }
    bool add(json v)
    {
        if (depth == 0) {
            topIsObject = false; // a bare scalar
            return false;
        }
        if (frames.empty()) {
            if (std::exchange(leavingOut, false))
                leftOut = true;
            else
                top[topKey] = std::move(v);
            return true;
        }
        Frame& f = frames.back();
        if (f.value.is_object())
            f.value[f.key] = std::move(v);
        else
            f.value.push_back(std::move(v));
        return true;
    }
    bool endContainer()
    {
        if (--depth == 0)
            return true;
        json done = std::move(frames.back().value);
        frames.pop_back();
        return add(std::move(done));
    }
};

struct ParsedFile {
    json stored = json::object();
    bool damaged = false;
};

ParsedFile parseDefaults(const std::string& text)
{
    SalvagingBuilder builder;
    bool complete = json::sax_parse(text, &builder, json::input_format_t::json, true, true);
    ParsedFile parsed;
    parsed.damaged = !complete || builder.failed || !builder.topIsObject || builder.leftOut;
    if (builder.topIsObject) {
        for (auto it = builder.top.begin(); it != builder.top.end(); ++it)
            if (!it.value().is_null())
                parsed.stored[it.key()] = fromStored(std::move(it.value()));
    }
    return parsed;
}

std::int64_t nanos(const struct timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// How long a write or a read that waits pauses between two looks at a file being rewritten.
constexpr auto settlePause = std::chrono::milliseconds(20);

// Nanoseconds since 1970 on the clock that file times are taken from (the coarse one: a file written
// after this call is never dated before it).
std::int64_t realtimeNanos()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanos(now);
}

// A name too long for a log line is cut on a character boundary.
std::string shownName(const std::string& name)
{
    if (name.size() <= 64)
        return name;
    std::size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
        --cut;
    return name.substr(0, cut) + "…";
}

// The longest text (key or value) in a stored value.
std::size_t longestText(const json& value)
{
    std::size_t longest = 0;
    if (value.is_string())
        return value.get_ref<const std::string&>().size();
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it)
            longest = std::max({longest, it.key().size(), longestText(it.value())});
    else if (value.is_array())
        for (const auto& element : value)
            longest = std::max(longest, longestText(element));
    return longest;
}

// Encodes the stored form into `text`; says why when the reader would not read it whole.
std::optional<std::string> unreadableBecause(const json& stored, std::string& text)
{
    if (std::size_t longest = longestText(stored); longest > DefaultsStore::maxValueSize)
        return "a text of " + std::to_string(longest) + " bytes, more than a setting holds (" +
               std::to_string(DefaultsStore::maxValueSize) + ")";
    text = stored.dump(2, ' ', false, json::error_handler_t::replace);
    text += '\n';
    if (text.size() > DefaultsStore::maxFileSize)
        return "the file would be " + std::to_string(text.size()) + " bytes, more than settings take (" +
               std::to_string(DefaultsStore::maxFileSize) + ")";
    return std::nullopt;
}

std::int64_t saturatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return INT64_MAX;
    if (d <= -9.2233720368547758e18)
        return INT64_MIN;
    return std::int64_t(d);
}

} // namespace

// What one look at the file found.
struct DefaultsStore::FileRead {
    enum class Kind {
        missing,
        good,       // read whole
        damaged,    // judged damaged: `stored` holds what could be read
        tooLarge,   // not read
        notRegular, // a FIFO or a device
        unreadable, // for now (permissions, vanished while read): tried again at the next access
        changing,   // damaged while another program rewrites it: not judged yet
    };
    Kind kind = Kind::missing;
    FileIdentity identity;
    DefaultsValue stored = DefaultsValue::object();
    bool keptAside = false; // damaged or too large, and its copy is kept as the bad copy
};

DefaultsStore::DefaultsStore(std::filesystem::path file, std::chrono::milliseconds writeDelay)
    : file(std::move(file)), writeDelay(writeDelay), state(State{})
{
}

DefaultsStore::~DefaultsStore()
{
    {
        std::lock_guard lock(queueMutex);
        stopping = true;
    }
    queueChanged.notify_all();
    if (writer.joinable())
        writer.join();
    writePending();
    for (auto& then : afterWrite)
        MainQueue::post(std::move(then));
}

DefaultsStore& DefaultsStore::standard()
{
    static DefaultsStore* store = [] {
        auto folder = AppFolders::configDirectory();
        if (!folder) {
            Logger::shared().log("No settings folder, settings last only for this run: " +
                                 folder.error().message);
            return new DefaultsStore({});
        }
        // Made first, so the log outlives the last write at exit.
        Logger::shared();
        std::atexit([] { standard().flush(); });
        return new DefaultsStore(*folder / "defaults.json");
    }();
    return *store;
}

std::filesystem::path DefaultsStore::badCopyURL() const
{
    auto copy = file;
    copy += ".bad";
    return copy;
}

DefaultsStore::FileIdentity DefaultsStore::identityOf(const std::filesystem::path& path)
{
    return AtomicFile::versionOf(path);
}

DefaultsStore::FileRead DefaultsStore::readFile(bool mayWait) const
{
    using Kind = FileRead::Kind;
    FileIdentity now = identityOf(file);
    if (!now.exists)
        return {Kind::missing, now};
    if (static_cast<std::uintmax_t>(now.size) > maxFileSize) {
        // Not read: it would take its size in memory several times over, and every write would copy
        // it. The file is kept aside by a second name, as writes replace it.
        const auto bad = badCopyURL();
        const auto isThisFile = [&](const FileIdentity& other) {
            return other.exists && other.device == now.device && other.inode == now.inode;
        };
        FileIdentity keptAs = identityOf(bad);
        if (!isThisFile(keptAs)) { // not kept yet, by this process or another
            ::unlink(bad.c_str());
            ::link(file.c_str(), bad.c_str());
            keptAs = identityOf(bad);
        }
        // The new link changed the file's change time; the file stays judged unless it was replaced.
        const bool kept = isThisFile(keptAs);
        Logger::shared().log("Damaged defaults file " + file.string() + ": " + std::to_string(now.size) +
                             " bytes, more than settings take, not read" +
                             (kept ? ", kept it as " + bad.string() : ", could not keep it"));
        return {Kind::tooLarge, kept ? keptAs : now, DefaultsValue::object(), kept};
    }
    // A file that fails to parse while it changes is caught mid-write by another program: it is judged
    // only once it has stood still for the settle time, by its own date or by our looking.
    const auto start = std::chrono::steady_clock::now();
    auto sameSince = start;
    for (;;) {
        auto read = AtomicFile::readRegular(file, maxFileSize);
        if (read.outcome == AtomicFile::ReadOutcome::notRegular) {
            // A FIFO or a device: reading it could wait for ever.
            Logger::shared().log("Defaults file " + file.string() + " is not a regular file, not read");
            return {Kind::notRegular, now};
        }
        std::optional<ParsedFile> parsed;
        if (read.outcome == AtomicFile::ReadOutcome::read) {
            parsed = parseDefaults(read.text);
            if (!parsed->damaged)
                return {Kind::good, now, std::move(parsed->stored)};
            const auto settle = std::chrono::duration_cast<std::chrono::nanoseconds>(settleTime).count();
            const bool settled = realtimeNanos() - now.modifiedNanos >= settle ||
                                 std::chrono::steady_clock::now() - sameSince >= settleTime;
            if (settled) {
                const bool copied = !AtomicFile::write(badCopyURL(), read.text).has_value();
                Logger::shared().log(
                    "Damaged defaults file " + file.string() + ": read " +
                    std::to_string(parsed->stored.size()) + " keys" +
                    (copied ? ", kept a copy in " + badCopyURL().string() : ", could not keep a copy"));
                return {Kind::damaged, now, std::move(parsed->stored), copied};
            }
        }
        const Kind notNow = parsed ? Kind::changing : Kind::unreadable;
        if (!mayWait || std::chrono::steady_clock::now() - start >= settleWaitLimit)
            return {notNow, now};
        std::this_thread::sleep_for(settlePause);
        const FileIdentity next = identityOf(file);
        if (!next.exists)
            return {Kind::missing, next};
        if (next != now)
            sameSince = std::chrono::steady_clock::now();
        now = next;
    }
}

void DefaultsStore::adopt(State& s, FileRead read) const
{
    using Kind = FileRead::Kind;
    ++changes;
    switch (read.kind) {
    case Kind::missing:
    case Kind::good:
        s.stored = std::move(read.stored);
        s.unwritten = false;
        s.keepFile = false;
        s.loaded = read.identity;
        break;
    case Kind::damaged:
        // Keys we knew and the damaged file no longer shows are kept; what it still shows wins.
        for (auto it = s.stored.begin(); it != s.stored.end(); ++it)
            if (!read.stored.contains(it.key()))
                read.stored[it.key()] = it.value();
        s.stored = std::move(read.stored);
        [[fallthrough]];
    case Kind::tooLarge:
        // What we knew stays. The file may be replaced once its copy is kept.
        s.unwritten = true;
        s.keepFile = !read.keptAside;
        s.loaded = read.identity;
        break;
    case Kind::notRegular:
        // What we knew stays until it is replaced.
        s.loaded = read.identity;
        s.keepFile = true;
        break;
    case Kind::unreadable:
    case Kind::changing:
        // What we knew stays; the next access looks again.
        s.keepFile = true;
        if (read.kind == Kind::unreadable)
            s.loaded.reset();
        break;
    }
    s.firstRead = false;
    if (read.kind == Kind::good || read.kind == Kind::damaged) {
        // A key the other process changed after our change was made: the last change wins.
        std::erase_if(s.pending, [&](const auto& entry) {
            const auto& [key, change] = entry;
            const auto it = s.stored.find(key);
            const DefaultsValue theirs = it != s.stored.end() ? *it : DefaultsValue();
            return theirs != change.base && read.identity.modifiedNanos >= change.madeAt;
        });
    }
    for (const auto& [key, change] : s.pending) {
        if (change.value.is_null())
            s.stored.erase(key);
        else
            s.stored[key] = change.value;
    }
}

void DefaultsStore::reloadIfChanged(State& s) const
{
    if (file.empty())
        return;
    if (s.loaded && *s.loaded == identityOf(file))
        return;
    adopt(s, readFile(s.firstRead));
}

bool DefaultsStore::change(std::string_view key, DefaultsValue value)
{
    const std::string name(key);
    // Callers store what they already hold (a setting at every search): an equal value writes nothing,
    // once the file holds what this store holds.
    auto unchanged = [&](const State& s) {
        if (s.unwritten)
            return false;
        auto it = s.stored.find(name);
        return value.is_null() ? it == s.stored.end() : it != s.stored.end() && *it == value;
    };
    const bool accepted = state.access([&](State& s) {
        reloadIfChanged(s);
        if (unchanged(s))
            return true;
        std::optional<DefaultsValue> before;
        if (auto it = s.stored.find(name); it != s.stored.end())
            before = *it;
        if (value.is_null())
            s.stored.erase(name);
        else
            s.stored[name] = value;
        std::string text;
        if (auto why = unreadableBecause(toStored(s.stored), text)) {
            // The next start would set the file aside: the change is refused whole.
            if (before)
                s.stored[name] = std::move(*before);
            else
                s.stored.erase(name);
            Logger::shared().log("Did not store \"" + shownName(name) + "\" in defaults file " +
                                 file.string() + ": " + *why);
            return false;
        }
        ++changes;
        if (!file.empty()) {
            const auto earlier = s.pending.find(name);
            DefaultsValue base = earlier != s.pending.end() ? earlier->second.base : before.value_or(nullptr);
            s.pending[name] = {value, ++s.serial, std::move(base), realtimeNanos()};
        }
        return true;
    });
    if (!accepted || file.empty())
        return false;
    requestWrite(writeDelay);
    return true;
}

bool DefaultsStore::writePending()
{
    std::lock_guard one(writing);
    if (file.empty())
        return false;
    const auto known = state.access([](State& s) -> std::optional<std::optional<FileIdentity>> {
        if (s.pending.empty() && !s.unwritten)
            return std::nullopt;
        return s.loaded;
    });
    if (!known)
        return true; // nothing to write
    auto lockFile = file;
    lockFile += ".lock";
    AtomicFile::makeFolders(file.parent_path());
    FileLock fileLock(lockFile);
    // Every writer holds the lock while its temporary file exists: those found now are of writers
    // that died before their rename, and would otherwise stay for ever.
    const auto target = AtomicFile::linkTarget(file);
    if (fileLock.isLocked())
        AtomicFile::removeAbandonedTemporaries(target, AtomicFile::EarlierNames::remove);
    // What the file holds now, read outside the state so readers go on while a rewrite settles.
    std::optional<FileRead> read;
    if (!*known || **known != identityOf(file))
        read = readFile(true);

    // Through a link to the file it names, so the link stays, with the mode that file has; never over a
    // FIFO or a device.
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;

    std::map<std::string, std::uint64_t> written; // the serial of each change this write carries
    std::string text;
    const auto failure = [&](const std::string& why) {
        state.access([&](State& s) {
            s.unwritten = true;
            if (s.lastWriteFailure == why)
                return;
            s.lastWriteFailure = why;
            // The values stay in memory for this process; the file is as it was.
            Logger::shared().log("Could not write defaults file " + file.string() + ": " + why);
        });
        return false;
    };
    const auto refusal = state.access([&](State& s) -> std::optional<std::string> {
        if (read)
            adopt(s, std::move(*read));
        if (exists && !S_ISREG(st.st_mode))
            return std::string("not a regular file");
        if (s.keepFile)
            return std::string("it holds settings that could not be read, kept as they are");
        if (auto why = unreadableBecause(toStored(s.stored), text))
            return why;
        for (const auto& [key, change] : s.pending)
            written[key] = change.serial;
        return std::nullopt;
    });
    if (refusal)
        return failure(*refusal);
    if (auto error = AtomicFile::write(target, text, exists ? st.st_mode & 0777 : 0600))
        return failure(error->message);
    const FileIdentity now = identityOf(file);
    state.access([&](State& s) {
        for (const auto& [key, serial] : written)
            if (auto it = s.pending.find(key); it != s.pending.end() && it->second.serial == serial)
                s.pending.erase(it);
        s.loaded = now;
        s.unwritten = false;
        s.lastWriteFailure.clear();
    });
    return true;
}

void DefaultsStore::requestWrite(std::chrono::steady_clock::duration delay, std::function<void()> then)
{
    {
        std::lock_guard lock(queueMutex);
        if (then)
            afterWrite.push_back(std::move(then));
        const auto due = std::chrono::steady_clock::now() + delay;
        if (!writeDue || due < dueAt)
            dueAt = due;
        writeDue = true;
        if (!stopping && !writer.joinable())
            writer = std::thread([this] { writerLoop(); });
    }
    queueChanged.notify_all();
}

void DefaultsStore::writerLoop()
{
    std::unique_lock lock(queueMutex);
    for (;;) {
        queueChanged.wait(lock, [&] { return stopping || writeDue; });
        // Changes made meanwhile join this write.
        while (!stopping && std::chrono::steady_clock::now() < dueAt)
            queueChanged.wait_until(lock, dueAt);
        if (stopping)
            return; // the destructor writes the rest
        writeDue = false;
        auto then = std::exchange(afterWrite, {});
        lock.unlock();
        writePending();
        for (auto& done : then)
            MainQueue::post(std::move(done));
        lock.lock();
    }
}

bool DefaultsStore::flush()
{
    return writePending() && state.access([](State& s) { return s.pending.empty(); });
}

void DefaultsStore::synchronize(std::function<void()> then)
{
    if (file.empty())
        MainQueue::post(std::move(then));
    else
        requestWrite(std::chrono::steady_clock::duration::zero(), std::move(then));
}

void DefaultsStore::registerDefaults(const DefaultsValue& defaults)
{
    if (!defaults.is_object())
        return;
    state.access([&](State& s) {
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            s.registered[it.key()] = it.value();
        ++changes;
    });
}

std::optional<DefaultsValue> DefaultsStore::storedObject(std::string_view key) const
{
    return state.access([&](State& s) -> std::optional<DefaultsValue> {
        reloadIfChanged(s);
        auto it = s.stored.find(key);
        if (it == s.stored.end())
            return std::nullopt;
        return *it;
    });
}

std::optional<DefaultsValue> DefaultsStore::registeredObject(std::string_view key) const
{
    return state.access([&](State& s) -> std::optional<DefaultsValue> {
        if (auto it = s.registered.find(key); it != s.registered.end())
            return *it;
        return std::nullopt;
    });
}

std::optional<DefaultsValue> DefaultsStore::object(std::string_view key) const
{
    return state.access([&](State& s) -> std::optional<DefaultsValue> {
        reloadIfChanged(s);
        if (auto it = s.stored.find(key); it != s.stored.end())
            return *it;
        if (auto it = s.registered.find(key); it != s.registered.end())
            return *it;
        return std::nullopt;
    });
}

bool DefaultsStore::boolValue(std::string_view key) const
{
    auto v = object(key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0;
    return false;
}

std::int64_t DefaultsStore::integer(std::string_view key) const
{
    auto v = object(key);
    if (!v)
        return 0;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float())
        return saturatedInteger(v->get<double>());
    return 0;
}

double DefaultsStore::doubleValue(std::string_view key) const
{
    auto v = object(key);
    if (!v)
        return 0;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number())
        return v->get<double>();
    return 0;
}

std::optional<std::string> DefaultsStore::string(std::string_view key) const
{
    auto v = object(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::optional<DefaultsData> DefaultsStore::data(std::string_view key) const
{
    auto v = object(key);
    if (!v || !v->is_binary())
        return std::nullopt;
    const auto& bytes = v->get_binary();
    return DefaultsData(bytes.begin(), bytes.end());
}

std::optional<DefaultsValue> DefaultsStore::array(std::string_view key) const
{
    auto v = object(key);
    if (!v || !v->is_array())
        return std::nullopt;
    return v;
}

std::optional<DefaultsValue> DefaultsStore::dictionary(std::string_view key) const
{
    auto v = object(key);
    if (!v || !v->is_object())
        return std::nullopt;
    return v;
}

bool DefaultsStore::set(std::string_view key, DefaultsValue value)
{
    return change(key, std::move(value));
}

bool DefaultsStore::setData(std::string_view key, const DefaultsData& bytes)
{
    return change(key, json::binary(bytes));
}

bool DefaultsStore::removeObject(std::string_view key)
{
    return change(key, nullptr);
}

} // namespace tarnivo
