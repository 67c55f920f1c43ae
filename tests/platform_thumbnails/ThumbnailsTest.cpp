/*
 * Checks where the thumbnails of a file lie and when a stored one still counts, and how external
 * thumbnailer programs are found, given their arguments and run. The ThumbnailFolder tests work on
 * made-up paths and times, while ThumbnailersTest writes entry files and shell scripts into a
 * temporary folder. There the path is from entry files to a lookup by MIME type, from the entry
 * found to an argument list, and from such a list to a run with a time limit.
 */
#include "platform/thumbnails/ThumbnailFolder.h"
#include "platform/thumbnails/Thumbnailers.h"

#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

namespace tarnivo {
namespace {

TEST(ThumbnailFolder, KeysSizesAndChecks)
{
    const ThumbnailFolder folder("/c/thumbnails");
    const std::string uri = "file:///home/jens/photos/me.png";
    // The file name depends on the URI alone: the same digits return in the fail folder below, and
    // the size chooses only the folder.
    EXPECT_EQ(folder.path(uri, ThumbnailFolder::sizeFor(128)),
              "/c/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
    EXPECT_EQ(folder.failPath(uri), "/c/thumbnails/fail/tarnivo-1/c6ee772d9e49320e97ec29a7eb5b1697.png");

    struct SizeCase {
        int pixels;
        std::string folder;
    };
    // Upper bounds are inclusive: 128 is still "normal" and 129 is "large". Requests beyond the
    // greatest size, such as 5000, fall back to "xx-large".
    for (const auto& c : std::vector<SizeCase>{{1, "normal"}, {128, "normal"}, {129, "large"}, {256, "large"},
                                               {512, "x-large"}, {1000, "xx-large"}, {5000, "xx-large"}})
        EXPECT_EQ(ThumbnailFolder::sizeFor(c.pixels).folder, c.folder) << c.pixels;
    // The requested size comes first among the candidates. The prefix "/c/thumbnails/large/" is 20
    // characters long, hence the substr.
    const auto paths = folder.candidates(uri, 256);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths.front().substr(0, 20), "/c/thumbnails/large/");

    struct CheckCase {
        std::optional<std::string> uri, mtime;
        bool valid;
    };
    // Both values must be present and match; a time one second off, or a missing value, makes the
    // thumbnail invalid.
    for (const auto& c : std::vector<CheckCase>{{uri, "1700000000", true},
                                                {uri, "1700000001", false},
                                                {"file:///other.png", "1700000000", false},
                                                {std::nullopt, "1700000000", false},
                                                {uri, std::nullopt, false}})
        EXPECT_EQ(ThumbnailFolder::describes(c.uri, c.mtime, uri, 1700000000), c.valid);
}

TEST(ThumbnailFolder, FileURIsAreEscapedAsTheDesktopDoes)
{
    EXPECT_EQ(fileURI("/home/a/b c.png"), "file:///home/a/b%20c.png");
    // Escaping goes byte by byte: "Ä" is C3 84 in UTF-8 and becomes two escapes. As the URI
    // determines the thumbnail's name, another escaping would look for another file.
    EXPECT_EQ(fileURI("/tmp/Ä#?%.jpg"), "file:///tmp/%C3%84%23%3F%25.jpg");
    EXPECT_EQ(fileURI("/tmp/a+b,c=d@e~f'(g).png"), "file:///tmp/a+b,c=d@e~f'(g).png");
    EXPECT_EQ(fileURI("relative.png"), "");
}

class ThumbnailersTest : public ::testing::Test {
  protected:
    void entry(const std::string& folder, const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(root.path / folder / "thumbnailers");
        std::ofstream(root.path / folder / "thumbnailers" / name) << text;
    }
    std::string script(const std::string& name, const std::string& body)
    {
        const auto path = root.path / name;
        // The temporary stream closes at the end of this statement. Linux refuses to execute a
        // file still open for writing, so the script could not run otherwise.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        return path.string();
    }
    test::TempFolder root;
};

TEST_F(ThumbnailersTest, EntriesInFolderOrderWithTheirTypes)
{
    // Both folders offer image/x-raw; "user" is passed first below and wins, though its file name
    // sorts after "a.thumbnailer".
    entry("user", "b.thumbnailer",
          "[Thumbnailer Entry]\nExec=mine -s %s '%i' %o\nMimeType=image/x-raw;application/x-thing;\n");
    entry("system", "a.thumbnailer", "[Thumbnailer Entry]\nExec=theirs %u %o\nMimeType=image/x-raw;text/x-other;\n");
    entry("system", "missing.thumbnailer",
          "[Thumbnailer Entry]\nTryExec=/nonexistent/program\nExec=x %i\nMimeType=image/webp;\n");
    entry("system", "broken.thumbnailer", "[Thumbnailer Entry]\nExec=unpaired 'quote\nMimeType=image/tiff;\n");
    entry("system", "notes.txt", "[Thumbnailer Entry]\nExec=x\nMimeType=image/png;\n");
    const Thumbnailers all({(root.path / "user").string(), (root.path / "system").string()});

    // Of the five files two remain: a missing TryExec program, an unpaired quote and a name not
    // ending in ".thumbnailer" each drop one.
    ASSERT_EQ(all.all().size(), 2u);
    ASSERT_NE(all.forMimeType("image/x-raw"), nullptr);
    EXPECT_EQ(all.forMimeType("image/x-raw")->command.front(), "mine");
    EXPECT_EQ(all.forMimeType("text/x-other")->command.front(), "theirs");
    for (const char* none : {"image/webp", "image/tiff", "image/png", "image/x"})
        EXPECT_EQ(all.forMimeType(none), nullptr) << none;

    // A name with spaces, quotes and a semicolon stays one argument.
    const auto args = Thumbnailers::arguments(*all.forMimeType("image/x-raw"), "/t/a b'; rm x.raw", "file:///t/x",
                                              "/out/%o.png", 256);
    // The quotes around %i went when the command was split, and inserted values are not expanded
    // again: "%o" inside the output path stays.
    EXPECT_EQ(args, (std::vector<std::string>{"mine", "-s", "256", "/t/a b'; rm x.raw", "/out/%o.png"}));
    // "%%" gives one percent sign and the unknown "%x" gives nothing, so "%x%u" becomes just "u".
    Thumbnailer percent{.command = {"p", "100%%", "%x%u"}};
    EXPECT_EQ(Thumbnailers::arguments(percent, "i", "u", "o", 1), (std::vector<std::string>{"p", "100%", "u"}));
}

TEST_F(ThumbnailersTest, RunsWithATimeLimit)
{
    const auto out = (root.path / "out.png").string();
    const auto writes = script("writes", "printf done > \"$1\"");
    const auto crashes = script("crashes", "kill -SEGV $$");
    const auto fails = script("fails", "exit 3");
    // exec puts sleep in the shell's place, so the process killed at the limit is the sleeping one
    // and no child is left behind.
    const auto hangs = script("hangs", "exec sleep 600");

    EXPECT_TRUE(Thumbnailers::run({writes, out}, std::chrono::minutes(1)));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_FALSE(Thumbnailers::run({crashes}, std::chrono::minutes(1)));
    EXPECT_FALSE(Thumbnailers::run({fails}, std::chrono::minutes(1)));
    EXPECT_FALSE(Thumbnailers::run({"/nonexistent/thumbnailer"}, std::chrono::minutes(1)));
    EXPECT_FALSE(Thumbnailers::run({}, std::chrono::minutes(1)));
    // Killed at its limit: the run ends instead of waiting for the program.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Thumbnailers::run({hangs}, std::chrono::milliseconds(100)));
    // A minute leaves room for a slow machine and is still far below the script's 600 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

} // namespace
} // namespace tarnivo
