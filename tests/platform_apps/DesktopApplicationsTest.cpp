/*
 * Checks how installed applications are found by writing desktop entry files into a temporary
 * folder and pointing the two XDG data variables at it. The fixture swaps the variables in before
 * each test and puts them back afterwards, because they belong to the whole process. The test
 * mixes good, overridden, hidden and broken entries and compares the sorted listing with a table.
 */
#include "platform/apps/DesktopApplications.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace tarnivo {
namespace {

// A data home and one data folder of the test's own, in place of the user's and the system's.
class DesktopApplications : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Only variables that were set are saved. A missing key in saved therefore means the
        // variable was unset, and the teardown removes it instead of setting it to an empty value.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
            if (const char* v = std::getenv(name))
                saved[name] = v;
        setenv("XDG_DATA_HOME", (root.path / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root.path / "system").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
            saved.contains(name) ? setenv(name, saved[name].c_str(), 1) : unsetenv(name);
    }
    void entry(const std::string& relative, const std::string& text)
    {
        const auto path = root.path / relative;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes the bytes unchanged, which the garbage entry with its zero byte
        // relies on.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string app(const std::string& name, const std::string& extra = "")
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
    }

    test::TempFolder root;
    std::map<std::string, std::string> saved;
};

TEST_F(DesktopApplications, ReadsEntriesOfTheDataFoldersFirstOneWinning)
{
    entry("system/applications/org.example.Editor.desktop", app("Editor", "Categories=Utility;TextEditor;\n"));
    entry("system/applications/chess.desktop", app("Chess", "Categories=Game;BoardGame;\n"));
    // The subfolder becomes part of the id, with a dash for the slash: kde/viewer.desktop is
    // listed as kde-viewer.desktop.
    entry("system/applications/kde/viewer.desktop", app("Viewer"));
    entry("system/applications/helper.desktop", app("Helper", "NoDisplay=true\n"));
    entry("system/applications/removed.desktop", app("Removed"));
    entry("home/applications/removed.desktop", app("Removed", "Hidden=true\n")); // the user deleted it
    // Same id as the system's Editor entry. The home folder comes first, so this one is listed and
    // the other is dropped whole.
    entry("home/applications/org.example.Editor.desktop", app("My Editor"));
    // Bad entries: skipped, the rest still read.
    entry("system/applications/garbage.desktop", std::string("\x00\xff[Desk\n=\x01", 10));
    entry("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    // TryExec names a program that does not exist, which leaves the entry out.
    entry("system/applications/untried.desktop", app("Untried", "TryExec=/nonexistent/program\n"));
    entry("system/applications/empty.desktop", "");
    entry("system/applications/notes.txt", app("Not an entry"));

    auto apps = installedApplications();
    // Sorted by id so that the comparison does not depend on the order in which folders are read.
    std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    struct Expected {
        std::string id, name, folder;
        bool shouldShow, isGame;
    };
    // NoDisplay keeps the helper in the list with shouldShow false, whereas Hidden in the home
    // folder removes its entry and the system's entry of the same id.
    const std::vector<Expected> expected = {
        {"chess.desktop", "Chess", "system", true, true},
        {"helper.desktop", "Helper", "system", false, false},
        {"kde-viewer.desktop", "Viewer", "system", true, false},
        {"org.example.Editor.desktop", "My Editor", "home", true, false},
    };
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(apps.size(), expected.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(apps[i].id, expected[i].id);
        EXPECT_EQ(apps[i].name, expected[i].name) << apps[i].id;
        // The path's beginning tells which data folder the entry was taken from, and so which of
        // two entries with one id won.
        EXPECT_TRUE(apps[i].path.starts_with((root.path / expected[i].folder).string())) << apps[i].path;
        EXPECT_EQ(apps[i].shouldShow, expected[i].shouldShow) << apps[i].id;
        EXPECT_EQ(apps[i].isGame(), expected[i].isGame) << apps[i].id;
    }

    // Asked to stop, the listing ends before the next entry.
    EXPECT_TRUE(installedApplications([] { return true; }).empty());
}

} // namespace
} // namespace tarnivo
