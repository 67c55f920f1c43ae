/*
 * Turns the result into tagged JSON and back; decode takes only an object with the same tag and
 * leaves missing fields unset.
 */
#include "content/CopyContentsImportsResult.h"

#include <nlohmann/json.hpp>

#include "core/Base64.h"

namespace tarnivo {

std::string CopyContentsImportsResult::encodedData() const
{
    nlohmann::json object{{"class", className}};
    if (error)
        object["error"] = {{"domain", error->domain}, {"code", error->code}, {"message", error->message}};
    if (text)
        object["text"] = *text;
    // Image bytes need not be valid UTF-8, which JSON strings must be, so they go as base64.
    if (image)
        object["image"] = {{"type", image->mimeType}, {"data", base64Encode(image->bytes)}};
    // With `replace`, invalid UTF-8 becomes U+FFFD instead of making dump throw; such text does
    // not decode to what it was.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CopyContentsImportsResult> CopyContentsImportsResult::decode(std::string_view data)
{
    // parse, at and get throw on bad syntax, a missing member or a wrong type; the catch makes
    // each an absent result, so a half-filled one is not returned.
    try {
        auto object = nlohmann::json::parse(data);
        if (!object.is_object() || object.value("class", std::string()) != className)
            return std::nullopt;
        CopyContentsImportsResult result;
        if (auto it = object.find("error"); it != object.end())
            result.error = Error{it->at("domain").get<std::string>(), it->at("code").get<int>(),
                                 it->at("message").get<std::string>()};
        if (auto it = object.find("text"); it != object.end())
            result.text = it->get<std::string>();
        if (auto it = object.find("image"); it != object.end()) {
            auto bytes = base64Decode(it->at("data").get<std::string>());
            if (!bytes)
                return std::nullopt;
            result.image = Image{it->at("type").get<std::string>(), std::move(*bytes)};
        }
        return result;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace tarnivo
