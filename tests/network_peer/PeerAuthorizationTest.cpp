/*
 * Tests the peer service from pairing to file access, over real connections to the test server. A
 * device asks for a code, redeems it for a token, fetches a nonce and proves that it holds the
 * token; this opens a session for its channel, on which searches, downloads, digests, icons and
 * scripts depend. Routes, sessions, challenges and the pairing guard are static, so the fixture
 * installs and clears them around each test. The desktop is a fake and the clock is moved by hand,
 * which makes code validity and lock times exact.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <thread>

#include "core/Base64.h"
#include "core/Logger.h"
#include "network/peer/NetworkRequestKeys.h"
#include "network/peer/NetworkingKeyPrompt.h"
#include "network/peer/PeerAuthorization.h"
#include "network/peer/PeerFileServices.h"
#include "network/peer/TNAuth.h"
#include "tests/core/TempFolder.h"
#include "tests/network_peer/PeerServiceTestSupport.h"
#include "tests/platform_secret/PrivateSecretStore.h"
#include "tests/query/QueryTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;
using namespace tarnivo::testing;
using nlohmann::json;

namespace {

const std::string deviceUUID = "0A0B0C0D-0000-4000-8000-0000000000AA";

// Records what the service asks of the desktop and answers icon requests with texts built from the
// argument, so that a reply shows which path, name or extension was asked for. An empty text
// stands for an icon that cannot be had.
class FakeDesktop : public PeerDesktop {
  public:
    std::vector<std::string> presented;
    int dismissals = 0;
    std::set<std::string> disksWithoutIcon;

    // The real prompt object sits behind the fake, so tests can check its state and use its
    // button.
    NetworkingKeyPrompt window;

    void presentPairingCode(const std::string& code) override
    {
        presented.push_back(code);
        window.present(code);
    }
    void dismissPairingCode() override
    {
        ++dismissals;
        window.dismiss();
    }
    std::string computerIcon() override { return "computer"; }
    std::string diskIcon(const std::string& path) override
    {
        return disksWithoutIcon.contains(path) ? "" : "disk " + path;
    }
    // Differs from the text fileTypeIcon gives for an extension named folder, which lets a test
    // tell the two apart.
    std::string folderIcon() override { return "the folder"; }
    std::string fileTypeIcon(const std::string& extension) override
    {
        return extension == "none" ? "" : "type " + extension;
    }
    std::string sidebarIcon(const SidebarImage& image) override
    {
        return image.name == "none" ? "" : "icon " + image.name;
    }
};

// The device's proof, computed here as the device does.
std::string proofOf(const std::string& key, const std::string& message)
{
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC with SHA-256 yields 32 bytes and writes that number to length. The key is the token's
    // Base64 text as received, not the bytes it encodes.
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), code, &length);
    return std::string(reinterpret_cast<const char*>(code), length);
}

class PeerAuthorizationTest : public PeerServiceFixture {
  protected:
    // Builds the environment that the routes share and puts the routes of all three services into
    // the static table. It is copied into a const object at the end, so the fields must be set
    // before that; the desktop and the scripter stay reachable through their shared pointers.
    PeerAuthorizationTest()
    {
        // Points the secret store into the temporary folder before anything is paired, so that
        // tokens made here do not land in the user's own store.
        usePrivateSecretStore(folder.path / "data");
        std::filesystem::create_directories(folder.path / "scripts");
        PeerAuthorization::Environment env;
        env.desktop = desktop;
        // A factory, so that each session gets an environment of its own, while engine, defaults
        // and clock are shared with the fixture.
        env.session = [this] {
            SearchManagerForNetworks::Environment session;
            session.search.engines = SearchEngines{{}, {engine}};
            session.search.defaults = &defaults;
            session.search.clock = clock;
            session.parse = tokenCommandsContext({}, &defaults);
            // Read at the time of the call, so a test can fill sidebar after construction.
            session.sidebarSections = [this] { return sidebar; };
            return session;
        };
        env.diskPaths = [] { return std::vector<std::string>{"/", "/media/Backup", "/media/NoIcon"}; };
        env.scripter = scripter;
        env.clock = clock;
        env.defaults = &defaults;
        desktop->disksWithoutIcon = {"/media/NoIcon"};
        auto shared = std::make_shared<const PeerAuthorization::Environment>(env);
        // The assignment drops whatever routes an earlier test left; the merges then add to it and
        // would not replace a route already present.
        NetworkRequestChannel::routeMaps = PeerAuthorization::routes(shared);
        NetworkRequestChannel::routeMaps.merge(SearchManagerForNetworks::routes());
        NetworkRequestChannel::routeMaps.merge(PeerFileServices::routes(shared));
    }
    // Tokens and pairing state outlive the fixture unless cleared, and a lock or a nonce left over
    // would change the next test.
    ~PeerAuthorizationTest() override
    {
        NetworkRequestKeys::forgetAllPairedDevices();
        PeerAuthorization::reset();
    }

    // Gives -1 when no reply came, which differs from the codes expected here, so a lost reply
    // fails the comparison.
    std::int64_t errorCode(PeerTestClient& client, const std::string& message)
    {
        auto reply = request(client, message);
        return reply ? (*reply)["errorCode"].get<std::int64_t>() : -1;
    }
    // Asks for a code and answers what the window showed once the code exists.
    std::string presentedCode(PeerTestClient& client)
    {
        // The reply may arrive before the code is shown, so the number of codes is noted first and
        // the loop is pumped until it has grown.
        std::size_t before = desktop->presented.size();
        EXPECT_EQ(errorCode(client, R"({"ROUTE":"PleasePresentKeyForUser","ID":"p"})"), 0);
        EXPECT_TRUE(loop->runUntil([&] { return desktop->presented.size() > before; }));
        return desktop->presented.empty() ? "" : desktop->presented.back();
    }
    std::optional<json> redeem(PeerTestClient& client, const std::string& key,
                               const std::string& uuid = deviceUUID)
    {
        return request(
            client,
            json{{"ROUTE", "RedeemPairingKeyRequest"}, {"ID", "r"}, {"remoteClientUUID", uuid}, {"key", key}}
                .dump());
    }
    // Redeeming takes the digits without blanks: "123 456 789" is sent as "123456789".
    static std::string digits(std::string code)
    {
        std::erase(code, ' ');
        return code;
    }
    // A token for the device, paired through the code the window shows.
    std::string paired(PeerTestClient& client, const std::string& uuid = deviceUUID)
    {
        // Returns an empty string when the code was refused. Success replaces an earlier token of
        // the same device.
        auto reply = redeem(client, digits(presentedCode(client)), uuid);
        return reply && reply->contains("authToken") ? (*reply)["authToken"].get<std::string>() : "";
    }
    std::string nonce(PeerTestClient& client)
    {
        // The UUID sent here is just "x", yet the nonce works for the device that authorizes
        // later: it belongs to the channel, not to the UUID.
        auto reply = request(client, R"({"ROUTE":"ChallengeRequest","ID":"c","remoteClientUUID":"x"})");
        if (!reply || (*reply)["errorCode"] != 0)
            return "";
        return base64Decode((*reply)["nonce"].get<std::string>()).value_or("");
    }
    // Version 3 is the accepted one; a test passes another to be refused. The proof travels as
    // Base64 because it is raw bytes.
    std::optional<json> authorize(PeerTestClient& client, const std::string& proof, std::int64_t version = 3,
                                  const std::string& uuid = deviceUUID)
    {
        return request(client, json{{"ROUTE", "AuthorizeRequest"},
                                    {"ID", "a"},
                                    {"remoteClientUUID", uuid},
                                    {"proof", base64Encode(proof)},
                                    {"protocolVersion", version}}
                                   .dump());
    }
    // Pairs the device and authorizes its channel.
    std::shared_ptr<SearchManagerForNetworks> authorized(PeerTestClient& client)
    {
        // Pairing comes first because the token keys the proof. The session is looked up by the
        // newest channel, so client must be the one that connected last; otherwise the lookup
        // finds the wrong channel.
        std::string token = paired(client);
        auto reply = authorize(client, proofOf(token, nonce(client) + deviceUUID));
        EXPECT_TRUE(reply && (*reply)["errorCode"] == 0);
        auto session = SearchManagerForNetworks::activeChannels.find(maker->channels.back());
        return session == SearchManagerForNetworks::activeChannels.end() ? nullptr : session->second;
    }

    // Lists the scripts folder as the program does when it becomes active.
    void listScripts()
    {
        // The listing is done as work of the scripter; waiting for it and then emptying the loop
        // makes the names available before the test goes on.
        scripter->update();
        scripter->waitForWork();
        loop->runUntilIdle();
    }

    // Declared ahead of the defaults and the scripter, since both take paths inside it when they
    // are built, and so it also outlives them.
    TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::vector<SidebarNode::Ptr> sidebar;
    // Collects the errors the scripter shows locally, so a test can check that a failure was told
    // here and not to the peer.
    std::vector<Error> scriptAlerts;
    std::shared_ptr<Scripter> scripter = std::make_shared<Scripter>(
        Scripter::Environment{.folder = folder.path / "scripts",
                              .appendToLog = [](const std::string&) {},
                              .showError = [this](const Error& error) { scriptAlerts.push_back(error); }});
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<ScriptedEngine> engine =
        std::make_shared<ScriptedEngine>(SearchResultSupplier::fileSystem);
};

} // namespace

TEST_F(PeerAuthorizationTest, ADeviceWithTheShownCodeGetsATokenAndItsProofAuthorizesTheChannel)
{
    // Makes /media/Backup the disk the reply marks as last used.
    defaults.set(PeerAuthorization::lastSearchLocationKey, DefaultsValue(std::string("/media/Backup")));
    // Just the first of these three may be offered: the second lacks the remote part of the name,
    // and the third is no shell script.
    std::ofstream(folder.path / "scripts" / "Tidy.remote.shell") << "true\n";
    std::ofstream(folder.path / "scripts" / "Local.shell") << "true\n";
    std::ofstream(folder.path / "scripts" / "notes.remote.txt") << "true\n";
    listScripts();
    const SidebarImage clock{SidebarImage::Kind::symbol, "clock", {}},
        none{SidebarImage::Kind::symbol, "none", {}};
    sidebar = {SidebarNode::group(
        GroupKey::contentChanged,
        {std::make_shared<SidebarNode>(SidebarNodeCategory::query, "Recently", std::string(": recent"),
                                       clock),
         std::make_shared<SidebarNode>(SidebarNodeCategory::query, "Plain", std::string(": plain"), none)},
        std::nullopt)};
    auto& client = connectedClient();
    // Logging is on and captured while code, token and proof go over the wire, so the output can
    // be searched for the token afterwards.
    Logger::shouldLog = true;
    ::testing::internal::CaptureStdout();

    std::string code = presentedCode(client);
    // Three groups of three digits and two blanks, 3 * 3 + 2 = 11 characters. Group starts lie at
    // 0, 4 and 8, and each group ranges from 100 to 998, so it has no leading zero.
    ASSERT_EQ(code.size(), 11u);
    for (int group = 0; group < 3; ++group) {
        int number = std::stoi(code.substr(std::size_t(group) * 4, 3));
        EXPECT_TRUE(number >= 100 && number <= 998) << code;
    }
    EXPECT_EQ(code[3], ' ');
    EXPECT_EQ(code[7], ' ');
    auto redeemed = redeem(client, digits(code));
    ASSERT_TRUE(redeemed);
    EXPECT_EQ((*redeemed)["errorCode"], 0);
    std::string token = (*redeemed)["authToken"];
    // Base64 turns 32 bytes into 11 blocks of four characters, 44 in all.
    EXPECT_EQ(token.size(), 44u);
    EXPECT_EQ(base64Decode(token)->size(), 32u);
    // The token handed out is also what is stored for the device, so later proofs can be checked
    // against it.
    EXPECT_EQ(NetworkRequestKeys::keyForComputer(deviceUUID), token);
    EXPECT_EQ(desktop->dismissals, 1);

    std::string challenge = nonce(client);
    ASSERT_EQ(challenge.size(), 16u);
    auto reply = authorize(client, proofOf(token, challenge + deviceUUID));
    Logger::shouldLog = false;
    std::string logged = ::testing::internal::GetCapturedStdout();
    // The handshake itself needs no token on the wire after pairing, and the log must not carry it
    // either.
    EXPECT_EQ(logged.find(token), std::string::npos) << "a token reached the log";
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["errorCode"], 0);
    EXPECT_EQ((*reply)["computerIconAsTIFF"], base64Encode("computer"));
    // The disk without an icon is left out of the list rather than sent with an empty one, and the
    // root keeps "/" as its name.
    EXPECT_EQ(
        (*reply)["disks"],
        json::parse(R"([{"path":"/","name":"/","iconAsTIFF":")" + base64Encode("disk /") +
                    R"(","wasLastUsedByUser":false},{"path":"/media/Backup","name":"Backup","iconAsTIFF":")" +
                    base64Encode("disk /media/Backup") + R"(","wasLastUsedByUser":true}])"));
    EXPECT_EQ((*reply)["remoteStripts"], json::parse(R"(["Tidy.remote.shell"])"));
    // Each node carries its icon as drawn here; a node without one, or whose icon draws nothing, goes
    // without.
    EXPECT_EQ(
        (*reply)["sideBarNodes"],
        json::parse(R"([{"type":6,"name":"Changed","queryString":"","image":"","children":[)"
                    R"({"type":1,"name":"Recently","queryString":": recent","children":[],"image":")" +
                    base64Encode("icon clock") +
                    R"("},{"type":1,"name":"Plain","queryString":": plain","children":[],"image":""}]}])"));
    // Authorizing opened one session for this channel, and the poll below is therefore answered
    // with 0.
    EXPECT_EQ(SearchManagerForNetworks::activeChannels.size(), 1u);
    EXPECT_EQ(errorCode(client, R"({"ROUTE":"PollForResultsRequest","ID":"q"})"), 0);
}

TEST_F(PeerAuthorizationTest, CodesAreSpentByAnyAttemptAndValidForThreeMinutes)
{
    auto& client = connectedClient();
    // Each row derives what is sent from the digits shown, so it works with random codes.
    struct Case {
        const char* what;
        std::function<std::string(const std::string& shown)> sent; // from the digits shown
        double secondsLater;
        std::int64_t errorCode;
    };
    // The limit is inclusive: 180 seconds are accepted, 181 are not. The last row switches to
    // another number if the shown code happens to be 100100100, so what it sends is wrong in any
    // case.
    const Case cases[] = {
        {"the digits", [](const std::string& d) { return d; }, 0, 0},
        {"exactly at the end of its validity", [](const std::string& d) { return d; }, 180, 0},
        {"a second too late", [](const std::string& d) { return d; }, 181, 9002},
        {"with its blanks",
         [](const std::string& d) { return d.substr(0, 3) + " " + d.substr(3, 3) + " " + d.substr(6); }, 0,
         9002},
        {"another code", [](const std::string& d) { return d == "100100100" ? "100100101" : "100100100"; }, 0,
         9002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = digits(presentedCode(client));
        // The clock moves between showing and redeeming, which is the span the validity is
        // measured over.
        clock->advance(c.secondsLater);
        auto reply = redeem(client, c.sent(shown));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["errorCode"], c.errorCode);
        EXPECT_EQ(reply->contains("authToken"), c.errorCode == 0);
        // Any attempt spends the code: the right digits after it are refused.
        EXPECT_EQ((*redeem(client, shown))["errorCode"], 9002);
        // Clears the count of failures between rows. The repeated redeem adds a failure to each
        // row, so without this the late code and the one with blanks would leave three after them,
        // and the next row would reach five and be answered with a lock.
        PeerAuthorization::pairingGuard = {};
    }
    // A second request replaces the first code; without any, nothing validates.
    std::string first = digits(presentedCode(client));
    // Both codes are random and may be equal by chance, in which case the first would rightly be
    // accepted, so the check is skipped then.
    std::string second = digits(presentedCode(client));
    if (first != second)
        EXPECT_EQ((*redeem(client, first))["errorCode"], 9002);
    // An empty key is refused like a wrong one.
    EXPECT_EQ((*redeem(client, ""))["errorCode"], 9002);
}

TEST_F(PeerAuthorizationTest, ThePairingCodeWindowShowsTheLatestCodeUntilAnAttemptOrItsButton)
{
    auto& client = connectedClient();
    presentedCode(client);
    std::string second = presentedCode(client);
    EXPECT_TRUE(desktop->window.isShown());
    // Two codes were presented, and the window shows the second.
    EXPECT_EQ(desktop->window.window(), 2u);
    EXPECT_EQ(desktop->window.key(), second);
    // Both places of the asterisks in the text are filled in, not just the first.
    EXPECT_EQ(NetworkingKeyPrompt::labelText("Code: ****. Type **** on the device.", second),
              "Code: " + second + ". Type " + second + " on the device.");
    redeem(client, "000");
    EXPECT_FALSE(desktop->window.isShown()) << "any attempt closes it";

    std::string shown = presentedCode(client);
    // Closing the window by its button also withdraws the code, so the right digits are refused
    // afterwards.
    desktop->window.ignoreAction();
    EXPECT_FALSE(desktop->window.isShown());
    EXPECT_EQ((*redeem(client, digits(shown)))["errorCode"], 9002);
    // One failure for "000" and one for the withdrawn code: a refusal counts whatever its reason.
    EXPECT_EQ(PeerAuthorization::pairingGuard.failedAttempts, 2);
}

TEST_F(PeerAuthorizationTest, TheFifthWrongCodeLocksPairingForAMinuteOnTheClock)
{
    auto& client = connectedClient();
    // Asks for a new code before each attempt, so what is counted is a wrong guess against a live
    // code. The number sent is swapped if it matches the one shown.
    auto wrongCodes = [&](int count) {
        std::vector<std::int64_t> codes;
        for (int i = 0; i < count; ++i) {
            std::string shown = digits(presentedCode(client));
            codes.push_back((*redeem(client, shown == "999999999" ? "100100100" : "999999999"))["errorCode"]);
        }
        return codes;
    };
    // The fifth failure itself already gets 9008, the answer of a locked service; the four before
    // it get 9002.
    EXPECT_EQ(wrongCodes(5), (std::vector<std::int64_t>{9002, 9002, 9002, 9002, 9008}));
    clock->advance(59.0);
    // After 59 of the 60 seconds even showing a new code is refused, not just redeeming one.
    EXPECT_EQ(errorCode(client, R"({"ROUTE":"PleasePresentKeyForUser","ID":"p"})"), 9008);
    EXPECT_EQ((*redeem(client, "123456789"))["errorCode"], 9008);
    clock->advance(1.0);
    // The lock ends at exactly 60 seconds; the attempt made while it held did not prolong it. Four
    // more failures without a lock show that the count started again from zero.
    EXPECT_EQ(wrongCodes(4), (std::vector<std::int64_t>{9002, 9002, 9002, 9002}));
    // A success resets the count: five more wrong codes are needed.
    EXPECT_FALSE(paired(client).empty());
    // With the four earlier failures still counted, the first of these would have been the fifth
    // and got 9008.
    EXPECT_EQ(wrongCodes(5), (std::vector<std::int64_t>{9002, 9002, 9002, 9002, 9008}));
    // Brute force gets nowhere while locked: the shown code itself is refused.
    clock->advance(30.0);
    // This code was spent by the last wrong attempt, so without the lock the answer would be 9002;
    // 9008 shows that the lock is checked first.
    EXPECT_EQ((*redeem(client, digits(desktop->presented.back())))["errorCode"], 9008);
}

TEST_F(PeerAuthorizationTest, OnlyAFreshNonceAndTheRightProofAuthorize)
{
    auto& client = connectedClient();
    std::string token = paired(client);
    ASSERT_FALSE(token.empty());
    // The signed message is the nonce followed directly by the UUID. The token stays fixed here,
    // so after a second pairing this gives a proof with the replaced one.
    auto proofFor = [&](const std::string& n) { return proofOf(token, n + deviceUUID); };

    // An empty nonce is signed correctly here; a channel without a challenge must not be treated
    // as one whose nonce is empty.
    EXPECT_EQ((*authorize(client, proofFor("")))["errorCode"], 9002) << "no challenge";
    std::string n = nonce(client);
    // A wrong version has its own code, 9006, and does not use up the nonce.
    EXPECT_EQ((*authorize(client, proofFor(n), 2))["errorCode"], 9006);
    // proof is a function of the nonce because each row gets a fresh one; uuid is the device the
    // request claims to be.
    struct Case {
        const char* what;
        std::function<std::string(const std::string& nonce)> proof;
        std::string uuid;
    };
    // Each row changes one thing about a proof that would otherwise hold: the order of the parts,
    // the form of the key, the length, or a device that has no stored token.
    const Case refused[] = {
        {"UUID before nonce", [&](const std::string& x) { return proofOf(token, deviceUUID + x); },
         deviceUUID},
        {"keyed by the token's bytes",
         [&](const std::string& x) { return proofOf(*base64Decode(token), x + deviceUUID); }, deviceUUID},
        {"a truncated proof", [&](const std::string& x) { return proofFor(x).substr(0, 16); }, deviceUUID},
        {"a device never paired",
         [&](const std::string& x) { return proofOf(token, x + "0A0B0C0D-0000-4000-8000-0000000000BB"); },
         "0A0B0C0D-0000-4000-8000-0000000000BB"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        std::string fresh = nonce(client);
        EXPECT_EQ((*authorize(client, c.proof(fresh), 3, c.uuid))["errorCode"], 9002);
        // The proof is right this time, but the failed attempt before it spent the nonce, so a
        // device needs a new challenge after each refusal.
        EXPECT_EQ((*authorize(client, proofFor(fresh)))["errorCode"], 9002) << "the nonce was used";
    }
    EXPECT_TRUE(SearchManagerForNetworks::activeChannels.empty());

    // The nonce kept through the version refusal was replaced by the later ones; a fresh one works, once.
    std::string fresh = nonce(client);
    EXPECT_EQ((*authorize(client, proofFor(fresh)))["errorCode"], 0);
    // A success spends the nonce as well, so a recorded request cannot be sent again.
    EXPECT_EQ((*authorize(client, proofFor(fresh)))["errorCode"], 9002);
    auto session = SearchManagerForNetworks::activeChannels.at(maker->channels.back());
    // Leaves a mark in the session, so that the checks below can tell a kept session from a new,
    // empty one.
    session->addSearchResults(
        {SearchResult({.supplier = SearchResultSupplier::fileSystem, .path = "/kept.txt"})});
    // Authorizing again on the same channel keeps the session and its results. The nonce call is
    // an argument, so its exchange with the server is over before the authorization is sent.
    EXPECT_EQ((*authorize(client, proofFor(nonce(client))))["errorCode"], 0);
    EXPECT_EQ(SearchManagerForNetworks::activeChannels.at(maker->channels.back()), session);
    EXPECT_EQ(session->allResults().size(), 1u);

    // Pairing again replaces the token: the first one proves nothing any more.
    std::string second = paired(client);
    EXPECT_EQ((*authorize(client, proofFor(nonce(client))))["errorCode"], 9002);
    // The token from the second pairing is accepted, which shows that the refusal above came from
    // the old token.
    EXPECT_EQ((*authorize(client, proofOf(second, nonce(client) + deviceUUID)))["errorCode"], 0);
}

TEST_F(PeerAuthorizationTest, NoOtherRouteAnswersAChannelThatHasNotAuthorized)
{
    auto& client = connectedClient();
    // Well-formed requests and one without its fileUUID: the session is checked before the fields
    // are read, so both kinds get the same answer.
    const char* requests[] = {
        R"({"ROUTE":"StartTextSearchRequest","ID":"r","text":"a","diskPaths":["/"]})",
        R"({"ROUTE":"StartSidebarItemSearchRequest","ID":"r","itemIndex":{"indexes":[0,0]},"diskPaths":["/"]})",
        R"({"ROUTE":"StartFolderContentSearchRequest","ID":"r","folderToShow":"0A0B0C0D-0000-4000-8000-00000000000F"})",
        R"({"ROUTE":"PollForResultsRequest","ID":"r"})",
        R"({"ROUTE":"StopRequest","ID":"r"})",
        R"({"ROUTE":"IconsRequest","ID":"r","extensions":["pdf"]})",
        R"({"ROUTE":"DownloadFileRequest","ID":"r","fileUUID":"0A0B0C0D-0000-4000-8000-00000000000F"})",
        R"({"ROUTE":"DownloadFileRequest","ID":"r"})", // unreadable, and still "no session"
        R"({"ROUTE":"CalculateHashesRequest","ID":"r","fileUUID":"0A0B0C0D-0000-4000-8000-00000000000F"})",
        R"({"ROUTE":"CancelDownloadRequest","ID":"r","fileUUID":"x"})",
        R"({"ROUTE":"PerformRemoteScript","ID":"r","scriptName":"Tidy.remote.sh"})",
    };
    for (const char* r : requests) {
        SCOPED_TRACE(r);
        // The whole reply is compared, so an unauthorized device sees the error code and its own
        // ID but no further field.
        EXPECT_EQ(request(client, r), json::parse(R"({"REPLYING_TO_ID":"r","errorCode":9001})"));
    }
    // A pairing-code request holds nothing beyond its header: readable whenever it is dispatched.
    const char* unreadable[] = {
        R"({"ROUTE":"RedeemPairingKeyRequest","ID":"r","key":"1"})",
        R"({"ROUTE":"ChallengeRequest","ID":"r"})",
        R"({"ROUTE":"AuthorizeRequest","ID":"r","remoteClientUUID":"x","proof":"!","protocolVersion":3})",
    };
    for (const char* r : unreadable) {
        SCOPED_TRACE(r);
        EXPECT_EQ((*request(client, r))["errorCode"], 9000);
    }
    // None of the requests above may bring up a pairing code on the desktop.
    EXPECT_TRUE(desktop->presented.empty());
}

TEST_F(PeerAuthorizationTest, AClosedChannelLosesItsNonceAndSession)
{
    auto& client = connectedClient();
    auto channel = maker->channels.back();
    std::vector<std::shared_ptr<NetworkRequestChannel>> closed;
    // Takes the delegate's place on this channel and calls the function when the channel closes,
    // which is what clears its state.
    channel->delegate = std::make_unique<ServerConnectionObserver>(
        channel, [&](const std::shared_ptr<NetworkRequestChannel>& c) { closed.push_back(c); });
    ASSERT_TRUE(authorized(client));
    // Authorizing used up the first nonce, so a second one is fetched to have both a session and a
    // pending challenge at the time of closing.
    nonce(client);
    EXPECT_EQ(PeerAuthorization::pendingChallenges.size(), 1u);
    channel->disconnect();
    // The closing is reported through the loop, so the two maps may be checked only after the
    // callback has run.
    ASSERT_TRUE(loop->runUntil([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector{channel});
    EXPECT_TRUE(PeerAuthorization::pendingChallenges.empty());
    EXPECT_TRUE(SearchManagerForNetworks::activeChannels.empty());
}

// The transport key is the same in every copy: only a paired device may leave files here, and what it
// sends is gone once told.
TEST_F(PeerAuthorizationTest, OnlyAnAuthorizedDeviceLeavesResourcesAndTheyDoNotStay)
{
    // Announces 1000000 bytes although push sends 1000; the end message decides when the resource
    // is complete.
    const std::string begin = R"({"kind":"resourceBegin","name":"fill","size":1000000})";
    const std::string end = R"({"kind":"resourceEnd"})";
    // Sends begin, one content message and end, each only if the one before went out. The result
    // is an error code, so false means that all three were sent. The leading byte 1 marks content,
    // as 0 marks a request.
    auto push = [&](PeerTestClient& client) {
        return offMain(*loop, [&] {
            boost::system::error_code ec = client.sendText(begin);
            ec = ec ? ec : client.sendBinary("\x01" + std::string(1000, 'x'));
            return ec ? ec : client.sendText(end);
        });
    };
    std::vector<std::string> seen;
    // Gives the channel a delegate that notes completed resources. Whether the file exists must be
    // asked during the callback, because it is removed once the callback is over.
    auto watch = [&](const std::shared_ptr<NetworkRequestChannel>& channel) {
        struct Watcher final : NetworkRequestChannelDelegate {
            std::vector<std::string>* seen;
            void stateChanged(TNSessionState) override {}
            void fileDownloadProgress(const std::shared_ptr<TNProgress>&) override {}
            void fileDownloadComplete(const std::optional<Error>&,
                                      const std::optional<std::filesystem::path>& file) override
            {
                seen->push_back(file && std::filesystem::exists(*file) ? "file" : "none");
            }
        };
        auto watcher = std::make_unique<Watcher>();
        watcher->seen = &seen;
        channel->delegate = std::move(watcher);
    };

    auto& stranger = connectedClient();
    watch(maker->channels.back());
    ASSERT_FALSE(push(stranger));
    // A request after the push shows that the push was read.
    EXPECT_TRUE(request(stranger, R"({"ROUTE":"ChallengeRequest","ID":"c","remoteClientUUID":"x"})"));
    // Runs what the push may have queued, so that an empty list means nothing was told, not that
    // it was too early to look.
    loop->runUntilIdle();
    EXPECT_TRUE(seen.empty());
    // Nothing is left on disk either, so the content was dropped and not just kept quiet.
    EXPECT_TRUE(std::filesystem::is_empty(resources.path));

    auto& device = connectedClient();
    // Watched before it authorizes, as its channel is the newest one at this point.
    watch(maker->channels.back());
    ASSERT_TRUE(authorized(device));
    ASSERT_FALSE(push(device));
    ASSERT_TRUE(loop->runUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"file"});
    // The removal follows the callback, so it is waited for and not checked at once.
    ASSERT_TRUE(loop->runUntil([&] { return std::filesystem::is_empty(resources.path); }));
}

namespace {

// Adds a folder whose files peers may find and one they may not reach, with links leading from the
// first into the second. Tests put results into the session directly, so no search has to run.
class PeerFileServicesTest : public PeerAuthorizationTest {
  protected:
    PeerFileServicesTest()
    {
        std::filesystem::create_directories(folder.path / "found");
        std::filesystem::create_directories(folder.path / "secret");
        std::ofstream(folder.path / "found" / "report.txt") << "the report";
        std::ofstream(folder.path / "found" / "empty.txt");
        std::ofstream(folder.path / "secret" / "key.txt") << "not for peers";
        // Two ways out of the found folder: a link to a single file, and below a link to the whole
        // secret folder.
        std::filesystem::create_symlink(folder.path / "secret" / "key.txt",
                                        folder.path / "found" / "link.txt");
        std::filesystem::create_directory_symlink(folder.path / "secret", folder.path / "found" / "linked");
    }
    // The UUID text of a result the session accepted at `path`.
    std::string accepted(SearchManagerForNetworks& session, const std::filesystem::path& path,
                         bool folder = false)
    {
        // The result's own id is what a peer must name later. Its text is returned in upper case,
        // the one form the service accepts.
        SearchResult result(
            {.supplier = SearchResultSupplier::fileSystem, .path = path.string(), .isDirectory = folder});
        session.addSearchResults({result});
        return result.id().toUpperString();
    }
    static std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }
    // Downloads and digests take the same fields, so one helper serves both and the route is the
    // difference.
    std::string fileRequest(const std::string& route, const std::string& uuid)
    {
        return json{{"ROUTE", route}, {"ID", "f"}, {"fileUUID", uuid}}.dump();
    }
};

} // namespace

TEST_F(PeerFileServicesTest, ADownloadSendsOnlyAFoundRegularFileItself)
{
    auto& client = connectedClient();
    auto session = authorized(client);
    ASSERT_TRUE(session);
    const auto found = folder.path / "found";
    // A digest request names a found file too, but a link or a folder gets an empty map.
    struct Case {
        std::string uuid;
        const char* what;
        std::int64_t digestsCode;
    };
    // The first four are known results whose path or kind is refused: a download gets 9004,
    // digests get 0 with nothing in the map. The last three match no result, so both routes answer
    // 9004. The id in lower case belongs to a real result and is still not matched.
    const Case refused[] = {
        {accepted(*session, found / "link.txt"), "a link to a file elsewhere", 0},
        {accepted(*session, found / "linked" / "key.txt"), "a file through a linked folder", 0},
        {accepted(*session, found / ".." / "secret" / "key.txt"), "a path through \"..\"", 0},
        {accepted(*session, found, true), "a folder", 0},
        {"0A0B0C0D-0000-4000-8000-00000000000F", "a UUID no result has", 9004},
        {"not a uuid", "no UUID", 9004},
        {lowercased(accepted(*session, found / "report.txt")), "a found file's UUID in lower case", 9004},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // A refusal comes as an ordinary reply, and the download code is the same for a refused
        // path as for an unknown UUID, so the peer cannot tell them apart.
        EXPECT_EQ(errorCode(client, fileRequest("DownloadFileRequest", c.uuid)), 9004);
        EXPECT_EQ(errorCode(client, fileRequest("CalculateHashesRequest", c.uuid)), c.digestsCode);
    }

    std::string uuid = accepted(*session, found / "report.txt");
    auto received = offMain(*loop, [&] {
        std::map<std::string, std::string> got;
        if (client.sendBinary(std::string(1, '\0') + fileRequest("DownloadFileRequest", uuid)))
            return got;
        // The reply and the file travel separately and may finish in either order, so reading goes
        // on until both are in. A failed read ends the loop and the checks below then fail.
        while (!got.contains("end") || !got.contains("reply")) {
            auto message = client.read();
            if (!message)
                break;
            // Text messages carry the control records around a file. In binary ones the first byte
            // tells content, 1, from a reply, 0, and is cut off; content may come in several
            // pieces and is joined.
            if (message->text) {
                auto control = json::parse(message->bytes, nullptr, false);
                if (control["kind"] == "resourceBegin")
                    got["name"] = control["name"];
                if (control["kind"] == "resourceEnd")
                    got["end"] = "";
            } else if (!message->bytes.empty() && message->bytes[0] == 1) {
                got["content"] += message->bytes.substr(1);
            } else if (!message->bytes.empty() && message->bytes[0] == 0) {
                got["reply"] = message->bytes.substr(1);
            }
        }
        return got;
    });
    EXPECT_EQ(json::parse(received["reply"]), json::parse(R"({"REPLYING_TO_ID":"f","errorCode":0})"));
    EXPECT_EQ(received["name"], "report.txt");
    EXPECT_EQ(received["content"], "the report");
    // Cancelling succeeds even with no download running and a fileUUID that is no UUID.
    EXPECT_EQ(errorCode(client, R"({"ROUTE":"CancelDownloadRequest","ID":"c","fileUUID":"x"})"), 0);
}

TEST_F(PeerFileServicesTest, DigestsComeForFoundRegularFilesUnderTheirKeys)
{
    auto& client = connectedClient();
    auto session = authorized(client);
    ASSERT_TRUE(session);
    // An empty file has well-known digests, so the expected values do not depend on any content.
    // Keys are compared along with values, so adding, dropping or renaming one fails here.
    auto empty = request(client, fileRequest("CalculateHashesRequest",
                                             accepted(*session, folder.path / "found" / "empty.txt")));
    ASSERT_TRUE(empty);
    EXPECT_EQ((*empty)["errorCode"], 0);
    EXPECT_EQ((*empty)["results"],
              json({{"md4", "31d6cfe0d16ae931b73c59d7e0c089c0"},
                    {"md5", "d41d8cd98f00b204e9800998ecf8427e"},
                    {"sha1", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                    {"sha244", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
                    {"sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                    {"sha384", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f6"
                               "5fbd51ad2f14898b95b"},
                    {"sha512", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f"
                               "2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"}}));
    struct Case {
        std::filesystem::path path;
        const char* what;
    };
    // For a known result the digests are simply missing, with errorCode 0, whether the file is
    // gone or its path is refused.
    const Case emptyMaps[] = {
        {folder.path / "found" / "gone.txt", "a file deleted after the search"},
        {folder.path / "found" / "link.txt", "a link to a file elsewhere"},
        {folder.path / "found" / ".." / "secret" / "key.txt", "a path through \"..\""},
    };
    for (const auto& c : emptyMaps) {
        SCOPED_TRACE(c.what);
        auto reply = request(client, fileRequest("CalculateHashesRequest", accepted(*session, c.path)));
        EXPECT_EQ(*reply, json::parse(R"({"REPLYING_TO_ID":"f","errorCode":0,"results":{}})"));
    }
    // A UUID that belongs to no result is an error, unlike the cases above.
    EXPECT_EQ(
        errorCode(client, fileRequest("CalculateHashesRequest", "0A0B0C0D-0000-4000-8000-00000000000F")),
        9004);
}

TEST_F(PeerFileServicesTest, IconsComeForTheFolderAndEachExtension)
{
    auto& client = connectedClient();
    ASSERT_TRUE(authorized(client));
    struct Case {
        std::vector<std::string> extensions;
        std::map<std::string, std::string> icons;
    };
    // The folder icon comes even when no extension is asked for. An extension named folder takes
    // its place under the same key, and one without an icon is left out.
    const Case cases[] = {
        {{}, {{"folder", "the folder"}}},
        {{"pdf", "folder"}, {{"folder", "type folder"}, {"pdf", "type pdf"}}},
        {{"pdf", "none"}, {{"folder", "the folder"}, {"pdf", "type pdf"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.extensions));
        auto reply = request(
            client, json{{"ROUTE", "IconsRequest"}, {"ID", "i"}, {"extensions", c.extensions}}.dump());
        ASSERT_TRUE(reply);
        json expected = json::object();
        for (const auto& [key, icon] : c.icons)
            expected[key] = base64Encode(icon);
        EXPECT_EQ((*reply)["icons"], expected);
    }
}

TEST_F(PeerFileServicesTest, APeerRunsOnlyRemoteScriptsOfTheScriptsFolder)
{
    const auto scripts = folder.path / "scripts";
    // Each script touches a file of its own name in here, so the folder's content afterwards tells
    // which ones ran.
    const auto ran = folder.path / "ran";
    std::filesystem::create_directories(ran);
    auto script = [&](const std::filesystem::path& path, bool executable) {
        // The temporary stream closes at the end of the statement, so the script is complete
        // before its permissions change or the folder is listed. The mark has the name of the file
        // itself: a run through the link would leave x.remote.shell.
        std::ofstream(path) << "#!/bin/sh\ntouch \"" << (ran / path.filename()).string() << "\"\n";
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add);
    };
    script(scripts / "Tidy.remote.shell", true);
    script(scripts / "Plain.remote.shell", false); // a shell script without its execute bit is not started
    script(scripts / "notes.remote.txt", false);   // not a script by its name's end
    script(scripts / "run.remote.sh", true);
    script(scripts / "Local.shell", true);
    script(folder.path / "x.remote.shell", true);
    std::filesystem::create_symlink(folder.path / "x.remote.shell", scripts / "Linked.remote.shell");
    listScripts();
    // The list goes by name and kind of file: the script without its execute bit is offered, while
    // the link is not, although its name fits.
    EXPECT_EQ(scripter->remoteScriptNames(),
              (std::vector<std::string>{"Plain.remote.shell", "Tidy.remote.shell"}));

    auto& client = connectedClient();
    ASSERT_TRUE(authorized(client));
    for (const char* name :
         {"../x.remote.shell", "Local.shell", "Linked.remote.shell", "Missing.remote.shell",
          "notes.remote.txt", "run.remote.sh", "Tidy.remote.shell", "Plain.remote.shell"}) {
        SCOPED_TRACE(name);
        // The peer gets 0 for each name, whether the script ran, failed or does not exist, so the
        // reply gives away nothing about the folder.
        EXPECT_EQ(errorCode(client,
                            json{{"ROUTE", "PerformRemoteScript"}, {"ID", "s"}, {"scriptName", name}}.dump()),
                  0);
    }
    // Scripts run apart from the request. Waiting for them and then emptying the loop makes sure
    // that the marks and the alerts are in before they are counted.
    scripter->waitForWork();
    loop->runUntilIdle();
    std::set<std::string> started;
    for (const auto& entry : std::filesystem::directory_iterator(ran))
        started.insert(entry.path().filename().string());
    // Of the eight names one leaves a mark. The path with "..", the link, the local script and the
    // names with another ending start nothing.
    EXPECT_EQ(started, (std::set<std::string>{"Tidy.remote.shell"}));
    // The missing script and the one without its execute bit are told here, never to the peer.
    EXPECT_EQ(scriptAlerts.size(), 2u);
}
