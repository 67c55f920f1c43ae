#include "platform/net/XmlEventParser.h"

#include <climits>
#include <memory>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX.h>

namespace tarnivo {

namespace {

struct ContextFree {
    void operator()(xmlParserCtxt* context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

struct Reader {
    const XmlEvents* events;
    bool refused = false;
};

Reader& readerOf(void* context)
{
    return *static_cast<Reader*>(static_cast<xmlParserCtxt*>(context)->_private);
}

const char* text(const xmlChar* chars)
{
    return reinterpret_cast<const char*>(chars);
}

void start(void* context, const xmlChar* name, const xmlChar** attributes)
{
    const Reader& reader = readerOf(context);
    if (!reader.events->elementStart)
        return;
    std::vector<std::pair<std::string, std::string>> list;
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
        list.emplace_back(text(a[0]), a[1] ? text(a[1]) : "");
    reader.events->elementStart(text(name), list);
}

void end(void* context, const xmlChar* name)
{
    const Reader& reader = readerOf(context);
    if (reader.events->elementEnd)
        reader.events->elementEnd(text(name));
}

void characters(void* context, const xmlChar* chars, int length)
{
    const Reader& reader = readerOf(context);
    if (reader.events->characters)
        reader.events->characters(std::string_view(text(chars), static_cast<std::size_t>(length)));
}

// A document type declaration ends the parse: its entities are never defined, so none can grow
// the document or reach a file or the network.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    readerOf(context).refused = true;
    xmlStopParser(parser);
}

void ignoreMessage(void*, const char*, ...) {}

// Text in a CDATA section is not taken.
void ignoreText(void*, const xmlChar*, int) {}

} // namespace

bool parseXml(std::string_view bytes, const XmlEvents& events)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return false;
    std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!context || !context->sax)
        return false;
    Reader reader{&events};
    xmlSAXHandler& handler = *context->sax;
    // The first version of the handler: qualified names as written, no namespace processing.
    xmlSAXVersion(&handler, 1);
    handler.startElement = start;
    handler.endElement = end;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = ignoreText;
    handler.processingInstruction = nullptr;
    handler.comment = nullptr;
    handler.internalSubset = refuseDocumentType;
    handler.externalSubset = nullptr;
    handler.entityDecl = nullptr;
    handler.warning = ignoreMessage;
    handler.error = ignoreMessage;
    handler.fatalError = ignoreMessage;
    context->_private = &reader;
    xmlCtxtUseOptions(context.get(), XML_PARSE_SAX1 | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const int status = xmlParseDocument(context.get());
    return status == 0 && context->wellFormed && !reader.refused;
}

} // namespace tarnivo
