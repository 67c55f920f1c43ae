/*
 * Extracts the text of an HTML document as one line, with runs of ASCII white space made a single
 * space. libxml2 parses the bytes into a tree, and the loop in text walks it by its links without
 * recursion, so deep nesting costs that walk no stack. appendNormalised adds both the text and the
 * separators between blocks, and its look at the last character keeps spaces from doubling across
 * nodes.
 */
#include "content/HTMLReader.h"

#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace tarnivo {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Elements that flow inside a line; every other element separates words.
bool isInline(const xmlNode* node)
{
    static const std::set<std::string_view> names{"a",     "abbr", "b",    "bdi",  "bdo",  "cite", "code",
                                                  "data",  "dfn",  "em",   "font", "i",    "kbd",  "mark",
                                                  "q",     "s",    "samp", "small", "span", "strong",
                                                  "sub",   "sup",  "time", "u",    "var",  "wbr"};
    return names.contains(reinterpret_cast<const char*>(node->name));
}

// The walk does not enter these elements, and a skipped one adds no space either.
bool isScriptOrStyle(const xmlNode* node)
{
    const char* name = reinterpret_cast<const char*>(node->name);
    return std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "template") == 0;
}

void appendNormalised(std::string_view text, std::string& out)
{
    // `out` carries over from node to node: "a " followed by " b" gives "a b", and a space is
    // never put first.
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
}

} // namespace

std::optional<std::string> HTMLReader::text(std::span<const std::uint8_t> html)
{
    // htmlReadMemory takes the size as an int.
    if (html.size() > INT32_MAX)
        return std::nullopt;
    // libxml2 follows a declared charset (meta or BOM) and reads UTF-8 otherwise.
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        reinterpret_cast<const char*>(html.data()), static_cast<int>(html.size()), nullptr, nullptr,
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED));
    if (!doc)
        return std::nullopt;
    std::string out;
    const xmlNode* root = reinterpret_cast<const xmlNode*>(doc.get());
    const xmlNode* node = root->children;
    while (node) {
        bool descend = false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                appendNormalised(reinterpret_cast<const char*>(node->content), out);
        } else if (node->type == XML_ELEMENT_NODE && !isScriptOrStyle(node)) {
            if (!isInline(node))
                appendNormalised(" ", out);
            descend = node->children != nullptr;
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // With no sibling left, climbs until a parent has one, adding a space as each block
        // element ends: a paragraph holding "a" followed by a bare "b" gives "a b", not "ab".
        // Reaching the document node ends the walk.
        while (node && node != root && !node->next) {
            node = node->parent;
            if (node && node != root && node->type == XML_ELEMENT_NODE && !isInline(node))
                appendNormalised(" ", out);
        }
        node = node && node != root ? node->next : nullptr;
    }
    const auto first = out.find_first_not_of(' ');
    // A document with nothing but white space gives an empty text, not an absent one.
    if (first == std::string::npos)
        return std::string();
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

} // namespace tarnivo
