/*
 * Turns requests, word counts and memory figures into payload strings and back. Requests and
 * counts are JSON, the memory figure is plain decimal digits. Each decoder checks types strictly
 * and answers absent for the whole payload at the first mismatch, so a caller gets no half-filled
 * value. Exceptions of the JSON library are caught in the decoders and do not reach their callers.
 */
#include "content/WordsInFileProtocol.h"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/Base64.h"

namespace tarnivo {

std::string WordsInFileProtocol::encode(const Request& request)
{
    nlohmann::json object{{"url", base64Encode(request.url.native())},
                          {"importRawTextAllowed", request.importRawTextAllowed},
                          {"maxLength", request.maxLength},
                          {"useOCR", request.useOCR}};
    // The key is left out without a bookmark, and the decoder takes a missing key as none. An
    // empty bookmark is still sent, so the two stay distinct.
    if (request.bookmark)
        object["bookmark"] = base64Encode(
            std::string_view(reinterpret_cast<const char*>(request.bookmark->data()), request.bookmark->size()));
    return object.dump();
}

std::optional<WordsInFileProtocol::Request> WordsInFileProtocol::decodeRequest(std::string_view payload)
{
    try {
        auto object = nlohmann::json::parse(payload);
        Request request;
        // at() throws for a missing key and get() for a wrong type; both end in the catch below as
        // an absent request.
        auto url = base64Decode(object.at("url").get<std::string>());
        if (!url)
            return std::nullopt;
        request.url = std::move(*url);
        if (auto it = object.find("bookmark"); it != object.end()) {
            auto bytes = base64Decode(it->get<std::string>());
            if (!bytes)
                return std::nullopt;
            request.bookmark = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
        }
        request.importRawTextAllowed = object.at("importRawTextAllowed").get<bool>();
        // An integer that fits, nothing else: a fraction or an exponent has no conversion.
        const auto& maxLength = object.at("maxLength");
        // The parser stores non-negative integers as unsigned and negative ones as signed.
        // Converting 9223372036854775808 straight to int64_t would wrap to a negative number, so
        // the unsigned case is compared with INT64_MAX first. A number like 1e3 is parsed as
        // floating point and refused.
        if (maxLength.is_number_integer() && !maxLength.is_number_unsigned())
            request.maxLength = maxLength.get<std::int64_t>();
        else if (maxLength.is_number_unsigned() && maxLength.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            request.maxLength = static_cast<std::int64_t>(maxLength.get<std::uint64_t>());
        else
            return std::nullopt;
        request.useOCR = object.at("useOCR").get<bool>();
        return request;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string WordsInFileProtocol::encode(const Scrivlet::WordCounts& counts)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [word, count] : counts)
        object[word] = count;
    // By default dump throws on a string that is not valid UTF-8; `replace` writes U+FFFD instead,
    // so one odd word can't lose the whole reply.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Scrivlet::WordCounts> WordsInFileProtocol::decodeWordCounts(std::string_view payload)
{
    try {
        auto object = nlohmann::json::parse(payload);
        if (!object.is_object())
            return std::nullopt;
        Scrivlet::WordCounts counts;
        for (const auto& [word, count] : object.items()) {
            // One count such as -1 or 1.5 makes the whole reply absent rather than dropping that
            // word.
            if (!count.is_number_unsigned())
                return std::nullopt;
            counts[word] = count.get<std::uint64_t>();
        }
        return counts;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string WordsInFileProtocol::encodeFootprint(std::uint64_t bytes)
{
    return std::to_string(bytes);
}

std::optional<std::uint64_t> WordsInFileProtocol::decodeFootprint(std::string_view payload)
{
    std::uint64_t bytes = 0;
    auto [end, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), bytes);
    // The digits have to fill the payload: "12 " stops at the space and is refused, as are an
    // empty payload and a number beyond 64 bits.
    if (ec != std::errc() || end != payload.data() + payload.size() || payload.empty())
        return std::nullopt;
    return bytes;
}

} // namespace tarnivo
