/*
 * Turns the peer protocol's basic values into JSON and back, and gives the protocol's error codes
 * their texts. The record, vector and map templates of the header end in these overloads for their
 * innermost values. A write overload returns the JSON value directly, while a read overload checks
 * the JSON kind first and answers false on a mismatch, which makes the enclosing message
 * unreadable.
 */
#include "network/peer/PeerCoding.h"

#include "core/Base64.h"
#include "protocol/SearchResult.h"
#include "sidebar/SidebarNode.h"

namespace tarnivo {

namespace peercoding {

nlohmann::ordered_json write(const std::string& value)
{
    return value;
}

nlohmann::ordered_json write(std::int64_t value)
{
    return value;
}

nlohmann::ordered_json write(bool value)
{
    return value;
}

nlohmann::ordered_json write(const Bytes& value)
{
    return base64Encode(value.bytes);
}

// Upper case matters: a peer sends this text back to name a file, and the file routes compare it
// exactly with toUpperString().
nlohmann::ordered_json write(const Uuid& value)
{
    return value.toUpperString();
}

// The indexes 1 and 4 become {"indexes":[1,4]}.
nlohmann::ordered_json write(const IndexPath& value)
{
    return nlohmann::ordered_json{{"indexes", value.indexes}};
}

nlohmann::ordered_json write(const SearchResult& value)
{
    return value.toJsonObject();
}

nlohmann::ordered_json write(SidebarNodeCategory value)
{
    return std::int64_t(value);
}

bool read(const nlohmann::json& json, std::string& out, int)
{
    if (!json.is_string())
        return false;
    out = json.get<std::string>();
    return true;
}

bool read(const nlohmann::json& json, std::int64_t& out, int)
{
    // The parser holds non-negative integers as unsigned, so the upper half of that range is
    // refused before the conversion: 9223372036854775808 would not fit. A number with a fraction
    // part, even 1.0, is no integer here.
    if (!json.is_number_integer() || (json.is_number_unsigned() && json.get<std::uint64_t>() > INT64_MAX))
        return false;
    out = json.get<std::int64_t>();
    return true;
}

bool read(const nlohmann::json& json, bool& out, int)
{
    if (!json.is_boolean())
        return false;
    out = json.get<bool>();
    return true;
}

bool read(const nlohmann::json& json, Bytes& out, int)
{
    if (!json.is_string())
        return false;
    // Text of the right JSON kind can still fail to decode; `out` is then left as it was.
    auto bytes = base64Decode(json.get_ref<const std::string&>());
    if (!bytes)
        return false;
    out.bytes = std::move(*bytes);
    return true;
}

bool read(const nlohmann::json& json, Uuid& out, int)
{
    if (!json.is_string())
        return false;
    auto uuid = Uuid::fromString(json.get_ref<const std::string&>());
    if (!uuid)
        return false;
    out = *uuid;
    return true;
}

bool read(const nlohmann::json& json, IndexPath& out, int depth)
{
    if (!json.is_object())
        return false;
    auto indexes = json.find("indexes");
    return indexes != json.end() && read(*indexes, out.indexes, depth);
}

bool read(const nlohmann::json& json, SearchResult& out, int)
{
    // These two exception types become the plain false that the other overloads give, so decode()
    // returns no message instead of throwing.
    try {
        out = SearchResult::fromJsonObject(json);
        return true;
    } catch (const SearchResultCodingError&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

bool read(const nlohmann::json& json, SidebarNodeCategory& out, int depth)
{
    std::int64_t raw = 0;
    // The range is tested on the 64-bit value, before it is narrowed: 4294967297 would become 1 as
    // a 32-bit int. The test also comes before the result of sidebarNodeCategory is dereferenced.
    if (!read(json, raw, depth) || raw < 1 || raw > 8)
        return false;
    out = *sidebarNodeCategory(int(raw));
    return true;
}

} // namespace peercoding

std::string NetworkRequestError::description(std::int64_t code)
{
    switch (code) {
    case argumentsUnreadable:
        return "Argument package couldn't be read.";
    case noSearchSession:
        return "Search session has timed out. Please try the request again.";
    case invalidAuthorisationKey:
        return "Invalid authorisation key.";
    case internalError:
        return "Internal error.";
    case invalidArgument:
        return "Invalid argument.";
    case versionMismatch:
        return "Please make sure your running the newest versions of Tarnivo on both your Mac and iOS "
               "device.";
    case userCanceled:
        return "User Canceled.";
    case pairingLocked:
        return "Too many incorrect codes. Please wait a minute, then try pairing again.";
    default:
        return "Unknown error id.";
    }
}

// Code 9002 gives an Error with "Invalid authorisation key."; code 0 also gives an Error, with
// "Unknown error id.".
Error NetworkRequestError::nsError() const
{
    return Error{"TarnivoClient: NetworkRequestError", int(errorCode), description()};
}

} // namespace tarnivo
