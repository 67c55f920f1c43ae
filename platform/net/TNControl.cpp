/*
 * Turns control messages into JSON text and back. One table pairs the kinds with their wire names
 * and serves both directions, so a kind written by encoded() is one decode() knows. Decoding is
 * strict about the fields it knows and yields nothing at the first mismatch, while keys it does
 * not know are ignored.
 */
#include "platform/net/TNControl.h"

#include <nlohmann/json.hpp>

namespace tarnivo {

namespace {

// A new kind needs a row here: without one, encoded() would leave out "kind" and decode() would
// refuse the message.
constexpr std::pair<TNControl::Kind, std::string_view> kindNames[] = {
    {TNControl::Kind::hello, "hello"},
    {TNControl::Kind::resourceBegin, "resourceBegin"},
    {TNControl::Kind::resourceEnd, "resourceEnd"},
};

// False when the key is present with a value of another type.
template <typename T> bool readOptional(const nlohmann::json& object, const char* key, std::optional<T>& out)
{
    auto it = object.find(key);
    if (it == object.end())
        return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            return false;
    } else {
        if (!it->is_number_integer())
            return false;
        // JSON integers can exceed the signed field: 9223372036854775807 still fits, while one
        // more would not survive the conversion in get<T>().
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return false;
    }
    out = it->get<T>();
    return true;
}

} // namespace

std::string TNControl::encoded() const
{
    nlohmann::ordered_json object;
    for (const auto& [k, text] : kindNames)
        if (k == kind)
            object["kind"] = text;
    if (peer)
        object["peer"] = peer->toJsonObject();
    if (name)
        object["name"] = *name;
    if (size)
        object["size"] = *size;
    if (errorMessage)
        object["errorMessage"] = *errorMessage;
    return object.dump();
}

std::optional<TNControl> TNControl::decode(std::string_view bytes)
{
    // With exceptions off, bad JSON gives a discarded value, which is_object() turns down along
    // with arrays and bare values.
    nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    auto kind = object.find("kind");
    if (kind == object.end() || !kind->is_string())
        return std::nullopt;
    TNControl control;
    bool known = false;
    for (const auto& [k, text] : kindNames)
        if (text == kind->get<std::string>()) {
            control.kind = k;
            known = true;
        }
    if (!known)
        return std::nullopt;
    if (auto peer = object.find("peer"); peer != object.end()) {
        control.peer = TNPeerID::fromJsonObject(*peer);
        if (!control.peer)
            return std::nullopt;
    }
    if (!readOptional(object, "name", control.name) || !readOptional(object, "size", control.size) ||
        !readOptional(object, "errorMessage", control.errorMessage))
        return std::nullopt;
    return control;
}

} // namespace tarnivo
