#include "core/DefaultsStore.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <utility>

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/FileLock.h"
#include "core/Logger.h"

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

// Reading a file stops keeping pace with the other processes while it is rewritten in place; a few
// looks spread over a fifth of a second see the writer through before the file is judged damaged.
constexpr int damagedRereads = 10;
constexpr useconds_t damagedRereadPauseMicros = 20'000;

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

DefaultsStore::DefaultsStore(std::filesystem::path file) : file(std::move(file)), state(State{}) {}

DefaultsStore& DefaultsStore::standard()
{
    static DefaultsStore* store = [] {
        auto folder = AppFolders::configDirectory();
        if (!folder) {
            Logger::shared().log("No settings folder, settings last only for this run: " +
                                 folder.error().message);
            return new DefaultsStore({});
        }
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
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

void DefaultsStore::reloadIfChanged(State& s) const
{
    if (file.empty())
        return;
    FileIdentity now = identityOf(file);
    if (s.loaded && *s.loaded == now)
        return;
    ++changes;
    s.loaded = now;
    if (!now.exists) {
        s.stored = json::object();
        s.unwritten = false;
        return;
    }
    if (static_cast<std::uintmax_t>(now.size) > maxFileSize) {
        // Not read: it would take its size in memory several times over, and every write would copy
        // it. What we knew stays; the file is kept aside by a second name, as writes replace it.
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
        s.unwritten = true;
        if (kept)
            s.loaded = keptAs;
        Logger::shared().log("Damaged defaults file " + file.string() + ": " + std::to_string(now.size) +
                             " bytes, more than settings take, not read" +
                             (kept ? ", kept it as " + bad.string() : ", could not keep it"));
        return;
    }
    auto read = AtomicFile::readRegular(file, maxFileSize);
    if (read.outcome == AtomicFile::ReadOutcome::notRegular) {
        // A FIFO or a device: reading it could wait for ever. What we knew stays until it is replaced.
        Logger::shared().log("Defaults file " + file.string() + " is not a regular file, not read");
        return;
    }
    if (read.outcome != AtomicFile::ReadOutcome::read) {
        // Unreadable for now (permissions, a vanished or just grown file): keep what we have and try
        // again later.
        s.loaded.reset();
        return;
    }
    std::string text = std::move(read.text);
    ParsedFile parsed = parseDefaults(text);
    // Another program may be rewriting the file in place: look again for a while before judging it.
    for (int look = 0; parsed.damaged && look < damagedRereads; ++look) {
        ::usleep(damagedRereadPauseMicros);
        auto again = AtomicFile::readRegular(file, maxFileSize);
        if (again.outcome != AtomicFile::ReadOutcome::read) {
            s.loaded.reset();
            return;
        }
        if (again.text != text) {
            text = std::move(again.text);
            parsed = parseDefaults(text);
        }
    }
    if (parsed.damaged) {
        // Keys we knew and the damaged file no longer shows are kept; what it still shows wins.
        for (auto it = s.stored.begin(); it != s.stored.end(); ++it)
            if (!parsed.stored.contains(it.key()))
                parsed.stored[it.key()] = it.value();
        bool copied = !AtomicFile::write(badCopyURL(), text).has_value();
        Logger::shared().log(
            "Damaged defaults file " + file.string() + ": read " + std::to_string(parsed.stored.size()) +
            " keys" + (copied ? ", kept a copy in " + badCopyURL().string() : ", could not keep a copy"));
    }
    s.stored = std::move(parsed.stored);
    s.unwritten = parsed.damaged;
}

bool DefaultsStore::writeLocked(State& s, const std::string& text) const
{
    // Through a link to the file it names, so the link stays; never over a FIFO or a device.
    const auto target = AtomicFile::linkTarget(file);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Logger::shared().log("Could not write defaults file " + file.string() + ": not a regular file");
        s.unwritten = true;
        return false;
    }
    if (auto error = AtomicFile::write(target, text)) {
        // The value stays in memory for this process; the file is as it was.
        Logger::shared().log("Could not write defaults file " + file.string() + ": " + error->message);
        s.unwritten = true;
        return false;
    }
    s.loaded = identityOf(file);
    s.unwritten = false;
    return true;
}

bool DefaultsStore::change(std::string_view key, DefaultsValue value)
{
    const std::string name(key);
    auto apply = [&](State& s) {
        if (value.is_null())
            s.stored.erase(name);
        else
            s.stored[name] = value;
    };
    // Callers store what they already hold (a setting at every search): an equal value writes nothing,
    // once the file holds what this store holds.
    auto unchanged = [&](const State& s) {
        if (s.unwritten)
            return false;
        auto it = s.stored.find(name);
        return value.is_null() ? it == s.stored.end() : it != s.stored.end() && *it == value;
    };
    if (file.empty()) {
        state.access(apply);
        ++changes;
        return false;
    }
    if (state.access([&](State& s) {
            reloadIfChanged(s);
            return unchanged(s);
        }))
        return true;
    auto lockFile = file;
    lockFile += ".lock";
    AtomicFile::makeFolders(file.parent_path());
    FileLock fileLock(lockFile);
    // Every writer holds the lock while its temporary file exists: those found now are of writers
    // that died before their rename, and would otherwise stay for ever.
    if (fileLock.isLocked())
        AtomicFile::removeAbandonedTemporaries(AtomicFile::linkTarget(file));
    return state.access([&](State& s) {
        reloadIfChanged(s);
        if (unchanged(s))
            return true;
        std::optional<DefaultsValue> before;
        if (auto it = s.stored.find(name); it != s.stored.end())
            before = *it;
        apply(s);
        std::string text;
        if (auto why = unreadableBecause(toStored(s.stored), text)) {
            // The next start would set the file aside: the change is refused whole.
            if (before)
                s.stored[name] = std::move(*before);
            else
                s.stored.erase(name);
            std::string shownName = name;
            if (shownName.size() > 64) { // cut on a character boundary
                std::size_t cut = 64;
                while (cut > 0 && (static_cast<unsigned char>(shownName[cut]) & 0xc0) == 0x80)
                    --cut;
                shownName = shownName.substr(0, cut) + "…";
            }
            Logger::shared().log("Did not store \"" + shownName + "\" in defaults file " + file.string() + ": " +
                                 *why);
            return false;
        }
        ++changes;
        return writeLocked(s, text);
    });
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
