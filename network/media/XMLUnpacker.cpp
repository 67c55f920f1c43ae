/*
 * Flattens an XML document into maps of element text and attributes keyed by element name, filled
 * by parser callbacks; a failed parse discards everything.
 */
#include "network/media/XMLUnpacker.h"

#include "core/StringUtils.h"
#include "platform/net/XmlEventParser.h"

namespace tarnivo {

std::optional<XMLUnpacker> XMLUnpacker::decode(std::string_view data)
{
    XMLUnpacker unpacker;
    XmlEvents events;
    events.elementStart = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& list) {
        if (!list.empty())
            unpacker.elementAttributes[name] = std::map<std::string, std::string>(list.begin(), list.end());
    };
    // A piece replaces what came before it: pieces of one text are not joined.
    events.characters = [&](std::string_view piece) { unpacker.currentElementString = trimmingCharactersIn(piece, CharacterSet::whitespacesAndNewlines); };
    events.elementEnd = [&](const std::string& name) {
        // Repeated names keep the last value. The buffer is shared by all depths, so
        // "<a>x<b>y</b></a>" stores "y" for b and empty text for a.
        unpacker.elements[name] = std::move(unpacker.currentElementString);
        unpacker.currentElementString.clear();
    };
    if (!parseXml(data, events))
        return std::nullopt;
    return unpacker;
}

} // namespace tarnivo
