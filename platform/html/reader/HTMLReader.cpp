#include "platform/html/reader/HTMLReader.h"

#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/html/reader/QuietXMLErrors.h"

namespace tarnivo {

namespace {

// Elements that flow inside a line; every other element separates words.
bool isInline(const xmlChar* name)
{
    static const std::set<std::string_view> names{"a",     "abbr", "b",    "bdi",  "bdo",  "cite", "code",
                                                  "data",  "dfn",  "em",   "font", "i",    "kbd",  "mark",
                                                  "q",     "s",    "samp", "small", "span", "strong",
                                                  "sub",   "sup",  "time", "u",    "var",  "wbr"};
    return names.contains(reinterpret_cast<const char*>(name));
}

bool isScriptOrStyle(const xmlChar* name)
{
    const char* text = reinterpret_cast<const char*>(name);
    return std::strcmp(text, "script") == 0 || std::strcmp(text, "style") == 0 || std::strcmp(text, "template") == 0;
}

void appendNormalised(std::string_view text, std::string& out)
{
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
}

// The text as the parser hands it over, element by element: nothing of the page's tree is kept, so
// its shape costs nothing and no text node has a length limit.
struct Collector {
    std::string out;
    int skipped = 0; // open scripts and styles

    static Collector& of(void* context)
    {
        return *static_cast<Collector*>(static_cast<htmlParserCtxtPtr>(context)->_private);
    }
    static void start(void* context, const xmlChar* name, const xmlChar**)
    {
        auto& self = of(context);
        if (self.skipped || isScriptOrStyle(name))
            ++self.skipped;
        else if (!isInline(name))
            appendNormalised(" ", self.out);
    }
    static void end(void* context, const xmlChar* name)
    {
        auto& self = of(context);
        if (self.skipped)
            --self.skipped;
        else if (!isInline(name))
            appendNormalised(" ", self.out);
    }
    static void characters(void* context, const xmlChar* text, int length)
    {
        auto& self = of(context);
        if (!self.skipped)
            appendNormalised({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)}, self.out);
    }
    // Blanks the parser finds insignificant (between head and body, say) are no text.
    static void ignorable(void*, const xmlChar*, int) {}
};

struct ContextFree {
    void operator()(htmlParserCtxt* context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
};

} // namespace

std::optional<std::string> HTMLReader::text(std::span<const std::uint8_t> html)
{
    if (html.empty() || html.size() > INT32_MAX)
        return std::nullopt;
    const QuietXMLErrors quiet;
    // A context for bytes in memory that reads UTF-8 unless the page declares otherwise (meta or
    // BOM), as the HTML reading of memory does, with the HTML handler.
    std::unique_ptr<htmlParserCtxt, ContextFree> context(
        xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(html.data()), static_cast<int>(html.size())));
    if (!context || !context->sax)
        return std::nullopt;
    Collector collector;
    htmlSAXHandler& handler = *context->sax;
    xmlSAX2InitHtmlDefaultSAXHandler(&handler);
    // Of the HTML handler only the tree building is replaced.
    handler.startElement = Collector::start;
    handler.endElement = Collector::end;
    handler.characters = Collector::characters;
    handler.cdataBlock = Collector::characters;
    handler.ignorableWhitespace = Collector::ignorable;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    context->_private = &collector;
    context->html = 1;
    htmlCtxtUseOptions(context.get(), HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                          HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED);
    htmlParseDocument(context.get());
    std::string& out = collector.out;
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

} // namespace tarnivo
