/*
 * Runs real shell scripts from a temporary folder through Scripter and checks what comes back:
 * output in the log, failures as errors. Scripts and listings finish later than the call that
 * starts them, so the tests pump the run loop until a callback, a signal or a log entry arrives.
 * Marker files in a second folder show whether a script, or something smuggled into its arguments,
 * has run.
 */
#include "actions/Scripter.h"

#include "query/QueryContainer.h"
#include "query/ScriptCommand.h"
#include "tests/core/UtilsTestSupport.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

struct ScripterTest : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder folder;
    test::TempFolder work;
    std::vector<std::string> logged;
    std::vector<Error> shown;
    Scripter scripter{{.folder = folder.path,
                       .appendToLog = [this](const std::string& text) { logged.push_back(text); },
                       .showError = [this](const Error& e) { shown.push_back(e); }}};

    // Writes the body under a shell shebang line and returns the path. With executable false the
    // owner may read and write the file but not run it.
    fs::path script(const std::string& name, const std::string& body, bool executable = true)
    {
        const fs::path path = folder.path / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
    // Runs a script to its end: runScript calls back when it is done, and by then the tests expect
    // its output and errors to be recorded.
    void run(const fs::path& path, const std::vector<std::string>& files, const std::vector<std::string>& args = {})
    {
        bool done = false;
        scripter.runScript(path, files, args, [&] { done = true; });
        ASSERT_TRUE(main.loop->runUntil([&] { return done; }));
    }
};

TEST_F(ScripterTest, TheFolderListsOnlyScriptsThatRunHere)
{
    struct Case {
        std::string name;
        Scripter::ScriptType type;
    };
    // The type follows from the extension alone. A name without one counts as AppleScript, and .sh
    // is not taken for a script although .shell is.
    for (const auto& [name, type] : std::vector<Case>{{"Archive.scpt", Scripter::ScriptType::appleScript},
                                                      {"Snapp", Scripter::ScriptType::appleScript},
                                                      {"deploy.sh", Scripter::ScriptType::notAScript},
                                                      {"deploy.shell", Scripter::ScriptType::shellScript},
                                                      {"tool.swift", Scripter::ScriptType::shellScript}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Scripter::isScript(name), type);
    }
    for (const char* name : {"tidy.shell", "Tidy.remote.shell", ".hidden.shell", "deploy.sh", "Archive.scpt",
                             "Get Info In Finder.scpt"})
        script(name, "true");
    // The link leads to a script that is listed, but is not listed itself.
    fs::create_symlink(folder.path / "tidy.shell", folder.path / "alias.shell");
    bool changed = false;
    // Connected before update, since the new list is announced through this signal.
    scripter.scriptsDidChange.add([&] { changed = true; });
    scripter.update();
    ASSERT_TRUE(main.loop->runUntil([&] { return changed; }));
    EXPECT_EQ(scripter.scripts(), (std::vector<fs::path>{folder.path / "Tidy.remote.shell", folder.path / "tidy.shell"}));
    EXPECT_TRUE(Scripter::isRemoteScript("Tidy.remote.shell"));
    EXPECT_FALSE(Scripter::isRemoteScript("tidy.shell"));
    EXPECT_EQ(Scripter::displayName(folder.path / "Tidy.remote.shell"), "Tidy.remote");
}

TEST_F(ScripterTest, HostileNamesReachTheScriptWordForWordAndRunNothingElse)
{
    // Prints each argument in brackets on its own line, so a name split at its space would show as
    // two lines.
    const auto path = script("args.shell", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    // This file would appear if a shell evaluated one of the names instead of passing it on.
    const std::string pwned = (work.path / "pwned").string();
    run(path, {"-rf", "a b", "$(touch " + pwned + ")", "x;touch " + pwned, "new\nline", "*"}, {"--flag", ""});
    ASSERT_EQ(logged.size(), 1u);
    // The files come first and the extra arguments after them. The empty argument still arrives,
    // as a pair of empty brackets.
    EXPECT_EQ(logged[0], "\n[-rf]\n[a b]\n[$(touch " + pwned + ")]\n[x;touch " + pwned + "]\n[new\nline]\n[*]\n[--flag]\n[]\n");
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_TRUE(shown.empty());
}

TEST_F(ScripterTest, AQueryNamesAListedScriptAndRunsItOnTheFilesWithItsWords)
{
    script("Tidy Up.shell", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    bool changed = false;
    scripter.scriptsDidChange.add([&] { changed = true; });
    scripter.update();
    ASSERT_TRUE(main.loop->runUntil([&] { return changed; }));
    // The test's own Scripter, installed for this test only.
    struct Installed {
        explicit Installed(Scripter& scripter)
        {
            // Built on an empty owner, this pointer refers to the fixture's Scripter without
            // owning it, so letting go of it does not delete the member.
            ScriptCatalog::install(std::shared_ptr<ScriptCatalog>(std::shared_ptr<void>(), &scripter));
        }
        // Runs on an early return from a failed assertion too, so no later test finds a catalogue
        // pointing at a destroyed Scripter.
        ~Installed() { ScriptCatalog::install(nullptr); }
    } installed(scripter);
    // The script is called Tidy Up, and the query names it without the space. The quoted words
    // make one argument.
    const auto command = QueryContainer("photos: TidyUp \"a b\" -n").findCommand<ScriptCommand>();
    ASSERT_TRUE(command);
    command->run({"/d/x;y", "/d/$(z)"});
    ASSERT_TRUE(main.loop->runUntil([&] { return !logged.empty(); }));
    EXPECT_EQ(logged[0], "\n[/d/x;y][/d/$(z)][a b][-n]");
    EXPECT_TRUE(shown.empty());
}

TEST_F(ScripterTest, OutputOfAMebibyteAndFailuresReachTheUser)
{
    // A mebibyte is more than a pipe holds by default, so the script can only finish if its output
    // is read while it runs.
    run(script("big.shell", "head -c 1048576 /dev/zero | tr '\\0' x; echo oops >&2; exit 3"), {});
    ASSERT_EQ(logged.size(), 2u);
    // Error output is logged first and normal output second, each after a line break, which makes
    // 1048576 + 1 characters for the long one.
    EXPECT_EQ(logged[0], "\noops\n");
    EXPECT_EQ(logged[1].size(), 1048577u);
    EXPECT_TRUE(logged[1] == "\n" + std::string(1048576, 'x'));
    ASSERT_EQ(shown.size(), 1u);
    // The error carries the script's exit status.
    EXPECT_EQ(shown[0].code, 3);

    // Without its execute bit a script is not started, and the alert says how to mend it.
    logged.clear();
    shown.clear();
    const std::string marker = (work.path / "ran").string();
    run(script("it's.shell", "touch " + marker, false), {});
    ASSERT_EQ(shown.size(), 1u);
    // The path is quoted for a shell. The apostrophe in the name closes the quotes, follows
    // escaped, and opens them again, so the command can be pasted as it is.
    EXPECT_NE(shown[0].message.find("chmod +x '" + (folder.path / "it'\\''s.shell").string() + "'"), std::string::npos)
        << shown[0].message;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(logged.empty());
}

// A run over files and folders counts the files and ends well, whatever comes last.
TEST_F(ScripterTest, TheLineCountingSampleCountsFilesAndPassesOverFolders)
{
    const fs::path sample = folder.path / "Count Lines.shell";
    fs::copy_file(fs::path(TARNIVO_SAMPLE_SCRIPTS) / "Count Lines.shell", sample);
    std::ofstream(work.path / "two.txt") << "one\ntwo\n";
    fs::create_directory(work.path / "folder");
    // The folder is passed last, so a failure on it would decide how the script ends.
    run(sample, {(work.path / "two.txt").string(), (work.path / "folder").string()});
    EXPECT_TRUE(shown.empty()) << shown.front().message;
    ASSERT_EQ(logged.size(), 1u);
    // Two lines, two words and eight bytes: each of the two words has three letters and a line
    // break.
    EXPECT_NE(logged[0].find("2 2 8 " + (work.path / "two.txt").string()), std::string::npos) << logged[0];
}

TEST_F(ScripterTest, APairedDeviceRunsOnlyRemoteScriptsOfTheFolder)
{
    const std::string marker = (work.path / "ran").string();
    script("Tidy.remote.shell", "touch " + marker);
    script("Local.shell", "touch " + marker);
    fs::create_directories(work.path / "elsewhere");
    // One name leads out of the folder, one is not a remote script and one does not exist.
    for (const std::string name : {"../Other.remote.shell", "Local.shell", "missing.remote.shell"}) {
        scripter.performRemoteScript(name);
        // Waits for the work to end before looking, or a script that was wrongly started might not
        // have left its marker yet.
        scripter.waitForWork();
        main.loop->runUntilIdle();
        EXPECT_FALSE(fs::exists(marker)) << name;
    }
    scripter.performRemoteScript("Tidy.remote.shell");
    scripter.waitForWork();
    // The same call does run a remote script from the folder, so the missing marker above comes
    // from the names.
    EXPECT_TRUE(fs::exists(marker));
}

} // namespace
} // namespace tarnivo
