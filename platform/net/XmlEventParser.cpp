#include "platform/net/XmlEventParser.h"

#include <climits>
#include <memory>

#include <expat.h>

namespace tarnivo {

namespace {

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

struct Reader {
    XML_Parser parser;
    std::string_view bytes;
    const XmlEvents* events;
    // Text is handed on in the pieces between markup, entity and character references; expat cuts
    // it finer (at line ends, at its buffer's end), so its runs are joined here.
    std::string pending;
    bool inCdata = false;
    bool refused = false;

    void flush()
    {
        if (!pending.empty() && events->characters)
            events->characters(pending);
        pending.clear();
    }
};

Reader& readerOf(void* data)
{
    return *static_cast<Reader*>(data);
}

void start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    Reader& reader = readerOf(data);
    reader.flush();
    if (!reader.events->elementStart)
        return;
    std::vector<std::pair<std::string, std::string>> list;
    for (const XML_Char** a = attributes; a && a[0]; a += 2)
        list.emplace_back(a[0], a[1] ? a[1] : "");
    reader.events->elementStart(name, list);
}

void end(void* data, const XML_Char* name)
{
    Reader& reader = readerOf(data);
    reader.flush();
    if (reader.events->elementEnd)
        reader.events->elementEnd(name);
}

void characters(void* data, const XML_Char* chars, int length)
{
    Reader& reader = readerOf(data);
    // Text in a CDATA section is not taken.
    if (reader.inCdata)
        return;
    const XML_Index at = XML_GetCurrentByteIndex(reader.parser);
    const bool reference = at >= 0 && static_cast<std::size_t>(at) < reader.bytes.size() && reader.bytes[at] == '&';
    if (reference)
        reader.flush();
    reader.pending.append(chars, static_cast<std::size_t>(length));
    if (reference)
        reader.flush();
}

void cdataStart(void* data)
{
    Reader& reader = readerOf(data);
    reader.flush();
    reader.inCdata = true;
}

void cdataEnd(void* data)
{
    readerOf(data).inCdata = false;
}

// A document type declaration ends the parse: its entities are never defined, so none can grow
// the document or reach a file or the network.
void refuseDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    Reader& reader = readerOf(data);
    reader.refused = true;
    XML_StopParser(reader.parser, XML_FALSE);
}

} // namespace

bool parseXml(std::string_view bytes, const XmlEvents& events)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return false;
    // Without namespace processing: names as written, prefix included.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return false;
    Reader reader{parser.get(), bytes, &events};
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), start, end);
    XML_SetCharacterDataHandler(parser.get(), characters);
    XML_SetCdataSectionHandler(parser.get(), cdataStart, cdataEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), refuseDocumentType);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    const auto status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    return status == XML_STATUS_OK && !reader.refused;
}

} // namespace tarnivo
