/*
 * Builds peer identities, either fresh or from given text, and carries them to and from JSON
 * objects.
 */
#include "platform/net/TNPeerID.h"

#include "core/Uuid.h"

#include <nlohmann/json.hpp>

namespace tarnivo {

TNPeerID::TNPeerID(std::string uuid, std::string displayName)
    : uuid(std::move(uuid)), displayName(std::move(displayName))
{
}

// Two peers made from one display name still differ, because equality compares the random uuid.
TNPeerID::TNPeerID(std::string displayName)
    : uuid(Uuid::random().toUpperString()), displayName(std::move(displayName))
{
}

nlohmann::ordered_json TNPeerID::toJsonObject() const
{
    return nlohmann::ordered_json{{"uuid", uuid}, {"displayName", displayName}};
}

std::optional<TNPeerID> TNPeerID::fromJsonObject(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto uuid = object.find("uuid");
    auto name = object.find("displayName");
    // A null counts as a wrong type here; extra keys are ignored.
    if (uuid == object.end() || name == object.end() || !uuid->is_string() || !name->is_string())
        return std::nullopt;
    return TNPeerID(uuid->get<std::string>(), name->get<std::string>());
}

} // namespace tarnivo
