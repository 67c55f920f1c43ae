#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The arguments of a SOAP request body: for every element name (prefix included), the text of the
// element of that name that closed last, and the attributes of the one that started last with any.
struct XMLUnpacker {
    std::map<std::string, std::string> elements;
    std::map<std::string, std::map<std::string, std::string>> elementAttributes;
    std::string currentElementString;

    // Absent when the body is empty or not a well-formed document (or declares a document type).
    static std::optional<XMLUnpacker> decode(std::string_view data);
};

} // namespace tarnivo
