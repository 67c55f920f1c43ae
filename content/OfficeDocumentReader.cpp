#include "content/OfficeDocumentReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libxml/xmlreader.h>

#include "content/ScrivletImporters.h"
#include "platform/html/reader/QuietXMLErrors.h"

namespace tarnivo {

namespace {

constexpr const char* wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* textNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

struct ReaderFree {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// One node of the part as the streaming reader stands on it. The reader keeps only the current
// branch, so neither the part's shape nor its size decides what the tree costs.
struct Node {
    xmlTextReader* reader;
    int type() const { return xmlTextReaderNodeType(reader); }
    int depth() const { return xmlTextReaderDepth(reader); }
    bool isEmpty() const { return xmlTextReaderIsEmptyElement(reader) == 1; }
    bool is(const char* ns, const char* name) const
    {
        const auto* uri = xmlTextReaderConstNamespaceUri(reader);
        const auto* local = xmlTextReaderConstLocalName(reader);
        return uri && local && std::strcmp(reinterpret_cast<const char*>(uri), ns) == 0 &&
               std::strcmp(reinterpret_cast<const char*>(local), name) == 0;
    }
    bool isText() const
    {
        // Entity references are not text: nothing they stand for is read.
        const int t = type();
        return t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_WHITESPACE ||
               t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
    }
    const char* text() const
    {
        const auto* value = xmlTextReaderConstValue(reader);
        return value ? reinterpret_cast<const char*>(value) : "";
    }
};

// The part's text, appended by `step` for each node (answering whether to go into an element's
// children); `leave` is told of every element's end, empty ones included. Absent when the part does
// not parse. The text stops growing at `limit` bytes.
template <typename Step, typename Leave>
std::optional<std::string> readPart(std::span<const std::uint8_t> xml, std::size_t limit, Step&& step, Leave&& leave)
{
    const QuietXMLErrors quiet;
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForMemory(reinterpret_cast<const char*>(xml.data()), static_cast<int>(xml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!reader)
        return std::nullopt;
    std::string out;
    const Node node{reader.get()};
    int status = xmlTextReaderRead(reader.get());
    while (status == 1 && out.size() < limit) {
        if (node.type() == XML_READER_TYPE_END_ELEMENT) {
            leave(node, out);
        } else if (node.type() == XML_READER_TYPE_ELEMENT) {
            const bool enter = step(node, out);
            if (node.isEmpty())
                leave(node, out);
            else if (!enter) {
                // Past the element's whole subtree, its end included.
                leave(node, out);
                status = xmlTextReaderNext(reader.get());
                continue;
            }
        } else {
            step(node, out);
        }
        status = xmlTextReaderRead(reader.get());
    }
    if (status < 0)
        return std::nullopt;
    if (out.size() > limit) {
        out.resize(limit);
        ScrivletImporters::trimIncompleteUTF8Suffix(out);
    }
    return out;
}

std::optional<std::string> docxText(std::span<const std::uint8_t> xml, std::size_t limit)
{
    int textDepth = -1; // the depth of the text inside the w:t element being read
    return readPart(
        xml, limit,
        [&](const Node& node, std::string& out) {
            if (node.isText()) {
                if (node.depth() == textDepth)
                    out += node.text();
                return false;
            }
            if (node.type() != XML_READER_TYPE_ELEMENT)
                return false;
            // A w:t holds its text directly; elements inside it are not read.
            if (textDepth >= 0 && node.depth() >= textDepth)
                return false;
            if (node.is(wordNamespace, "t")) {
                textDepth = node.depth() + 1;
                return true;
            }
            if (node.is(wordNamespace, "tab"))
                out += '\t';
            else if (node.is(wordNamespace, "br") || node.is(wordNamespace, "cr"))
                out += '\n';
            // Deleted text and field instructions are not the document's text.
            return !node.is(wordNamespace, "delText") && !node.is(wordNamespace, "instrText");
        },
        [&](const Node& node, std::string& out) {
            if (textDepth >= 0 && node.depth() >= textDepth)
                return;
            if (node.is(wordNamespace, "t"))
                textDepth = -1;
            else if (node.is(wordNamespace, "p"))
                out += '\n';
        });
}

std::optional<std::string> odtText(std::span<const std::uint8_t> xml, std::size_t limit)
{
    int paragraphs = 0; // open paragraphs and headings: only text inside them counts (not styles or settings)
    const auto isParagraph = [](const Node& node) {
        return node.is(textNamespace, "p") || node.is(textNamespace, "h");
    };
    return readPart(
        xml, limit,
        [&](const Node& node, std::string& out) {
            if (node.isText()) {
                if (paragraphs > 0)
                    out += node.text();
                return false;
            }
            if (node.type() != XML_READER_TYPE_ELEMENT)
                return false;
            if (isParagraph(node))
                ++paragraphs;
            else if (node.is(textNamespace, "tab"))
                out += '\t';
            else if (node.is(textNamespace, "line-break"))
                out += '\n';
            else if (node.is(textNamespace, "s")) {
                int count = 1;
                if (xmlChar* c = xmlTextReaderGetAttributeNs(node.reader, BAD_CAST "c", BAD_CAST textNamespace)) {
                    count = std::clamp(std::atoi(reinterpret_cast<const char*>(c)), 1, 1000);
                    xmlFree(c);
                }
                out.append(static_cast<std::size_t>(count), ' ');
            }
            return true;
        },
        [&](const Node& node, std::string& out) {
            if (isParagraph(node)) {
                --paragraphs;
                out += '\n';
            }
        });
}

} // namespace

std::optional<std::string> OfficeDocumentReader::plainText(const ZipArchive& archive)
{
    const bool isDocx = archive.entry("word/document.xml") != nullptr;
    const ZipArchive::Entry* part = isDocx ? archive.entry("word/document.xml") : archive.entry("content.xml");
    if (!part)
        return std::nullopt;
    auto bytes = archive.decompress(*part, ContentProgress::none(), maxPartSize);
    if (!bytes)
        return std::nullopt;
    const auto& xml = bytes.value();
    return isDocx ? docxText(xml, maxTextSize) : odtText(xml, maxTextSize);
}

} // namespace tarnivo
