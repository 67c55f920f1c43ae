#pragma once

#include <string>
#include <vector>

namespace tarnivo {

// What the registry knows of one type identifier ("public.jpeg"): the types it conforms to directly,
// its description and the tags that name it. The first extension and MIME type are the preferred ones.
struct TypeDeclaration {
    std::string identifier;
    std::vector<std::string> conformsTo;
    std::string description; // empty when the type has none
    std::vector<std::string> filenameExtensions; // lower case, without the dot
    std::vector<std::string> mimeTypes;
    std::vector<std::string> ostypes; // classic four-letter type codes: none on this platform
    // Made on demand for a MIME type the registry does not declare (identifier "dyn.<MIME type>");
    // such a type conforms to "public.data" only.
    bool isDynamic = false;

    bool operator==(const TypeDeclaration&) const = default;
};

} // namespace tarnivo
