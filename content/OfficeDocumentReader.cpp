#include "content/OfficeDocumentReader.h"

#include <cstring>
#include <algorithm>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace tarnivo {

namespace {

constexpr const char* wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* textNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool is(const xmlNode* node, const char* ns, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void appendContent(const xmlNode* node, std::string& out)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            if (child->content)
                out += reinterpret_cast<const char*>(child->content);
}

// Iterative walks: a hostile document's depth can't exhaust the stack. visit(node, true) on the
// way in answers whether to go into the children; visit(node, false) is the way out.
template <typename Visit> void walk(const xmlNode* root, Visit&& visit)
{
    const xmlNode* node = root;
    for (;;) {
        if (visit(node, true) && node->children) {
            node = node->children;
            continue;
        }
        for (;;) {
            visit(node, false);
            if (node == root)
                return;
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
        }
    }
}

std::string docxText(const xmlNode* root)
{
    std::string out;
    walk(root, [&](const xmlNode* node, bool entering) {
        if (!entering) {
            if (is(node, wordNamespace, "p"))
                out += '\n';
            return false;
        }
        if (is(node, wordNamespace, "t")) {
            appendContent(node, out);
            return false;
        }
        if (is(node, wordNamespace, "tab"))
            out += '\t';
        else if (is(node, wordNamespace, "br") || is(node, wordNamespace, "cr"))
            out += '\n';
        // Deleted text and field instructions are not the document's text.
        return !is(node, wordNamespace, "delText") && !is(node, wordNamespace, "instrText");
    });
    return out;
}

std::string odtText(const xmlNode* root)
{
    std::string out;
    walk(root, [&](const xmlNode* node, bool entering) {
        if (!entering) {
            if (is(node, textNamespace, "p") || is(node, textNamespace, "h"))
                out += '\n';
            return false;
        }
        if (node->type == XML_TEXT_NODE && node->content) {
            // Only text inside paragraphs and headings counts (not styles or settings).
            for (const xmlNode* up = node->parent; up; up = up->parent)
                if (is(up, textNamespace, "p") || is(up, textNamespace, "h")) {
                    out += reinterpret_cast<const char*>(node->content);
                    break;
                }
            return false;
        }
        if (is(node, textNamespace, "tab"))
            out += '\t';
        else if (is(node, textNamespace, "line-break"))
            out += '\n';
        else if (is(node, textNamespace, "s")) {
            int count = 1;
            if (xmlChar* c = xmlGetNsProp(node, BAD_CAST "c", BAD_CAST textNamespace)) {
                count = std::clamp(std::atoi(reinterpret_cast<const char*>(c)), 1, 1000);
                xmlFree(c);
            }
            out.append(static_cast<std::size_t>(count), ' ');
        }
        return true;
    });
    return out;
}

} // namespace

std::optional<std::string> OfficeDocumentReader::plainText(const ZipArchive& archive)
{
    const bool isDocx = archive.entry("word/document.xml") != nullptr;
    const ZipArchive::Entry* part = isDocx ? archive.entry("word/document.xml") : archive.entry("content.xml");
    if (!part)
        return std::nullopt;
    auto bytes = archive.decompress(*part, ContentProgress::none());
    if (!bytes || bytes.value().size() > INT32_MAX)
        return std::nullopt;
    const auto& xml = bytes.value();
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(reinterpret_cast<const char*>(xml.data()), static_cast<int>(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!doc)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root)
        return std::nullopt;
    return isDocx ? docxText(root) : odtText(root);
}

} // namespace tarnivo
