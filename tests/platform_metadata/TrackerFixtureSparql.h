#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarnivo::testing {

// A SPARQL string literal for the fixtures' own updates.
inline std::string sparqlLiteral(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Fixture paths are plain ASCII except where a test escapes on purpose.
inline std::string fixtureFileURI(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += char(c);
        } else {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            uri += buffer;
        }
    }
    return uri;
}

// One file as the file indexer records it: the file in tracker:FileSystem, its content resource
// `contentID` in tracker:Documents, linked both ways.
struct FixtureFile {
    std::string path;
    std::int64_t size = 1;
    std::string modified = "2020-06-01T12:00:00Z";
    bool isFolder = false;
    std::string title;
    std::vector<std::string> authors;
    // When the file was last used; none when empty.
    std::string accessed;
};

inline std::string insertFileSparql(const FixtureFile& file, int contentID)
{
    const std::string uri = "<" + fixtureFileURI(file.path) + ">";
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    const std::string content = "<urn:content:" + std::to_string(contentID) + ">";
    std::string sparql =
        "INSERT DATA { GRAPH tracker:FileSystem { " + uri + " a nfo:FileDataObject ; nie:url " +
        sparqlLiteral(fixtureFileURI(file.path)) + " ; nfo:fileName " + sparqlLiteral(name) +
        " ; nfo:fileSize " + std::to_string(file.size) + " ; nfo:fileLastModified " +
        sparqlLiteral(file.modified) +
        (file.accessed.empty() ? "" : " ; nfo:fileLastAccessed " + sparqlLiteral(file.accessed)) +
        " ; nie:interpretedAs " + content + " . } GRAPH tracker:Documents { " +
        content + (file.isFolder ? " a nfo:Folder" : " a nfo:Document") + " ; nie:isStoredAs " + uri;
    if (!file.title.empty())
        sparql += " ; nie:title " + sparqlLiteral(file.title);
    for (const std::string& author : file.authors)
        sparql += " ; nco:creator [ a nco:Contact ; nco:fullname " + sparqlLiteral(author) + " ]";
    return sparql + " . } }";
}

} // namespace tarnivo::testing
