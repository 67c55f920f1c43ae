#pragma once

#include <span>
#include <string_view>

namespace tarnivo {

// Where the file indexer keeps one metadata attribute: a SPARQL property path from the indexed file
// (nfo:FileDataObject) or from its content resource (the information element stored as the file).
struct NepomukMapping {
    enum class Subject { file, content };
    enum class Kind { text, integer, number, date, fileURL };

    std::string_view attribute;
    Subject subject;
    std::string_view path;
    Kind kind;
    bool isList = false;

    // The mapping of an attribute, or nullptr when the index has no property for it.
    static const NepomukMapping* find(std::string_view attribute);
    static std::span<const NepomukMapping> all();
};

} // namespace tarnivo
