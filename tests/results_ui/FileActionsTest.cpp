/*
 * Checks what the file actions hand to the desktop: URIs to a file manager on the session bus, and
 * names, paths or URLs to the clipboard. A fake manager records the calls it gets, and an alert
 * answerer records the alert that follows a failed request. Calls and alerts arrive through the
 * event loop, so the bus tests wait with runUntil before they compare. They skip themselves where
 * there is no session bus.
 */
#include "results/ui/UINodeActions.h"

#include "tests/core_ui/FakeFileManager.h"
#include "tests/results_ui/ListTestSupport.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct FileActionsTest : test::ListFixture {
    std::string uri(const UINode& node)
    {
        // Full encoding gives the form that the bus calls are compared with: a space becomes %20
        // and a double quote %22, so "b c.txt" would end in "b%20c.txt".
        return QUrl::fromLocalFile(QString::fromStdString(node.fileURL)).toString(QUrl::FullyEncoded).toStdString();
    }
};

TEST_F(FileActionsTest, TheFileManagerGetsTheRowsURIs)
{
    test::FakeFileManager manager;
    if (!manager.registered)
        GTEST_SKIP() << "no session bus";
    auto plain = file("b.txt");
    auto quoted = file("say \"hi\" $(true).txt");
    UINodeActions::showInFinderAction(*plain);
    runUntil([&] { return manager.calls.size() == 1; });
    EXPECT_EQ(manager.calls.front(), std::vector<std::string>{uri(*plain)});

    // The path is a bus argument: any name arrives as it is.
    UINodeActions::getInfoAction(*quoted);
    runUntil([&] { return manager.propertiesCalls.size() == 1; });
    EXPECT_EQ(manager.propertiesCalls.front(), std::vector<std::string>{uri(*quoted)});
    // Decoding the URI has to give back the exact path, quotes, spaces and shell characters
    // included.
    EXPECT_EQ(QUrl(QString::fromStdString(manager.propertiesCalls.front().front())).toLocalFile().toStdString(),
              quoted->fileURL);

    // From here the fake manager answers the same request with an error. Its text must not turn up
    // in the alert's message, which names the file instead.
    manager.refuseProperties = "no such window";
    test::AlertAnswerer answerer("OK");
    UINodeActions::getInfoAction(*plain);
    runUntil([&] { return !answerer.seen.empty(); });
    EXPECT_EQ(answerer.seen, std::vector<std::string>{"The information of \u201cb.txt\u201d can\u2019t be shown."});
}

// Without a file manager the alert says so, in the user's words, not the bus's.
TEST_F(FileActionsTest, GetInfoWithoutAFileManagerSaysNoneIsInstalled)
{
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        GTEST_SKIP() << "no session bus";
    // A service that is merely activatable counts too: the bus would start it on the first call,
    // and the alert expected below would not come.
    if (bus->isServiceRegistered("org.freedesktop.FileManager1") ||
        bus->activatableServiceNames().value().contains("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "the session has a file manager of its own";
    auto plain = file("b.txt");
    test::AlertAnswerer answerer("OK");
    UINodeActions::getInfoAction(*plain);
    runUntil([&] { return !answerer.seen.empty(); });
    EXPECT_EQ(answerer.seen, std::vector<std::string>{"The information of \u201cb.txt\u201d can\u2019t be shown."});
    EXPECT_EQ(answerer.informative, std::vector<std::string>{"No file manager is installed that can show it."});
    EXPECT_EQ(answerer.icons, std::vector<int>{QMessageBox::Critical});
}

TEST_F(FileActionsTest, ClipboardHoldsNamesPathsAndURLs)
{
    // The test creates the two parent folders but writes neither b.txt nor d, so the copies work
    // from the rows' paths.
    std::filesystem::create_directories(folder.path / "a");
    std::filesystem::create_directories(folder.path / "c");
    auto b = test::row(test::result((folder.path / "a" / "b.txt").string()));
    auto d = test::row(test::result((folder.path / "c" / "d").string()));
    QClipboard* clipboard = QApplication::clipboard();

    // With true the last path component is copied, with false the full path, one row per line and
    // no newline at the end.
    UINodeActions::copyPathOfMultipleItems({b, d}, true);
    EXPECT_EQ(clipboard->text().toStdString(), "b.txt\nd");
    UINodeActions::copyPathOfMultipleItems({b, d}, false);
    EXPECT_EQ(clipboard->text().toStdString(), b->fileURL + "\n" + d->fileURL);
    // An empty list still replaces the clipboard's text; the paths copied before must not stay.
    UINodeActions::copyPathOfMultipleItems({}, false);
    EXPECT_EQ(clipboard->text().toStdString(), "");

    UINodeActions::copyURLsOfMultipleItems({b, d});
    // The clipboard owns this data, and the pointer may go stale with its next change, so it is
    // read before anything else is copied.
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data && data->hasUrls());
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), b->fileURL);
    EXPECT_EQ(data->urls()[1].toLocalFile().toStdString(), d->fileURL);
}

} // namespace
} // namespace tarnivo
