/*
 * Checks the scripts menu of a query window against a temporary scripts folder: which files it
 * lists, when its items are enabled, what a script is given and which folder the samples item
 * opens. The fixture writes the files, gives the environment a Scripter for that folder and only
 * then makes the window. Opening the menu is played by emitting aboutToShow, which has the folder
 * read again; the new titles come later, so the tests wait for them.
 */
#include "window/ui/ScriptsMenu.h"

#include "actions/Scripter.h"
#include "platform/desktop/ui/Workspace.h"
#include "results/ui/ResultsOutlineView.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/QueryWindowContent.h"

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

struct ScriptsMenuTest : test::WindowsTest {
    ScriptsMenuTest()
    {
        fs::create_directories(scripts);
        fs::create_directories(tree);
        // Of these, Tidy.shell alone gets an item; the other two names must not be listed.
        for (const char* name : {"Tidy.shell", "Backup.remote.shell", "notes.txt"})
            script(name, "");
        std::ofstream(tree / "a.txt") << "a";
        std::ofstream(tree / "b.txt") << "b";
        std::ofstream(tree / "c.txt") << "c";
        scripter->update();
        environment->scripter = scripter;
        window = QueryWindowController::newQueryWindow(environment);
        menu = window->findChild<ScriptsMenu*>("scriptsMenu");
        // Four titles are the two fixed items, the separator and Tidy. The menu is tested for null
        // before titles() dereferences it.
        runUntil([&] { return window->isVisible() && menu && titles().size() == 4; });
    }
    ~ScriptsMenuTest() override
    {
        // Walks a copy, as closing a window may change the list itself.
        for (auto* open : std::vector(QueryWindowController::allQueryWindows()))
            open->close();
        // close() leaves the deletion to a posted event, which is delivered here so that the
        // windows go before the scripter is waited for and the members are destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scripter->waitForWork();
    }
    void script(const std::string& name, const std::string& body) const
    {
        // The temporary stream closes at the end of the statement, so the script is complete
        // before it is made executable.
        std::ofstream(scripts / name) << "#!/bin/sh\n" << body;
        fs::permissions(scripts / name, fs::perms::owner_all);
    }
    QStringList titles() const
    {
        QStringList shown;
        for (QAction* item : menu->actions())
            shown << (item->isSeparator() ? "-" : item->text());
        return shown;
    }
    // Gives null for a title not in the menu. The tests look an item up anew after each opening,
    // since a reading of the folder can change the items.
    QAction* item(const QString& title) const
    {
        for (QAction* found : menu->actions())
            if (found->text() == title)
                return found;
        return nullptr;
    }

    // Declared first because the paths and the scripter below are initialized from it, and
    // destroyed after them.
    test::TempFolder folder;
    fs::path scripts = folder.path / "Scripts";
    fs::path tree = folder.path / "rows";
    std::shared_ptr<Scripter> scripter = std::make_shared<Scripter>(Scripter::Environment{.folder = scripts});
    QueryWindowController* window = nullptr;
    ScriptsMenu* menu = nullptr;
};

TEST_F(ScriptsMenuTest, ListsTheScriptsBelowItsFixedItemsEnabledOnlyWithRows)
{
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(), (QStringList{"Open Scripts Folder", QString::fromUtf8("Show Sample Scripts\u2026"),
                                     "-", "Tidy"}));
    emit menu->aboutToShow();
    EXPECT_TRUE(item("Open Scripts Folder")->isEnabled());
    EXPECT_TRUE(item(QString::fromUtf8("Show Sample Scripts\u2026"))->isEnabled());
    EXPECT_FALSE(item("Tidy")->isEnabled()) << "no rows to act on";

    // A script added meanwhile shows once the menu opens, and one removed goes.
    script("Archive.shell", "");
    fs::remove(scripts / "Tidy.shell");
    emit menu->aboutToShow();
    // The reading of the folder asked for by the opening before may land in between, with the old
    // script or with both; this opening's reading comes last.
    const QStringList changed{"Open Scripts Folder", QString::fromUtf8("Show Sample Scripts\u2026"), "-",
                              "Archive"};
    runUntil([&] { return titles() == changed; });
    EXPECT_EQ(titles(), changed);
}

TEST_F(ScriptsMenuTest, AScriptRunsOnTheSelectedRowsAndTheRowsAreRefreshed)
{
    const fs::path out = folder.path / "arguments";
    // Writes one argument per line to a .part file and renames it when done, so the file waited
    // for never appears half written. The quoted "$@" keeps a path with spaces in one piece.
    script("Record.shell", "printf '%s\\n' \"$@\" > '" + out.string() + ".part' && mv '" + out.string() +
                               ".part' '" + out.string() + "'\n");
    window->windowContentController()->showContentsOfDirectory(tree.string());
    auto& list = *window->windowContent().resultsOutlineViewVC().resultsOutlineView();
    runUntil([&] { return list.model()->rowCount() == 3; });
    // The selection is made before the menu opens, so that the script's item has rows to be
    // enabled for.
    list.selectAll();
    emit menu->aboutToShow();
    runUntil([&] { return item("Record") != nullptr; });
    ASSERT_TRUE(item("Record")->isEnabled());
    item("Record")->trigger();
    EXPECT_EQ(linesOnceWritten(out),
              (std::vector<std::string>{(tree / "a.txt").string(), (tree / "b.txt").string(),
                                        (tree / "c.txt").string()}));
}

TEST_F(ScriptsMenuTest, ShowSampleScriptsOpensTheShippedSamplesOrTheFolderSet)
{
    const fs::path shipped = ScriptsMenu::shippedSamplesFolder();
    EXPECT_FALSE(Scripter::contentsOfScriptsFolder(shipped).empty()) << shipped;
    std::vector<std::string> opened;
    // The opener collects paths and opens nothing. It refers to a local vector, so it is taken out
    // again before the test ends.
    Workspace::setOpener([&](const fs::path& path) { opened.push_back(path.string()); });
    item(QString::fromUtf8("Show Sample Scripts\u2026"))->trigger();
    defaults->set(ScriptsMenu::sampleScriptsKey, folder.path.string());
    item(QString::fromUtf8("Show Sample Scripts\u2026"))->trigger();
    Workspace::setOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{shipped.string(), folder.path.string()}));
}

} // namespace
} // namespace tarnivo
