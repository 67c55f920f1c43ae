#include "platform/desktop/ui/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <QUrl>

#include <future>
#include <optional>

#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/core_ui/FakeFileManager.h"

namespace tarnivo {
namespace {

class WorkspaceTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        Workspace::setOpener([this](const std::filesystem::path& file) { opened.push_back(file); });
    }
    void TearDown() override
    {
        Workspace::setOpener(nullptr);
        Workspace::setOpenFailureHandler(nullptr);
        Workspace::setNoFileManagerHandler(nullptr);
    }
    std::vector<std::filesystem::path> opened;
};

// A file manager that answers late or with an error has shown its window already: a folder window of
// our own would be a second one for one click.
TEST_F(WorkspaceTest, AFileManagerThatAnswersWithAnErrorGetsNoSecondWindowBesideIt)
{
    test::FakeFileManager manager;
    if (!manager.registered)
        GTEST_SKIP() << "no session bus, or the session has a file manager of its own";
    for (const char* error : {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Failed"}) {
        SCOPED_TRACE(error);
        manager.calls.clear();
        manager.refuseShowItems = error;
        manager.refuseProperties = "done";
        Workspace::activateFileViewerSelecting({"/tmp/logs/Today's Log.txt"});
        // The answer to a later call arrives after the first one's: then the first was handled.
        bool answered = false;
        Workspace::showItemProperties("/tmp/logs", [&](const Workspace::FileManagerError&) { answered = true; });
        runUntil([&] { return answered; });
        EXPECT_EQ(manager.calls.size(), 1u);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(WorkspaceTest, AFileThatDoesNotOpenReachesTheFailureHandler)
{
    Workspace::setOpener(nullptr);
    test::TempFolder folder;
    std::vector<std::pair<std::filesystem::path, std::string>> failures;
    Workspace::setOpenFailureHandler([&](const std::filesystem::path& file, const std::string& message) {
        failures.emplace_back(file, message);
    });
    const auto missing = folder.path / "gone.txt";
    Workspace::open(missing);
    runUntil([&] { return !failures.empty(); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().first, missing);
    EXPECT_FALSE(failures.front().second.empty());
}

// A folder that no application opens goes to the handler that offers another way to show it; a file
// that does not open is still the failure handler's. Show in File Manager hands it the items to select.
TEST_F(WorkspaceTest, AFolderNoApplicationOpensReachesTheNoFileManagerHandler)
{
    if (Workspace::anyFolderApplication())
        GTEST_SKIP() << "the desktop has an application for folders";
    Workspace::setOpener(nullptr);
    test::TempFolder folder;
    using Offer = std::pair<std::filesystem::path, std::vector<std::filesystem::path>>;
    std::vector<Offer> offered;
    std::vector<std::filesystem::path> failed;
    Workspace::setNoFileManagerHandler(
        [&](const std::filesystem::path& shown, const std::vector<std::filesystem::path>& selecting) {
            offered.emplace_back(shown, selecting);
        });
    Workspace::setOpenFailureHandler([&](const std::filesystem::path& file, const std::string&) { failed.push_back(file); });
    Workspace::open(folder.path);
    runUntil([&] { return !offered.empty() || !failed.empty(); });
    EXPECT_EQ(offered, (std::vector<Offer>{{folder.path, {}}}));
    EXPECT_TRUE(failed.empty());

    // Show in File Manager without a file manager on the bus offers the file's folder at once, with the
    // items of that folder to select.
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus || bus->activatableServiceNames().value().contains("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "no session bus, or a file manager can be started on it";
    offered.clear();
    Workspace::activateFileViewerSelecting({folder.path / "a.txt", folder.path / "sub" / "c.txt", folder.path / "b.txt"});
    runUntil([&] { return !offered.empty(); });
    EXPECT_EQ(offered, (std::vector<Offer>{{folder.path, {folder.path / "a.txt", folder.path / "b.txt"}}}));
}

TEST_F(WorkspaceTest, TheFileManagersOpenWindowsAreItsLocalFoldersEachOnce)
{
    test::FakeFileManager manager;
    if (!manager.registered)
        GTEST_SKIP() << "no session bus, or the session has a file manager of its own";
    using Windows = std::vector<std::pair<QString, QStringList>>;
    const struct {
        const char* what;
        std::optional<Windows> windows;
        std::optional<QStringList> locations;
        std::optional<std::vector<std::string>> folders;
    } cases[] = {
        {"windows with tabs",
         Windows{{"/window/2", {"file:///home/me/Two%20Words", "file:///tmp"}},
                 {"/window/1", {"file:///tmp", "sftp://host/srv", "trash:///"}}},
         QStringList{"file:///ignored"}, std::vector<std::string>{"/home/me/Two Words", "/tmp"}},
        {"only the older list", std::nullopt, QStringList{"file:///srv/data", "network:///"},
         std::vector<std::string>{"/srv/data"}},
        {"no windows", Windows{}, std::nullopt, std::vector<std::string>{}},
        {"neither offered", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager.openWindowsWithLocations = c.windows;
        manager.openLocations = c.locations;
        // Asked off the main thread, as the watch does, while the main thread answers for the fake.
        auto asked = std::async(std::launch::async, &Workspace::fileManagerOpenWindowFolders);
        runUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(asked.get(), c.folders);
    }
}

} // namespace
} // namespace tarnivo
