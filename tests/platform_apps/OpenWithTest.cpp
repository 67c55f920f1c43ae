/*
 * Checks how applications for a file are listed and launched, using desktop entries written into a
 * temporary folder. A global test environment points the four XDG variables into that folder,
 * writes the entries and does one lookup before the tests run. The tests then compare the listing
 * with those entries, or launch a shell script that records its arguments in a file, which a
 * polling helper reads back. The folder is shared by the tests, so what one of them writes there
 * is still present for the next.
 */
#include "platform/apps/OpenWith.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

// Desktop entries and a mimeapps.list of the program's own, in place of the user's and the system's.
// GLib reads the folders' names once per process, so they are set before any test runs.
class OpenWithFolders : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // Made before the variables are set, because root() goes through this pointer, which is
        // null until now.
        folder = new test::TempFolder;
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            // A variable that isn't set gets no entry in the map. TearDown can so tell it, and
            // unset it again, from one that was set to an empty string.
            if (const char* v = std::getenv(name))
                saved[name] = v;
            // Each variable names a folder called after itself. Nothing is written into the two
            // DIRS folders, so the entries come from the two HOME folders alone.
            setenv(name, (root() / name).c_str(), 1);
        }
        const auto apps = root() / "XDG_DATA_HOME/applications";
        entry(apps / "editor.desktop", app("Editor", "text/plain;") + "Icon=accessories-text-editor\n");
        entry(apps / "lower.desktop", app("alpha", "text/plain;") + "Icon=" + (root() / "alpha.png").string() + "\n");
        entry(apps / "zeta.desktop", app("Zeta", "text/plain;"));
        entry(apps / "added.desktop", app("Beta", "")); // text only through mimeapps.list
        entry(apps / "images.desktop", app("Images", "image/png;"));
        // recorder() writes the script and returns its path, so the command is that path followed
        // by %F, which stands for the whole list of files, one argument each.
        entry(apps / "recorder.desktop", app("Recorder", "text/plain;", recorder("record.sh") + " %F"));
        // What the desktop's database tool writes beside installed entries.
        entry(apps / "mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;lower.desktop;zeta.desktop;"
                                       "recorder.desktop;\nimage/png=images.desktop;\n");
        entry(root() / "XDG_CONFIG_HOME/mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop\n"
              "[Added Associations]\ntext/plain=editor.desktop;added.desktop;zeta.desktop;\n");
        entry(root() / "note.txt", "plain words\n");
        // GIO takes its folders on first use: before other tests of the program set theirs.
        applicationsToOpen((root() / "note.txt").string());
    }
    void TearDown() override
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            saved.contains(name) ? setenv(name, saved[name].c_str(), 1) : unsetenv(name);
        delete folder;
    }
    // Writes the text as it stands over any earlier file. Missing parent folders are made first:
    // an ofstream doesn't create them and would fail without a word.
    static void entry(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The text ends with a newline inside the [Desktop Entry] group, so callers can append more
    // keys, such as Icon=, and they still belong to that group. The default command, true, ignores
    // its arguments and succeeds.
    static std::string app(const std::string& name, const std::string& types, const std::string& exec = "true %F")
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nMimeType=" + types + "\n";
    }
    // A script that writes the arguments it gets, one a line, to its path plus ".out".
    static std::string recorder(const std::string& name)
    {
        const auto script = root() / name;
        // The script fills a ".part" file and renames it when done. The name ending in ".out"
        // therefore appears with its content complete, and a reader may open it as soon as it
        // exists.
        entry(script,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && mv \"$0.part\" "
              "\"$0.out\"\n");
        // The script is run by its path, which needs the owner's execute permission.
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    static std::string desktopFile(const std::string& id)
    {
        return (root() / "XDG_DATA_HOME/applications" / id).string();
    }

    // Static, so that tests reach the folder without the environment object. It is set in SetUp
    // and deleted in TearDown, and root() may be called between the two only.
    static inline test::TempFolder* folder = nullptr;
    static const fs::path& root() { return folder->path; }
    static inline std::map<std::string, std::string> saved;
};
// Registered while static objects are initialised, ahead of the test run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here does.
[[maybe_unused]] auto* const folders = ::testing::AddGlobalTestEnvironment(new OpenWithFolders);

// Waits for the recorder script's output and gives its lines.
std::vector<std::string> argumentsRecordedBy(const fs::path& script)
{
    auto out = script;
    // Appends to the file name, "record.sh" becoming "record.sh.out"; the /= operator would have
    // made it a child path.
    out += ".out";
    const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
    // The script runs in another process, so its output is polled for. If the limit passes, the
    // stream below fails to open and an empty list is returned, which the caller's comparison then
    // reports.
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(out);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);)
        received.push_back(line);
    return received;
}

TEST(OpenWith, ListsTheDefaultFirstThenTheOthersOnceByName)
{
    const auto choices = applicationsToOpen((OpenWithFolders::root() / "note.txt").string());
    ASSERT_TRUE(choices.defaultApplication);
    EXPECT_EQ(*choices.defaultApplication, (OpenWithApplication{OpenWithFolders::desktopFile("editor.desktop"), "Editor",
                                                                "accessories-text-editor"}));
    // Case-insensitive: "alpha" before "Beta"; the default and the twice-associated entry not repeated;
    // the image viewer not offered for text. An icon is a theme's name or an image file, else none.
    const std::vector<OpenWithApplication> others{{OpenWithFolders::desktopFile("lower.desktop"), "alpha",
                                                   (OpenWithFolders::root() / "alpha.png").string()},
                                                  {OpenWithFolders::desktopFile("added.desktop"), "Beta"},
                                                  {OpenWithFolders::desktopFile("recorder.desktop"), "Recorder"},
                                                  {OpenWithFolders::desktopFile("zeta.desktop"), "Zeta"}};
    EXPECT_EQ(choices.others, others);

    // A file that doesn't exist gets no applications, although its name ends in .txt as the other
    // one's does.
    const auto none = applicationsToOpen((OpenWithFolders::root() / "missing.txt").string());
    EXPECT_FALSE(none.defaultApplication);
    EXPECT_TRUE(none.others.empty());
}

TEST(OpenWith, GivesTheApplicationEveryFileAsOneArgument)
{
    std::vector<std::string> files;
    // Each path holds something a shell would split or interpret, or a name that begins with a
    // dash. They have to arrive unchanged and in this order.
    for (const char* name : {"two words.txt", "semi;$(touch pwned).txt", "-flag.txt", "quote'\"`.txt"}) {
        files.push_back((OpenWithFolders::root() / name).string());
        OpenWithFolders::entry(files.back(), "x");
    }
    // No value means success; otherwise the optional holds the error.
    ASSERT_EQ(openWithApplication(OpenWithFolders::desktopFile("recorder.desktop"), files), std::nullopt);
    EXPECT_EQ(argumentsRecordedBy(OpenWithFolders::root() / "record.sh"), files);
    EXPECT_FALSE(fs::exists(OpenWithFolders::root() / "pwned"));
}

TEST(OpenWith, DropsTheDeprecatedFieldCodes)
{
    // They would take a file each, as its folder or name, ahead of the list.
    const auto script = OpenWithFolders::recorder("old-codes.sh");
    // The entry lies outside the applications folder and is opened by its full path, so an
    // application needn't be a listed one to be launched.
    const auto entry = (OpenWithFolders::root() / "old-codes.desktop").string();
    OpenWithFolders::entry(entry, OpenWithFolders::app("Old Codes", "text/plain;",
                                                       script + " %d %D %n %N %F --entry %k --level=100%%"));
    std::vector<std::string> files;
    for (const char* name : {"first.txt", "second.txt"}) {
        files.push_back((OpenWithFolders::root() / name).string());
        OpenWithFolders::entry(files.back(), "x");
    }
    ASSERT_EQ(openWithApplication(entry, files), std::nullopt);
    auto expected = files;
    // The four old codes give nothing, %F gives the two paths, %k the entry's own path and %% one
    // percent sign, so the script gets five arguments.
    expected.insert(expected.end(), {"--entry", entry, "--level=100%"});
    EXPECT_EQ(argumentsRecordedBy(script), expected);
}

TEST(OpenWith, ReportsAnUnusableApplication)
{
    // Two ways to fail: an entry file that doesn't exist, and one that can be read but is a link
    // and no application.
    OpenWithFolders::entry(OpenWithFolders::root() / "broken.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    for (const std::string& file : {(OpenWithFolders::root() / "nothing.desktop").string(), (OpenWithFolders::root() / "broken.desktop").string()}) {
        const auto error = openWithApplication(file, {(OpenWithFolders::root() / "note.txt").string()});
        ASSERT_TRUE(error) << file;
        EXPECT_EQ(error->domain, "GIO");
    }
}

} // namespace
} // namespace tarnivo
