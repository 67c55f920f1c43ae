"""A control point's walk over a media server: the device description, the ContentDirectory's
service description, Browse of the root and of every container it lists, and the first bytes of
one item. DIDL-Lite is read by GUPnP-AV's parser. Writes what it found as JSON to the file named."""

import json
import sys
import urllib.request
import xml.etree.ElementTree as ET

import gi

gi.require_version("GUPnPAV", "1.0")
from gi.repository import GUPnPAV  # noqa: E402

DEVICE = "{urn:schemas-upnp-org:device-1-0}"
SERVICE = "urn:schemas-upnp-org:service:ContentDirectory:1"


def fetch(url, data=None, headers=None):
    request = urllib.request.Request(url, data=data, headers=headers or {})
    with urllib.request.urlopen(request, timeout=60) as reply:
        return reply.status, reply.read()


def browse(control, object_id):
    body = (
        '<?xml version="1.0" encoding="utf-8"?>'
        '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
        's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
        f'<u:Browse xmlns:u="{SERVICE}"><ObjectID>{object_id}</ObjectID>'
        "<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
        "<StartingIndex>0</StartingIndex><RequestedCount>0</RequestedCount>"
        "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>"
    ).encode()
    _, reply = fetch(control, body, {"Content-Type": 'text/xml; charset="utf-8"',
                                     "SOAPACTION": f'"{SERVICE}#Browse"'})
    result = ET.fromstring(reply).find(".//Result").text or ""
    found = {"containers": [], "items": []}
    parser = GUPnPAV.DIDLLiteParser.new()
    parser.connect("container-available", lambda _, c: found["containers"].append(
        {"id": c.get_id(), "title": c.get_title(), "childCount": c.get_child_count()}))
    parser.connect("item-available", lambda _, i: found["items"].append(
        {"id": i.get_id(), "title": i.get_title(), "uri": i.get_resources()[0].get_uri()}))
    parser.parse_didl(result)
    return found


def main(base, output):
    _, description = fetch(base + "/DeviceDescription.xml")
    device = ET.fromstring(description).find(DEVICE + "device")
    service = next(s for s in device.iter(DEVICE + "service")
                   if s.findtext(DEVICE + "serviceType") == SERVICE)
    _, scpd = fetch(base + service.findtext(DEVICE + "SCPDURL"))
    actions = [a.findtext("{urn:schemas-upnp-org:service-1-0}name")
               for a in ET.fromstring(scpd).iter("{urn:schemas-upnp-org:service-1-0}action")]
    control = base + service.findtext(DEVICE + "controlURL")
    root = browse(control, "0")
    children = {c["title"]: browse(control, c["id"]) for c in root["containers"]}
    streamed = None
    for listing in children.values():
        if listing["items"]:
            status, data = fetch(listing["items"][0]["uri"], headers={"Range": "bytes=0-3"})
            streamed = {"status": status, "bytes": data.decode("latin-1")}
            break
    with open(output, "w", encoding="utf-8") as out:
        json.dump({"name": device.findtext(DEVICE + "friendlyName"), "actions": actions,
                      "root": root, "children": children, "streamed": streamed}, out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
