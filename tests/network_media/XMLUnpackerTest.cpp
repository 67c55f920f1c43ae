/*
 * Checks how a SOAP body is flattened into a map from element name to text, with a second map for
 * attributes, and which bodies are refused as a whole. Nesting is lost in the result, so names
 * that repeat overwrite each other.
 */
#include <gtest/gtest.h>

#include "network/media/XMLUnpacker.h"

namespace tarnivo {
namespace {

TEST(XMLUnpacker, CollectsTheBrowseArguments)
{
    const auto unpacked = XMLUnpacker::decode(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
        "  <s:Body>\n"
        "    <u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">\n"
        "      <ObjectID>0</ObjectID>\n"
        "      <BrowseFlag>BrowseDirectChildren</BrowseFlag>\n"
        "      <Filter>*</Filter>\n"
        "      <StartingIndex>0</StartingIndex>\n"
        "      <RequestedCount>0</RequestedCount>\n"
        "      <SortCriteria></SortCriteria>\n"
        "    </u:Browse>\n"
        "  </s:Body>\n"
        "</s:Envelope>");
    ASSERT_TRUE(unpacked);
    // Names keep their prefix, and elements that just contain others appear too, with empty text,
    // because the blanks and line breaks between their children are trimmed away.
    EXPECT_EQ(unpacked->elements, (std::map<std::string, std::string>{{"ObjectID", "0"},
                                                                       {"BrowseFlag", "BrowseDirectChildren"},
                                                                       {"Filter", "*"},
                                                                       {"StartingIndex", "0"},
                                                                       {"RequestedCount", "0"},
                                                                       {"SortCriteria", ""},
                                                                       {"u:Browse", ""},
                                                                       {"s:Body", ""},
                                                                       {"s:Envelope", ""}}));
    EXPECT_EQ(unpacked->elementAttributes.at("u:Browse").at("xmlns:u"),
              "urn:schemas-upnp-org:service:ContentDirectory:1");
    // An element without attributes has no entry at all, so a caller must look it up before using
    // at.
    EXPECT_FALSE(unpacked->elementAttributes.contains("ObjectID"));
}

TEST(XMLUnpacker, KeepsTheLastTrimmedPieceOfTheLastElementOfEachName)
{
    const auto unpacked = XMLUnpacker::decode("<r><a>a&amp;b</a><id>\n   i1A  \n</id><n>1</n><n>2</n>"
                                              "<c><![CDATA[hidden]]></c></r>");
    ASSERT_TRUE(unpacked);
    // The entity splits the text into pieces and the last one wins, leaving b of a&b. Likewise the
    // second n replaces the first, and CDATA content is not collected.
    EXPECT_EQ(unpacked->elements.at("a"), "b");
    EXPECT_EQ(unpacked->elements.at("id"), "i1A");
    EXPECT_EQ(unpacked->elements.at("n"), "2");
    EXPECT_EQ(unpacked->elements.at("c"), "");
}

TEST(XMLUnpacker, GivesNothingForBodiesThatAreNotWellFormedOrDeclareADocumentType)
{
    // The last body is well formed; its document type alone gets it refused, so the entity is not
    // expanded.
    for (const std::string body : {"", "<s:Envelope><s:Body><u:Bro", "not xml",
                                   "<!DOCTYPE r [<!ENTITY e \"x\">]><r><a>&e;</a></r>"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(XMLUnpacker::decode(body));
    }
}

} // namespace
} // namespace tarnivo
