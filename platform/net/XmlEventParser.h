#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

// An event-driven XML reader over bytes in memory, without namespace processing (names keep their
// prefix, xmlns attributes are plain attributes). Documents that come from outside are read safely:
// no document type declaration is taken (one makes the parse fail), so no entity of a DTD is ever
// defined or expanded and nothing is loaded; the five predefined entities and character references
// are still read.
struct XmlEvents {
    std::function<void(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes)>
        elementStart;
    // A piece of text; the parser may split one element's text into several pieces.
    std::function<void(std::string_view text)> characters;
    std::function<void(const std::string& name)> elementEnd;
};

// True when the whole document was read and is well-formed.
bool parseXml(std::string_view bytes, const XmlEvents& events);

} // namespace tarnivo
