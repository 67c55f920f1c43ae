#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "network/media/QVHTTPMessage.h"

namespace tarnivo {

// The fixed UPnP documents of the media server.
namespace DeviceDescriptions {

// The content type of every XML reply.
inline constexpr std::string_view xmlContentType = "text/xml; charset=\"utf-8\"";

// The device description document for the server's friendly name and UUID (without "uuid:").
std::string toString(std::string_view name, std::string_view uuid);
// A complete 200 reply of type text/xml with `body`; absent when it cannot be serialised.
std::optional<std::string> toHTTPResponse(std::string_view body);
// The reply of the ConnectionManager's GetProtocolInfo action.
QVHTTPMessage protocolInfo();

} // namespace DeviceDescriptions

} // namespace tarnivo
