#include <gtest/gtest.h>

#include "network/peer/NetworkRequests.h"
#include "network/peer/TiffImage.h"

using namespace tarnivo;

namespace {

// The JSON a message writes, and what writing it again after reading it back gives.
template <typename T> std::pair<std::string, std::string> roundTrip(const T& message)
{
    std::string written = encoded(message);
    auto read = decode<T>(written);
    return {written, read ? encoded(*read) : "unreadable"};
}

SearchResult folderResult()
{
    return SearchResult(
        {.supplier = SearchResultSupplier::sidebar, .path = "/data/Folder", .isDirectory = true});
}

} // namespace

TEST(PeerMessagesTest, EveryRequestAndReplyRoundTripsWithItsKeysInOrder)
{
    AuthorizeRequest::Response authorized;
    authorized.REPLYING_TO_ID = "4";
    authorized.computerIconAsTIFF = {std::string("MM\0*", 4)};
    authorized.disks = {{"/", "/", {""}, true}};
    SidebarNodeForTransmission section{SidebarNodeCategory::group, "Saved Searches", {}, "", {}};
    section.children.push_back({SidebarNodeCategory::savedSearch, "Reports", {}, "report", {"\x01\x02"}});
    authorized.sideBarNodes = {section};
    authorized.remoteStripts = {"tidy.remote.sh"};
    PollForResultsRequest::Response poll{{"8", 0}, true, {folderResult()}};
    StartFolderContentSearchRequest folder;
    folder.ID = "7";
    folder.folderToShow = *Uuid::fromString("0a0b0c0d-0000-4000-8000-00000000000f");
    StartSidebarItemSearchRequest item;
    item.ID = "6";
    item.itemIndex = {{0, 2}};
    item.diskPaths = {"/"};
    RedeemPairingKeyRequest::Response token{{"2", 0}, "dG9rZW4="};
    RedeemPairingKeyRequest::Response noToken{{"2", 0}, std::nullopt};
    std::string pollItem = poll.items[0].toJsonObject().dump();

    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {roundTrip(PleasePresentKeyForUser{.ID = "1"}), R"({"ROUTE":"PleasePresentKeyForUser","ID":"1"})"},
        {roundTrip(PleasePresentKeyForUser::Response{"1", 0}), R"({"REPLYING_TO_ID":"1","errorCode":0})"},
        {roundTrip(RedeemPairingKeyRequest{.ID = "2", .remoteClientUUID = "C", .key = "123456789"}),
         R"({"ROUTE":"RedeemPairingKeyRequest","ID":"2","remoteClientUUID":"C","key":"123456789"})"},
        {roundTrip(token), R"({"REPLYING_TO_ID":"2","errorCode":0,"authToken":"dG9rZW4="})"},
        {roundTrip(noToken), R"({"REPLYING_TO_ID":"2","errorCode":0})"},
        {roundTrip(ChallengeRequest{.ID = "3", .remoteClientUUID = "C"}),
         R"({"ROUTE":"ChallengeRequest","ID":"3","remoteClientUUID":"C"})"},
        {roundTrip(ChallengeRequest::Response{{"3", 0}, {"nonce-bytes-16.."}}),
         R"({"REPLYING_TO_ID":"3","errorCode":0,"nonce":"bm9uY2UtYnl0ZXMtMTYuLg=="})"},
        {roundTrip(AuthorizeRequest{.ID = "4", .remoteClientUUID = "C", .proof = {""}, .protocolVersion = 3}),
         R"({"ROUTE":"AuthorizeRequest","ID":"4","remoteClientUUID":"C","proof":"","protocolVersion":3})"},
        {roundTrip(authorized),
         R"({"REPLYING_TO_ID":"4","errorCode":0,"computerIconAsTIFF":"TU0AKg==","disks":[{"path":"/","name":"/",)"
         R"("iconAsTIFF":"","wasLastUsedByUser":true}],"sideBarNodes":[{"type":6,"name":"Saved Searches","children":)"
         R"([{"type":4,"name":"Reports","children":[],"queryString":"report","image":"AQI="}],"queryString":"",)"
         R"("image":""}],"remoteStripts":["tidy.remote.sh"]})"},
        {roundTrip(StartTextSearchRequest{.ID = "5", .text = "report", .diskPaths = {"/", "/media/x"}}),
         R"({"ROUTE":"StartTextSearchRequest","ID":"5","text":"report","diskPaths":["/","/media/x"]})"},
        {roundTrip(item),
         R"({"ROUTE":"StartSidebarItemSearchRequest","ID":"6","itemIndex":{"indexes":[0,2]},"diskPaths":["/"]})"},
        {roundTrip(folder),
         R"({"ROUTE":"StartFolderContentSearchRequest","ID":"7","folderToShow":"0A0B0C0D-0000-4000-8000-00000000000F"})"},
        {roundTrip(SearchStartResponse{{"5", 0}, "0A0B0C0D-0000-4000-8000-000000000001"}),
         R"({"REPLYING_TO_ID":"5","errorCode":0,"id":"0A0B0C0D-0000-4000-8000-000000000001"})"},
        {roundTrip(PollForResultsRequest{.ID = "8"}), R"({"ROUTE":"PollForResultsRequest","ID":"8"})"},
        {roundTrip(poll),
         R"({"REPLYING_TO_ID":"8","errorCode":0,"searchFinished":true,"items":[)" + pollItem + "]}"},
        {roundTrip(StopRequest{.ID = "9"}), R"({"ROUTE":"StopRequest","ID":"9"})"},
        {roundTrip(StopRequest::Response{"9", 0}), R"({"REPLYING_TO_ID":"9","errorCode":0})"},
        {roundTrip(IconsRequest{.ID = "10", .extensions = {"txt", "PDF"}}),
         R"({"ROUTE":"IconsRequest","ID":"10","extensions":["txt","PDF"]})"},
        {roundTrip(IconsRequest::Response{{"10", 0}, {{"folder", {"F"}}, {"txt", {"T"}}}}),
         R"({"REPLYING_TO_ID":"10","errorCode":0,"icons":{"folder":"Rg==","txt":"VA=="}})"},
        {roundTrip(DownloadFileRequest{.ID = "11", .fileUUID = "U"}),
         R"({"ROUTE":"DownloadFileRequest","ID":"11","fileUUID":"U"})"},
        {roundTrip(DownloadFileRequest::Response{"11", 0}), R"({"REPLYING_TO_ID":"11","errorCode":0})"},
        {roundTrip(CalculateHashesRequest{.ID = "12", .fileUUID = "U"}),
         R"({"ROUTE":"CalculateHashesRequest","ID":"12","fileUUID":"U"})"},
        {roundTrip(
             CalculateHashesRequest::Response{{"12", 0}, {{"md5", "d41d8cd98f00b204e9800998ecf8427e"}}}),
         R"({"REPLYING_TO_ID":"12","errorCode":0,"results":{"md5":"d41d8cd98f00b204e9800998ecf8427e"}})"},
        {roundTrip(CancelDownloadRequest{.ID = "13", .fileUUID = "U"}),
         R"({"ROUTE":"CancelDownloadRequest","ID":"13","fileUUID":"U"})"},
        {roundTrip(CancelDownloadRequest::Response{"13", 0}), R"({"REPLYING_TO_ID":"13","errorCode":0})"},
        {roundTrip(PerformRemoteScript{.ID = "14", .scriptName = "tidy.remote.sh"}),
         R"({"ROUTE":"PerformRemoteScript","ID":"14","scriptName":"tidy.remote.sh"})"},
        {roundTrip(PerformRemoteScript::Response{"14", 0}), R"({"REPLYING_TO_ID":"14","errorCode":0})"},
        {roundTrip(NetworkRequestError{{"15", 9004}}), R"({"REPLYING_TO_ID":"15","errorCode":9004})"},
    };
    for (const auto& [got, expected] : cases) {
        EXPECT_EQ(got.first, expected);
        EXPECT_EQ(got.second, expected);
    }
}

TEST(PeerMessagesTest, ReadingIsStrictAboutKeysAndTypes)
{
    struct Case {
        std::string json;
        std::function<bool(const std::string&)> reads;
        bool readable;
    };
    auto text = [](const std::string& j) { return decode<StartTextSearchRequest>(j).has_value(); };
    auto item = [](const std::string& j) { return decode<StartSidebarItemSearchRequest>(j).has_value(); };
    auto folder = [](const std::string& j) { return decode<StartFolderContentSearchRequest>(j).has_value(); };
    auto authorize = [](const std::string& j) { return decode<AuthorizeRequest>(j).has_value(); };
    auto node = [](const std::string& j) { return decode<SidebarNodeForTransmission>(j).has_value(); };
    auto header = [](const std::string& j) { return decode<NetworkRequestResponseHeader>(j).has_value(); };
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += R"({"type":6,"name":"n","queryString":"","image":"","children":[)";
            close += "]}";
        }
        return open + R"({"type":6,"name":"n","queryString":"","image":"","children":[]})" + close;
    };
    const Case cases[] = {
        {R"({"ROUTE":"X","ID":"1","text":"a","diskPaths":[],"other":1})", text, true},
        {R"({"ROUTE":"X","ID":"1","diskPaths":[]})", text, false},
        {R"({"ROUTE":"X","ID":1,"text":"a","diskPaths":[]})", text, false},
        {R"({"ROUTE":"X","ID":"1","text":"a","diskPaths":["/",2]})", text, false},
        {R"({"ROUTE":"X","ID":"1","text":null,"diskPaths":[]})", text, false},
        {R"([1,2])", text, false},
        {"{", text, false},
        {R"({"ROUTE":"X","ID":"1","itemIndex":{"indexes":[0,1]},"diskPaths":["/"]})", item, true},
        {R"({"ROUTE":"X","ID":"1","itemIndex":[0,1],"diskPaths":["/"]})", item, false},
        {R"({"ROUTE":"X","ID":"1","itemIndex":0,"diskPaths":["/"]})", item, false},
        {R"({"ROUTE":"X","ID":"1","itemIndex":{"indexes":[0.5]},"diskPaths":["/"]})", item, false},
        {R"({"ROUTE":"X","ID":"1","folderToShow":"0a0b0c0d-0000-4000-8000-00000000000f"})", folder, true},
        {R"({"ROUTE":"X","ID":"1","folderToShow":"not-a-uuid"})", folder, false},
        {R"({"ROUTE":"X","ID":"1","remoteClientUUID":"C","proof":"AQI=","protocolVersion":2})", authorize,
         true},
        {R"({"ROUTE":"X","ID":"1","remoteClientUUID":"C","proof":"***","protocolVersion":3})", authorize,
         false},
        {R"({"ROUTE":"X","ID":"1","remoteClientUUID":"C","proof":"AQI=","protocolVersion":3.0})", authorize,
         false},
        {R"({"ROUTE":"X","ID":"1","remoteClientUUID":"C","proof":"AQI=","protocolVersion":"3"})", authorize,
         false},
        {R"({"type":1,"name":"n","children":[],"queryString":"","image":""})", node, true},
        {R"({"type":8,"name":"n","children":[],"queryString":"","image":""})", node, true},
        {R"({"type":0,"name":"n","children":[],"queryString":"","image":""})", node, false},
        {R"({"type":9,"name":"n","children":[],"queryString":"","image":""})", node, false},
        {R"({"type":1,"name":"n","queryString":"","image":""})", node, false},
        {nested(peercoding::maximumDepth - 1), node, true},
        {nested(peercoding::maximumDepth + 1), node, false},
        {R"({"REPLYING_TO_ID":"1","errorCode":0,"ROUTE":"StopRequest","ID":"1"})", header, true},
        {R"({"REPLYING_TO_ID":"1","errorCode":"0"})", header, false},
        {R"({"REPLYING_TO_ID":"1","errorCode":18446744073709551615})", header, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reads(c.json), c.readable) << c.json;
}

TEST(PeerMessagesTest, ErrorCodesHaveTheirTextsAndError)
{
    const std::pair<std::int64_t, std::string> cases[] = {
        {9000, "Argument package couldn't be read."},
        {9001, "Search session has timed out. Please try the request again."},
        {9002, "Invalid authorisation key."},
        {9003, "Internal error."},
        {9004, "Invalid argument."},
        {9005, "Unknown error id."},
        {9006,
         "Please make sure your running the newest versions of Tarnivo on both your Mac and iOS device."},
        {9007, "User Canceled."},
        {9008, "Too many incorrect codes. Please wait a minute, then try pairing again."},
        {9009, "Unknown error id."},
        {1, "Unknown error id."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(NetworkRequestError::description(code), text) << code;
    EXPECT_EQ(NetworkRequestError({"1", 9002}).nsError(),
              (Error{"TarnivoClient: NetworkRequestError", 9002, "Invalid authorisation key."}));
}

TEST(TiffImage, WritesRgbaPixelsInOneUncompressedStrip)
{
    const std::string pixels("\x01\x02\x03\xFF\x04\x05\x06\x80", 8);
    std::string tiff = tiffRepresentation(2, 1, pixels);
    ASSERT_GT(tiff.size(), pixels.size() + 8);
    EXPECT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
    auto u16 = [&](std::size_t at) {
        return unsigned(std::uint8_t(tiff[at])) | unsigned(std::uint8_t(tiff[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::map<unsigned, unsigned> fields; // tag → value or offset
    const unsigned directory = u32(4);
    for (unsigned i = 0; i < u16(directory); ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        fields[u16(entry)] = u16(entry + 2) == 3 && u32(entry + 4) == 1 ? u16(entry + 8) : u32(entry + 8);
    }
    EXPECT_EQ(fields[256], 2u);
    EXPECT_EQ(fields[257], 1u);
    EXPECT_EQ(fields[259], 1u);
    EXPECT_EQ(fields[262], 2u);
    EXPECT_EQ(fields[277], 4u);
    EXPECT_EQ(fields[338], 2u);
    EXPECT_EQ(tiff.substr(fields[273], fields[279]), pixels);
    EXPECT_EQ(tiffRepresentation(2, 2, pixels), "");
    EXPECT_EQ(tiffRepresentation(0, 0, ""), "");
}
