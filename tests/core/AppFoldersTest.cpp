/*
 * Checks where the application's folders are placed, and that they are created private to the
 * user. Each test points the XDG variables at temporary folders, changes the environment or the
 * files there, and then calls the function under test. The order matters, because the functions
 * read that state when they are called; the scripts folder is the exception and keeps its first
 * answer.
 */
#include "core/AppFolders.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "UtilsTestSupport.h"

namespace tarnivo {

namespace {

unsigned modeOf(const std::filesystem::path& path)
{
    // Zeroed first, so if stat fails the result is 0 and cannot pass for 0700.
    struct stat st {};
    stat(path.c_str(), &st);
    // Drops the file type bits and keeps the permissions of owner, group and others.
    return st.st_mode & 0777;
}

} // namespace

TEST(AppFolders, LiveUnderTheXdgFoldersAndAreMadePrivate)
{
    test::ScopedXdg xdg;
    struct Case {
        // A plain function pointer, so one loop can put all four getters through the same checks.
        Result<std::filesystem::path> (*get)();
        const char* base;
    };
    const Case cases[] = {{AppFolders::applicationSupportDirectory, "data"},
                          {AppFolders::appCachesDirectory, "cache"},
                          {AppFolders::configDirectory, "config"},
                          {AppFolders::runtimeDirectory, "run"}};
    for (const auto& c : cases) {
        auto folder = c.get();
        ASSERT_TRUE(folder.ok()) << c.base << ": " << folder.error().message;
        EXPECT_EQ(*folder, xdg.dir(c.base) / "tarnivo");
        EXPECT_TRUE(std::filesystem::is_directory(*folder));
        EXPECT_EQ(modeOf(*folder), 0700u) << c.base;
    }
}

TEST(AppFolders, RelativeOrMissingXdgValuesFallBackToHome)
{
    test::ScopedXdg xdg;
    setenv("HOME", xdg.dir("home").c_str(), 1);
    // A relative value is ignored as if it were unset; otherwise the folder would depend on the
    // current directory.
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(*AppFolders::appCachesDirectory(), xdg.dir("home") / ".cache" / "tarnivo");
    EXPECT_EQ(*AppFolders::applicationSupportDirectory(), xdg.dir("home") / ".local/share" / "tarnivo");
    EXPECT_TRUE(std::filesystem::is_directory(xdg.dir("home") / ".cache" / "tarnivo"));
}

TEST(AppFolders, UserFoldersComeFromUserDirsUnderHome)
{
    test::ScopedXdg xdg;
    const auto home = xdg.dir("home");
    setenv("HOME", home.c_str(), 1);
    // $HOME counts only as a complete name, so $HOMEWORK is not expanded. Escaped quotes lose
    // their backslash, and "$HOME/" gives the home folder without a trailing slash. A relative
    // path, another folder's key or a commented line all lead to the fallback under home.
    const struct {
        const char* line;
        std::filesystem::path folder;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\u00e4che\"", home / "Arbeitsfl\u00e4che"},
        {"XDG_DESKTOP_DIR=\"/data/my \\\"desk\\\"\"", "/data/my \"desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME/\"", home},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"", home / "Desktop"}, // not the home: the fallback
        {"XDG_DESKTOP_DIR=\"relative\"", home / "Desktop"},
        {"XDG_DOWNLOAD_DIR=\"/elsewhere\"", home / "Desktop"},
        {"# XDG_DESKTOP_DIR=\"/commented\"", home / "Desktop"},
    };
    for (const auto& c : cases) {
        // Opening truncates the file, so it holds only this case's line, and the temporary stream
        // closes it before the lookup reads it.
        std::ofstream(xdg.dir("config") / "user-dirs.dirs") << c.line << "\n";
        EXPECT_EQ(AppFolders::userDirectory("DESKTOP", "Desktop"), c.folder) << c.line;
    }
    std::filesystem::remove(xdg.dir("config") / "user-dirs.dirs");
    // With no file at all the fallback name is used too.
    EXPECT_EQ(AppFolders::userDirectory("DOWNLOAD", "Downloads"), home / "Downloads");
}

TEST(AppFolders, FolderThatCannotBeMadeIsAnError)
{
    test::ScopedXdg xdg;
    // A regular file used as the base: no folder can be created beneath it, whatever the user's
    // rights.
    std::ofstream(xdg.dir("cache") / "plain") << "x";
    setenv("XDG_CACHE_HOME", (xdg.dir("cache") / "plain").c_str(), 1);
    auto folder = AppFolders::appCachesDirectory();
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().domain, "POSIX");
}

TEST(AppFolders, RuntimeFallbackIsPrivateAndChecked)
{
    test::ScopedXdg xdg;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", xdg.dir("run").c_str(), 1);
    // The user's id is part of the name, so users who share one temporary folder do not collide.
    const auto expected = xdg.dir("run") / ("tarnivo-" + std::to_string(getuid()));

    // A folder of ours that others can read is narrowed.
    std::filesystem::create_directory(expected);
    // Set explicitly, because the mode of a newly created folder depends on the umask.
    chmod(expected.c_str(), 0755);
    auto folder = AppFolders::runtimeDirectory();
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(*folder, expected);
    EXPECT_EQ(modeOf(expected), 0700u);

    // A symbolic link planted in its place is refused.
    std::filesystem::remove(expected);
    std::filesystem::create_directory(xdg.dir("run") / "elsewhere");
    // The link leads to a real folder, so a check that followed it would find a directory and
    // accept it.
    std::filesystem::create_directory_symlink(xdg.dir("run") / "elsewhere", expected);
    EXPECT_FALSE(AppFolders::runtimeDirectory().ok());
}

TEST(AppFolders, ScriptsFolderIsLookedUpOnce)
{
    test::ScopedXdg xdg;
    // Has to be the first lookup in the process, since an earlier one would have fixed a different
    // folder.
    auto scripts = AppFolders::applicationScriptsDirectory();
    ASSERT_TRUE(scripts);
    EXPECT_EQ(*scripts, xdg.dir("data") / "tarnivo" / "Scripts");
    // Would give a different path if the folder were worked out again.
    setenv("XDG_DATA_HOME", xdg.dir("other").c_str(), 1);
    EXPECT_EQ(AppFolders::applicationScriptsDirectory(), scripts);
}

} // namespace tarnivo
