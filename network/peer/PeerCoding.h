#pragma once

// The peer protocol's coding: every message is one compact JSON object whose keys a type lists once, in
// the order they are written, through `fields(v)`; the same list reads it back with strict types.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/Uuid.h"

namespace tarnivo {

class SearchResult;
enum class SidebarNodeCategory : int;

// A byte buffer, coded as standard Base64 text.
struct Bytes {
    std::string bytes;
    bool operator==(const Bytes&) const = default;
};

// The coded form of an index path: {"indexes": [...]}.
struct IndexPath {
    std::vector<std::int64_t> indexes;
    bool operator==(const IndexPath&) const = default;
};

namespace peercoding {

template <typename T>
concept Record = requires(T& t)
{
    t.fields([](const char*, auto&) {});
};

// Deeper nesting (of sidebar nodes) than this makes a message unreadable.
inline constexpr int maximumDepth = 32;

nlohmann::ordered_json write(const std::string& value);
nlohmann::ordered_json write(std::int64_t value);
nlohmann::ordered_json write(bool value);
nlohmann::ordered_json write(const Bytes& value);
nlohmann::ordered_json write(const Uuid& value);
nlohmann::ordered_json write(const IndexPath& value);
nlohmann::ordered_json write(const SearchResult& value);
nlohmann::ordered_json write(SidebarNodeCategory value);

bool read(const nlohmann::json& json, std::string& out, int depth);
bool read(const nlohmann::json& json, std::int64_t& out, int depth);
bool read(const nlohmann::json& json, bool& out, int depth);
bool read(const nlohmann::json& json, Bytes& out, int depth);
bool read(const nlohmann::json& json, Uuid& out, int depth);
bool read(const nlohmann::json& json, IndexPath& out, int depth);
bool read(const nlohmann::json& json, SearchResult& out, int depth);
bool read(const nlohmann::json& json, SidebarNodeCategory& out, int depth);

template <Record T> nlohmann::ordered_json write(const T& record);
template <typename T> nlohmann::ordered_json write(const std::vector<T>& values)
{
    auto array = nlohmann::ordered_json::array();
    for (const auto& value : values)
        array.push_back(write(value));
    return array;
}
template <typename T> nlohmann::ordered_json write(const std::map<std::string, T>& values)
{
    auto object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values)
        object[key] = write(value);
    return object;
}

template <Record T> bool read(const nlohmann::json& json, T& out, int depth);
template <typename T> bool read(const nlohmann::json& json, std::vector<T>& out, int depth)
{
    if (!json.is_array())
        return false;
    out.clear();
    for (const auto& element : json) {
        T value{};
        if (!read(element, value, depth))
            return false;
        out.push_back(std::move(value));
    }
    return true;
}
template <typename T> bool read(const nlohmann::json& json, std::map<std::string, T>& out, int depth)
{
    if (!json.is_object())
        return false;
    out.clear();
    for (const auto& [key, element] : json.items()) {
        T value{};
        if (!read(element, value, depth))
            return false;
        out.emplace(key, std::move(value));
    }
    return true;
}

struct Writer {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    template <typename T> void operator()(const char* key, const T& value) { object[key] = write(value); }
    template <typename T> void operator()(const char* key, const std::optional<T>& value)
    {
        if (value)
            object[key] = write(*value);
    }
};

struct Reader {
    const nlohmann::json& object;
    int depth;
    bool ok = true;
    template <typename T> void operator()(const char* key, T& out)
    {
        auto it = object.find(key);
        ok = ok && it != object.end() && read(*it, out, depth);
    }
    template <typename T> void operator()(const char* key, std::optional<T>& out)
    {
        auto it = object.find(key);
        if (!ok || it == object.end())
            return;
        T value{};
        ok = read(*it, value, depth);
        if (ok)
            out = std::move(value);
    }
};

template <Record T> nlohmann::ordered_json write(const T& record)
{
    Writer writer;
    const_cast<T&>(record).fields(writer); // fields() only reads through a Writer
    return std::move(writer.object);
}

template <Record T> bool read(const nlohmann::json& json, T& out, int depth)
{
    if (!json.is_object() || depth > maximumDepth)
        return false;
    Reader reader{json, depth + 1};
    out.fields(reader);
    return reader.ok;
}

} // namespace peercoding

// A message's JSON bytes.
template <peercoding::Record T> std::string encoded(const T& message)
{
    return peercoding::write(message).dump();
}
template <typename... T> std::string encoded(const std::variant<T...>& message)
{
    return std::visit([](const auto& m) { return encoded(m); }, message);
}

// The message, or none when the bytes are not JSON, lack a required key or hold a value of the wrong type.
template <peercoding::Record T> std::optional<T> decode(std::string_view bytes)
{
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    T message{};
    if (json.is_discarded() || !peercoding::read(json, message, 0))
        return std::nullopt;
    return message;
}

// The header of every request.
struct NetworkRequestHeader {
    std::string ROUTE;
    std::string ID;
    template <typename V> void fields(V&& v) { fieldsOf(v, ROUTE, ID); }
    // The same two fields where a request type holds them itself.
    template <typename V> static void fieldsOf(V&& v, std::string& ROUTE, std::string& ID)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
    }
};

// The header of every reply.
struct NetworkRequestResponseHeader {
    std::string REPLYING_TO_ID;
    std::int64_t errorCode = 0;
    template <typename V> void fields(V&& v)
    {
        v("REPLYING_TO_ID", REPLYING_TO_ID);
        v("errorCode", errorCode);
    }
};

// The reply sent instead of a request type's own when the request failed.
struct NetworkRequestError : NetworkRequestResponseHeader {
    static constexpr std::int64_t argumentsUnreadable = 9000;
    static constexpr std::int64_t noSearchSession = 9001;
    static constexpr std::int64_t invalidAuthorisationKey = 9002;
    static constexpr std::int64_t internalError = 9003;
    static constexpr std::int64_t invalidArgument = 9004;
    static constexpr std::int64_t unknownError = 9005;
    static constexpr std::int64_t versionMismatch = 9006;
    static constexpr std::int64_t userCanceled = 9007;
    static constexpr std::int64_t pairingLocked = 9008;

    // The code's fixed English text; "Unknown error id." outside 9000 to 9008 and for 9005.
    static std::string description(std::int64_t code);
    std::string description() const { return description(errorCode); }
    // Domain "TarnivoClient: NetworkRequestError", the code, its description.
    Error nsError() const;
};

} // namespace tarnivo
