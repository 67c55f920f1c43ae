/*
 * Builds the XML that a UPnP media server hands to control points. toString writes the device
 * description from a name and a UUID, while toHTTPResponse and protocolInfo wrap XML bodies as 200
 * replies through the shared xmlReply. There is no state, so each result depends on the arguments
 * alone.
 */
#include "network/media/DeviceDescriptions.h"

namespace tarnivo::DeviceDescriptions {

namespace {

constexpr std::string_view makerURL = "http://www.havrendel.com/";

// The name comes from the user's settings: written as character data, so any text keeps the
// document well-formed.
std::string escaped(std::string_view text)
{
    std::string out;
    // One pass over the input, so the ampersands of inserted entities are not escaped again: "a<b
    // & c" becomes "a&lt;b &amp; c". Bytes of multi-byte UTF-8 characters never equal these ASCII
    // signs and pass unchanged.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

QVHTTPMessage xmlReply(std::string body)
{
    QVHTTPMessage reply(200, {}, std::move(body), "", "");
    reply.contentType = std::string(xmlContentType);
    return reply;
}

} // namespace

std::string toString(std::string_view name, std::string_view uuid)
{
    // The caller passes the bare UUID, because the "uuid:" prefix is written into the UDN below.
    const std::string id = escaped(uuid);
    // One path serves as description, control and event address of the service. The HTTP method
    // tells the uses apart: the description is fetched with GET, an action arrives as POST. The
    // path has no host, so control points resolve it against the address they fetched this
    // document from. For id "1234" it is /ContentDirectory/1234/scpd.xml.
    const std::string directory = "/ContentDirectory/" + id + "/scpd.xml";
    const std::string manager = "/ConnectionManager/" + id + "/scpd.xml";
    const std::string url(makerURL);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">\n"
           "<specVersion>\n"
           "    <major>1</major>\n"
           "    <minor>1</minor>\n"
           "</specVersion>\n"
           "<device>\n"
           "<UDN>uuid:" + id + "</UDN>\n"
           "<friendlyName>" + escaped(name) + "</friendlyName>\n"
           "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>\n"
           "    <manufacturer>Havrendel</manufacturer>\n"
           "    <manufacturerURL>" + url + "</manufacturerURL>\n"
           "    <modelDescription>vantrelle - Media Server</modelDescription>\n"
           "    <modelName>Media Server</modelName>\n"
           "    <modelNumber>1.0</modelNumber>\n"
           "    <modelURL>" + url + "</modelURL>\n"
           "    <dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMS-1.50</dlna:X_DLNADOC>\n"
           "    <serviceList>\n"
           "    <service>\n"
           "        <serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>\n"
           "        <serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>\n"
           "        <SCPDURL>" + directory + "</SCPDURL>\n"
           "        <controlURL>" + directory + "</controlURL>\n"
           "        <eventSubURL>" + directory + "</eventSubURL>\n"
           "    </service>\n"
           "    <service>\n"
           "        <serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>\n"
           "        <serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId>\n"
           "        <SCPDURL>" + manager + "</SCPDURL>\n"
           "        <controlURL>" + manager + "</controlURL>\n"
           "        <eventSubURL>" + manager + "</eventSubURL>\n"
           "    </service>\n"
           "    </serviceList>\n"
           "</device>\n"
           "</root>";
}

std::optional<std::string> toHTTPResponse(std::string_view body)
{
    return xmlReply(std::string(body)).data();
}

QVHTTPMessage protocolInfo()
{
    // The four fields of the Source entry are protocol, network, content format and additional
    // information, so this offers any format over HTTP GET. Sink is empty because the server
    // receives no media.
    return xmlReply("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                    "<s:Body>\n"
                    "<u:GetProtocolInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:ConnectionManager:1\">\n"
                    "<Source>http-get:*:*:*</Source>\n"
                    "<Sink></Sink>\n"
                    "</u:GetProtocolInfoResponse>\n"
                    "</s:Body>\n"
                    "</s:Envelope>");
}

} // namespace tarnivo::DeviceDescriptions
