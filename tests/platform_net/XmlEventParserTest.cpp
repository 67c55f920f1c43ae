/*
 * Turns every callback of parseXml into one line of text, so that a whole parse can be compared as
 * a list of strings. eventsOf fills that list and hands back the parser's verdict through an
 * optional pointer. One test compares exact sequences, the other demands a refusal and searches
 * whatever was reported before it.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/net/XmlEventParser.h"
#include "tests/core/TempFolder.h"

namespace tarnivo {
namespace {

// Every event as one line of text.
std::vector<std::string> eventsOf(std::string_view document, bool* ok = nullptr)
{
    std::vector<std::string> seen;
    XmlEvents events;
    events.elementStart = [&](const std::string& name, const auto& attributes) {
        // An attribute follows the name after a space and the bracket is never closed: <a k="v">
        // gives "<a k=v".
        std::string line = "<" + name;
        for (const auto& [key, value] : attributes)
            line += " " + key + "=" + value;
        seen.push_back(line);
    };
    events.characters = [&](std::string_view text) { seen.push_back("'" + std::string(text) + "'"); };
    events.elementEnd = [&](const std::string& name) { seen.push_back("/" + name); };
    const bool parsed = parseXml(document, events);
    if (ok)
        *ok = parsed;
    return seen;
}

TEST(XmlEventParser, ReportsNamesAsWrittenAndTextInThePiecesTheParserMakes)
{
    bool ok = false;
    // The CDATA section gives no event, so "/b" follows "<b" directly. The namespace declaration
    // arrives as a plain attribute.
    EXPECT_EQ(eventsOf("<s:Body xmlns:s=\"urn:x\"><a>x&amp;y</a><b><![CDATA[hidden]]></b></s:Body>", &ok),
              (std::vector<std::string>{"<s:Body xmlns:s=urn:x", "<a", "'x'", "'&'", "'y'", "/a", "<b", "/b",
                                        "/s:Body"}));
    EXPECT_TRUE(ok);
    // Text between references comes whole, line breaks and all; a reference is a piece of its own.
    EXPECT_EQ(eventsOf("<a>\n  one\n  two  \n&#40;x</a>", &ok),
              (std::vector<std::string>{"<a", "'\n  one\n  two  \n'", "'('", "'x'", "/a"}));
    EXPECT_TRUE(ok);
}

TEST(XmlEventParser, RefusesBrokenDocumentsAndEveryDocumentType)
{
    const test::TempFolder folder;
    const auto secret = folder.path / "secret";
    std::ofstream(secret) << "TOPSECRET";
    const std::string documents[] = {
        "",
        "<a><b></a>",
        "<a>&undefined;</a>",
        "<a",
        // Entities of a document type are never defined, so they neither grow nor reach a file.
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret.string() + "\">]><a>&s;</a>",
        "<!DOCTYPE a SYSTEM \"file://" + secret.string() + "\"><a/>",
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        // Starts as true, so a false afterwards must have come from parseXml.
        bool ok = true;
        const auto seen = eventsOf(document, &ok);
        EXPECT_FALSE(ok);
        // A parse may report events before it meets the error, so their content is checked and not
        // that there are none.
        for (const auto& event : seen) {
            EXPECT_EQ(event.find("TOPSECRET"), std::string::npos);
            EXPECT_EQ(event.find("xxxxxxxx"), std::string::npos);
        }
    }
}

} // namespace
} // namespace tarnivo
