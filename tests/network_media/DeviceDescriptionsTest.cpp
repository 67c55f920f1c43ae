/*
 * Checks the UPnP device description and the protocol info reply, both as exact text and by
 * unpacking them again with XMLUnpacker. The exact checks pin the layout, and the unpacking shows
 * that the result is well-formed XML.
 */
#include <gtest/gtest.h>

#include "network/media/DeviceDescriptions.h"
#include "network/media/XMLUnpacker.h"

namespace tarnivo {
namespace {

// Keeps empty lines, and a final line feed would add an empty last entry. The 35 entries ending in
// </root> therefore also show that the document ends without one.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); ; end = text.find('\n', start)) {
        // Without a further line feed, end is npos and the count is huge; substr cuts it to the
        // rest of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

TEST(DeviceDescriptions, TheDeviceDocument)
{
    const std::string uuid = "5A1F0C2E-0000-4000-8000-00000000ABCD";
    const auto document = DeviceDescriptions::toString("Living Room Mac", uuid);
    const auto lines = linesOf(document);
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[7], "<UDN>uuid:" + uuid + "</UDN>");
    EXPECT_EQ(lines[8], "<friendlyName>Living Room Mac</friendlyName>");
    EXPECT_EQ(lines[21], "        <SCPDURL>/ContentDirectory/" + uuid + "/scpd.xml</SCPDURL>");
    EXPECT_EQ(lines[28], "        <SCPDURL>/ConnectionManager/" + uuid + "/scpd.xml</SCPDURL>");
    EXPECT_EQ(lines[34], "</root>");
    EXPECT_TRUE(XMLUnpacker::decode(document));
}

TEST(DeviceDescriptions, ANameFromTheSettingsKeepsTheDocumentWellFormed)
{
    // An ampersand or an angle bracket put in unescaped would break the XML, and the decoding
    // would give nothing.
    const auto unpacked = XMLUnpacker::decode(DeviceDescriptions::toString("Tom & Jerry <Den>", "U"));
    ASSERT_TRUE(unpacked);
}

TEST(DeviceDescriptions, XMLRepliesAndGetProtocolInfo)
{
    EXPECT_EQ(DeviceDescriptions::toHTTPResponse(""),
              "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\nContent-Type: text/xml; "
              "charset=\"utf-8\"\r\n\r\n");
    const auto info = DeviceDescriptions::protocolInfo();
    EXPECT_EQ(info.statusCode, 200);
    EXPECT_EQ(info.contentType, "text/xml; charset=\"utf-8\"");
    ASSERT_TRUE(info.bodyData());
    EXPECT_EQ(info.bodyData()->size(), 358u);
    const auto unpacked = XMLUnpacker::decode(*info.bodyData());
    ASSERT_TRUE(unpacked);
    // at throws if the element is missing, so an absent Sink is not mistaken for an empty one.
    EXPECT_EQ(unpacked->elements.at("Source"), "http-get:*:*:*");
    EXPECT_EQ(unpacked->elements.at("Sink"), "");
}

} // namespace
} // namespace tarnivo
