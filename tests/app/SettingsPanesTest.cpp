/*
 * Checks the settings model without a Settings window: pane() describes the controls as data, and
 * SettingsModel reads and writes their values in a DefaultsStore. A change goes from the model
 * into the store and may then be announced by a Preferences notification, the companionChanged
 * callback or the network notification, and the tests count these. Preferences::startup runs on
 * each store before a model reads it, so that the registered defaults are in place. The last test
 * starts the real helper program on a private D-Bus session and watches it end once both of its
 * switches are off.
 */
#include "app/SettingsPanes.h"
#include "companion/CompanionSettings.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/wait.h>

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include "core/NotificationCenter.h"
#include "core/Preferences.h"
#include "network/peer/NetworkRequestKeys.h"
#include "network/peer/TarnivoNetworking.h"
#include "shell/ui/CompanionLoginItem.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/platform_secret/PrivateSecretStore.h"

namespace tarnivo::Settings {
namespace {

// Looks a control up by its stored key within one pane and returns a reference into that pane's
// own list. The pane title must exist, since the pointer is used unchecked; an unknown key throws,
// so a renamed key fails the test by name.
const Control& control(const std::string& paneTitle, const std::string& key)
{
    for (const Control& c : pane(paneTitle)->controls)
        if (c.key == key)
            return c;
    throw std::runtime_error("no control " + key);
}

class SettingsPanesTest : public ::testing::Test {
  protected:
    SettingsPanesTest()
    {
        // Startup comes before the observer is added, so whatever it may post is not counted in
        // `posts`.
        Preferences::startup(std::string("1"), store);
        observer = NotificationCenter::defaultCenter().addObserver(Preferences::DidChangeNotification,
                                                                   [this](const Notification&) { ++posts; });
        model.companionChanged = [this] { ++companionCalls; };
    }
    // The observer's callback holds `this`, and the default center outlives the fixture, so it has
    // to be removed here.
    ~SettingsPanesTest() override { NotificationCenter::defaultCenter().removeObserver(observer); }

    // Keeps the order the controls have in the pane, which the tests compare too, and leaves out
    // controls that are not toggles.
    std::vector<std::string> titlesOn(const std::string& paneTitle)
    {
        std::vector<std::string> on;
        for (const Control& c : pane(paneTitle)->controls)
            if (c.kind == Control::Kind::toggle && model.isOn(c))
                on.push_back(c.title);
        return on;
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    SettingsModel model{store};
    int posts = 0;
    int companionCalls = 0;
    NotificationCenter::ObserverID observer = 0;
};

TEST_F(SettingsPanesTest, FirstStartShowsTheRegisteredDefaults)
{
    EXPECT_EQ(titlesOn("Columns"), (std::vector<std::string>{"Date Modified", "Size", "Kind", "Inside"}));
    EXPECT_EQ(titlesOn("Sidebar"), (std::vector<std::string>{"Show Sidebar", "Saved Searches", "Changed", "Downloads",
                                                             "Favorites"}));
    EXPECT_EQ(titlesOn("General"), (std::vector<std::string>{"Show icon in system tray", "Keep History"}));
    EXPECT_EQ(model.number(control("General", "listTextSize")), 12);
    EXPECT_EQ(model.number(control("General", "historyMaxCount")), 20);
    EXPECT_EQ(model.number(control("General", "recentItemsMaxCount")), 10);
    EXPECT_EQ(posts, 0) << "reading announces nothing";
}

TEST_F(SettingsPanesTest, TheTextsNameWhatALinuxDesktopHas)
{
    EXPECT_EQ(Settings::pane("Sidebar")->footnote, "Right-click the sidebar to change these at anytime.");
    EXPECT_EQ(Settings::pane("Columns")->footnote,
              "Right-click the results table header to change these at anytime.");
    for (const auto& pane : Settings::panes())
        for (const auto& text : [&] {
                 // Gathers the footnote and the control titles of one pane, so that a single loop
                 // checks them alike.
                 std::vector<std::string> texts{pane.footnote};
                 for (const auto& control : pane.controls)
                     texts.push_back(control.title);
                 return texts;
             }())
            for (const char* word :
                 {"menu bar", "control-click", "Option-click", "Spotlight", "Finder", "Quick Look", "\u2318"})
                EXPECT_EQ(text.find(word), std::string::npos) << pane.title << ": " << text;
}

TEST_F(SettingsPanesTest, EachChangeIsStoredAndAnnouncedOnceTheWayItsControlSays)
{
    struct Case {
        std::string pane, key;
        int posts, companionCalls;
    };
    // The two counts show who hears of a change: the column, the sidebar entry and
    // moveFoldersToTop post the Preferences notification once, while showInMenuBar and
    // bringToFrontHotKey call the companion once and post nothing.
    for (const Case& c : {Case{"Columns", "dateCreatedIsVisible", 1, 0}, Case{"Sidebar", "sidebarShouldShowHistory", 1, 0},
                          Case{"General", "moveFoldersToTop", 1, 0}, Case{"General", "showInMenuBar", 0, 1},
                          Case{"General", "bringToFrontHotKey", 0, 1}}) {
        SCOPED_TRACE(c.key);
        posts = companionCalls = 0;
        const Control& toggle = control(c.pane, c.key);
        const bool was = model.isOn(toggle);
        model.setOn(toggle, !was);
        EXPECT_EQ(test::readBack(store).storedObject(c.key), DefaultsValue(!was));
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(companionCalls, c.companionCalls);
    }
    for (const Case& c : {Case{"General", "listTextSize", 1, 0}, Case{"General", "historyMaxCount", 0, 0},
                          Case{"General", "recentItemsMaxCount", 0, 0}}) {
        SCOPED_TRACE(c.key);
        posts = 0;
        // 15 differs from all three defaults, 12, 20 and 10, so a stored 15 can only come from
        // this call.
        model.setNumber(control(c.pane, c.key), 15);
        EXPECT_EQ(test::readBack(store).storedObject(c.key), DefaultsValue(15));
        EXPECT_EQ(posts, c.posts);
    }
}

TEST_F(SettingsPanesTest, ValuesOfTheWrongTypeShowTheRegisteredDefaultAndStayUntilTheUserSetsOne)
{
    // Writes the bad values to the file directly and opens a second store on it, since `store` was
    // built before they were there.
    const std::filesystem::path file = store.fileURL();
    std::ofstream(file) << R"({"listTextSize": "huge", "sizeIsVisible": "yes", "tagsIsVisible": 1,
                              "historyEnabled": [true], "pathIsVisible": {"a": true}, "historyMaxCount": 2.5})";
    DefaultsStore reread(file);
    Preferences::startup(std::string("1"), reread);
    SettingsModel fresh(reread);
    // Each answer is the registered default, not a converted value: 2.5 does not become 2 but
    // gives 20, the number 1 does not count as on for tagsIsVisible, and "yes" gives a default
    // that happens to be on as well.
    EXPECT_EQ(fresh.number(control("General", "listTextSize")), 12);
    EXPECT_EQ(fresh.number(control("General", "historyMaxCount")), 20);
    EXPECT_TRUE(fresh.isOn(control("Columns", "sizeIsVisible")));
    EXPECT_FALSE(fresh.isOn(control("Columns", "tagsIsVisible")));
    EXPECT_TRUE(fresh.isOn(control("General", "historyEnabled")));
    EXPECT_FALSE(fresh.isOn(control("Columns", "pathIsVisible")));
    EXPECT_TRUE(fresh.isEnabled(control("General", "historyMaxCount")));
    EXPECT_EQ(reread.storedObject("listTextSize"), DefaultsValue("huge")) << "reading overwrote the stored value";
    EXPECT_EQ(reread.storedObject("sizeIsVisible"), DefaultsValue("yes"));

    // Setting one control replaces only its own bad value; the "yes" under sizeIsVisible is still
    // there.
    fresh.setNumber(control("General", "listTextSize"), 14);
    EXPECT_EQ(test::readBack(reread).storedObject("listTextSize"), DefaultsValue(14));
    EXPECT_EQ(test::readBack(reread).storedObject("sizeIsVisible"), DefaultsValue("yes"));
}

TEST_F(SettingsPanesTest, HistoryItemsFollowKeepHistoryAndKeepTheirValue)
{
    const Control& historyItems = control("General", "historyMaxCount");
    model.setNumber(historyItems, 40);
    // Turning history off disables the item count but leaves the 40 in place, so it is there again
    // when history comes back on.
    model.setOn(control("General", "historyEnabled"), false);
    EXPECT_FALSE(model.isEnabled(historyItems));
    EXPECT_EQ(model.number(historyItems), 40);
    EXPECT_TRUE(model.isEnabled(control("General", "recentItemsMaxCount")));
    model.setOn(control("General", "historyEnabled"), true);
    EXPECT_TRUE(model.isEnabled(historyItems));
}

TEST_F(SettingsPanesTest, TheHotKeyIsStoredInTheCompanionsFormAndOtherFormsReadAsNone)
{
    using namespace CompanionSettings;
    EXPECT_EQ(hotKey(store), std::nullopt);
    setHotKey(store, HotKey{0x20, 0x0C000000});
    EXPECT_EQ(test::readBack(store).dictionary(hotKeyShortcut),
              DefaultsValue({{"KeyCode", 0x20}, {"ModifierFlags", 0x0C000000}}));
    EXPECT_EQ(hotKey(store), (HotKey{0x20, 0x0C000000}));
    // Refused in turn: a string, a negative key code, a key code that is text, and a dictionary
    // without ModifierFlags. Each must read as no hot key rather than as a partial one.
    for (const DefaultsValue& other : {DefaultsValue("Ctrl+Space"), DefaultsValue({{"KeyCode", -1}, {"ModifierFlags", 0}}),
                                       DefaultsValue({{"KeyCode", "a"}, {"ModifierFlags", 0}}),
                                       DefaultsValue({{"KeyCode", 32}})}) {
        store.set(hotKeyShortcut, other);
        EXPECT_EQ(hotKey(store), std::nullopt) << other.dump();
    }
    setHotKey(store, std::nullopt);
    EXPECT_EQ(test::readBack(store).storedObject(hotKeyShortcut), std::nullopt);
}

TEST_F(SettingsPanesTest, TheNetworkSwitchTellsThePeerServiceAndForgettingRemovesEveryPairing)
{
    // Has to come before any key is added, so that the pairings go into the test's folder and not
    // into the user's own secret store.
    test::usePrivateSecretStore(folder.path / "data");
    int switched = 0;
    auto peer = NotificationCenter::defaultCenter().addObserver(std::string(TarnivoNetworking::onOffNotification),
                                                                [&](const Notification&) { ++switched; });
    const Control& network = control("General", "allowNetworkSearches");
    // Named by the devices that search this computer, which are no phones of another platform.
    EXPECT_EQ(network.title, "Allow Network Searches from Paired Devices");
    EXPECT_FALSE(model.isOn(network));
    model.setOn(network, true);
    EXPECT_TRUE(store.boolValue("allowNetworkSearches"));
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(posts, 0);
    // The callback refers to the local `switched`, so it must not stay registered past this test.
    NotificationCenter::defaultCenter().removeObserver(peer);

    PairedDevicesModel none;
    EXPECT_FALSE(none.hasPairedDevices());
    NetworkRequestKeys::addKey("0A0B0C0D-0000-4000-8000-0000000000AA", "token");
    NetworkRequestKeys::addKey("0A0B0C0D-0000-4000-8000-0000000000BB", "token");
    PairedDevicesModel paired;
    EXPECT_TRUE(paired.hasPairedDevices());
    paired.forget(); // with no peer service running
    EXPECT_FALSE(paired.hasPairedDevices());
    EXPECT_FALSE(NetworkRequestKeys::hasAnyPairedDevices());
}

// The General pane's two switches, turned off through the Settings model wired as the window wires it: the
// companion keeps running while one of them is on and ends once neither is.
struct SettingsCompanionTest : test::WidgetsTest {};

TEST_F(SettingsCompanionTest, TurningBothSwitchesOffEndsTheRunningCompanion)
{
    using namespace std::chrono_literals;
    if (!test::onPath("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon missing";
    // A bus of its own keeps the helper's name from clashing with a companion already running in
    // the user's session.
    test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.empty());
    const QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address), "settings-companion-test");
    ASSERT_TRUE(connection.isConnected());
    test::TempFolder folder;
    std::filesystem::create_directories(folder.path / "config");
    // The helper is expected in the same directory as this test program, found through the link to
    // the running executable.
    const auto helper = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarnivo-helper";
    const pid_t companion =
        test::spawn({helper.string()}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address},
                                        {"QT_QPA_PLATFORM", "offscreen"},
                                        {"HOME", folder.path.string()},
                                        {"XDG_CONFIG_HOME", (folder.path / "config").string()}});
    ASSERT_GT(companion, 0);
    const auto registered = [&] {
        return connection.interface()->isServiceRegistered(CompanionLoginItem::identifier).value();
    };
    // One deadline covers both waits, this one for the helper's name on the bus and the later one
    // for its end.
    const auto end = std::chrono::steady_clock::now() + test::safetyLimit;
    while (!registered() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(registered());

    DefaultsStore store{folder.path / "defaults.json"};
    Preferences::startup(std::string("1"), store);
    SettingsModel model{store};
    model.companionChanged = [&] {
        CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(store, helper, connection);
    };
    // The hot key goes on before the icon goes off, so at no moment are both off and the companion
    // keeps a reason to stay.
    model.setOn(control("General", "bringToFrontHotKey"), true);
    model.setOn(control("General", "showInMenuBar"), false);
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended.
    EXPECT_EQ(waitpid(companion, nullptr, WNOHANG), 0) << "ended while the hot key is on";
    EXPECT_TRUE(registered());

    model.setOn(control("General", "bringToFrontHotKey"), false);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(companion, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ended, companion) << "the companion runs on with both switches off";
    // Past the deadline the helper is killed and then waited for, so that this failure leaves
    // neither a process nor a zombie behind.
    if (ended != companion) {
        kill(companion, SIGKILL);
        waitpid(companion, nullptr, 0);
    }
    QDBusConnection::disconnectFromBus("settings-companion-test");
}

} // namespace
} // namespace tarnivo::Settings
