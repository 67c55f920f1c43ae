/*
 * Checks the export of result rows to CSV or tab-separated text: the exact bytes, the replacement
 * of an earlier file, the errors, and the save panel's memory of name and format. The fixture
 * fixes the locale, time zone and current time, builds rows with known dates and gives each test
 * its own folder. An export takes the target's name only once its file is whole, so the failure
 * tests compare both the target's content and the folder's listing.
 */
#include "results/ResultsExporter.h"

#include "tests/query/DateTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/StringUtils.h"
#include "tests/platform_fs/TempTree.h"

namespace tarnivo {
namespace {

using Format = ResultsExporter::Format;

class ResultsExporterTest : public ::testing::Test {
  protected:
    UINode::Ptr node(const std::string& path, std::uint64_t size, const std::string& modified,
                     const std::string& created)
    {
        SearchResult r = test::result(path, false, size);
        r.modDate = static_cast<std::int64_t>(tarnivo::testing::DateEnvironment::local(modified));
        r.creationDate = static_cast<std::int64_t>(tarnivo::testing::DateEnvironment::local(created));
        return test::row(r);
    }
    std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes to the name "out" in the test's folder, replacing what an earlier call left. That
    // adds an entry to the folder, so a test that compares its listing has to do so before calling
    // this.
    std::string exported(Format format, const std::vector<UINode::Ptr>& rows)
    {
        const auto path = (folder.path / "out").string();
        EXPECT_EQ(ResultsExporter::exportResults(format, rows, path), std::nullopt);
        return read(path);
    }

    // Each row holds its name of at least 29 characters twice, in the name and in the path, which
    // gives a lower bound for the file: 200 rows take at least 11,600 bytes.
    std::vector<UINode::Ptr> rows(int count)
    {
        std::vector<UINode::Ptr> made;
        for (int i = 0; i < count; ++i)
            made.push_back(node("/data/a-rather-long-file-name-" + std::to_string(i) + ".txt", 1, "2026-03-10 09:05",
                                "2026-03-10 09:05"));
        return made;
    }
    // Directory order is unspecified, hence the set. Dot files are listed too, which is what
    // reveals a temporary file left behind.
    static std::set<std::string> names(const std::filesystem::path& in)
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(in))
            found.insert(entry.path().filename().string());
        return found;
    }

    // The expected Today, Yesterday and Tomorrow texts depend on this current time, and their form
    // on the locale and zone.
    tarnivo::testing::DateEnvironment dates{"de_DE", "Europe/Berlin", "2026-03-10 12:00"};
    test::TempFolder folder;
};

TEST_F(ResultsExporterTest, TheFilesBytes)
{
    const std::vector<UINode::Ptr> rows{
        node("/data/plain.txt", 1234567, "2026-03-10 09:05", "2023-02-01 10:00"),
        node("/data/say \"hi\",\nthere.txt", 0, "2026-03-09 23:59", "2026-03-11 08:00"),
        node("/data/=SUM(A1)\tx", 5, "2026-03-10 00:00", "2026-03-10 00:00"),
        node("/data/-notes.txt", 5, "2026-03-10 00:00", "2026-03-10 00:00"),
    };
    const std::string kind = rows[0]->displayKind();
    ASSERT_FALSE(kind.empty());
    // The kind is pasted unquoted into the expected lines below, which works only if it needs no
    // quoting itself.
    ASSERT_EQ(kind.find_first_of(",\"\n"), std::string::npos);

    // Yesterday goes by calendar day, not by 24 hours: 23:59 the evening before is only about
    // twelve hours back. The apostrophe goes before a name that starts like a formula but not
    // before its path, which starts with a slash. A tab alone causes no quoting here.
    EXPECT_EQ(exported(Format::csv, rows),
              "name, path, size, mod date, creation date, kind, parent name\n"
              "plain.txt, /data/plain.txt, 1234567, Today at 09:05, 01.02.23  10:00, " + kind + ", data\n"
              "\"say \"\"hi\"\",\nthere.txt\", \"/data/say \"\"hi\"\",\nthere.txt\", 0, Yesterday at 23:59, "
              "Tomorrow at 08:00, " + rows[1]->displayKind() + ", data\n"
              "'=SUM(A1)\tx, /data/=SUM(A1)\tx, 5, Today at 00:00, Today at 00:00, " + rows[2]->displayKind() + ", data\n"
              "'-notes.txt, /data/-notes.txt, 5, Today at 00:00, Today at 00:00, " + kind + ", data\n");
    // The text format escapes nothing: quotes, tabs and the line break stand as they are, so one
    // row can span two lines.
    EXPECT_EQ(exported(Format::text, {rows[1], rows[2]}),
              "name\tpath\tsize\tmod date\tcreation date\tkind\tparent name\n"
              "say \"hi\",\nthere.txt\t/data/say \"hi\",\nthere.txt\t0\tYesterday at 23:59\tTomorrow at 08:00\t" +
                  rows[1]->displayKind() + "\tdata\n"
              "=SUM(A1)\tx\t/data/=SUM(A1)\tx\t5\tToday at 00:00\tToday at 00:00\t" + rows[2]->displayKind() +
                  "\tdata\n");
    EXPECT_EQ(exported(Format::text, {}), "name\tpath\tsize\tmod date\tcreation date\tkind\tparent name\n");
}

TEST_F(ResultsExporterTest, ANameThatIsNotUTF8IsWrittenWithReplacementCharacters)
{
    // The byte FF can't occur in UTF-8; it becomes U+FFFD, written EF BF BD, in both the name and
    // the path.
    const std::vector<UINode::Ptr> rows{node("/data/zq-bad-\xff.txt", 1, "2026-03-10 09:05", "2026-03-10 09:05")};
    for (Format format : ResultsExporter::formats) {
        const std::string file = exported(format, rows);
        EXPECT_TRUE(isUTF8(file));
        EXPECT_NE(file.find("zq-bad-\xEF\xBF\xBD.txt" + ResultsExporter::separator(format) + "/data/zq-bad-\xEF\xBF\xBD.txt"),
                  std::string::npos)
            << file;
    }
}

TEST_F(ResultsExporterTest, CsvFields)
{
    struct Case {
        std::string value, field;
    };
    // A leading =, +, @, tab or carriage return gets an apostrophe. A comma, quote or carriage
    // return puts the field in quotes, with inner quotes doubled. When both apply, the apostrophe
    // goes inside the quotes, as for =a,b. An = further in changes nothing, and an empty value
    // stays empty.
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"plain", "plain"},
                                           {"a,b", "\"a,b\""},
                                           {"a\"b", "\"a\"\"b\""},
                                           {"a\rb", "\"a\rb\""},
                                           {"+1", "'+1"},
                                           {"@x", "'@x"},
                                           {"\tx", "'\tx"},
                                           {"\rx", "\"'\rx\""},
                                           {"=a,b", "\"'=a,b\""},
                                           {"a=b", "a=b"},
                                           {"ÄÖ", "ÄÖ"}})
        EXPECT_EQ(ResultsExporter::csvField(c.value), c.field) << c.value;
}

// A write that fails part way (here the file size limit, as a full disk would) leaves the earlier
// export whole and nothing beside it; a link to the export stays a link, and the file keeps its mode.
TEST_F(ResultsExporterTest, AnExportTakesTheNameOnlyWhenWhole)
{
    const auto out = folder.path / "out.csv";
    ASSERT_EQ(ResultsExporter::exportResults(Format::csv, rows(2), out.string()), std::nullopt);
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    const std::string earlier = read(out.string());
    // The size limit binds a whole process, and an unprivileged one can't raise its hard limit
    // again, so it is set in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Crossing the limit raises SIGXFSZ, which ends the process by default; with the signal
        // ignored, the write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        // 200 rows need well over the 4096 bytes allowed. The child reports by exit code and
        // leaves through _exit, so the fixture's destructors and the runner's exit work don't run
        // there as well.
        const auto error = ResultsExporter::exportResults(Format::csv, rows(200), out.string());
        ::_exit(!error ? 1 : error->code == EFBIG ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the export reported success, 2: another error";
    EXPECT_TRUE(read(out.string()) == earlier) << "the earlier export now holds " << read(out.string()).size()
                                              << " bytes, not " << earlier.size();
    EXPECT_EQ(names(folder.path), std::set<std::string>{"out.csv"});

    const auto link = folder.path / "link.csv";
    std::filesystem::create_symlink(out, link);
    ASSERT_EQ(ResultsExporter::exportResults(Format::csv, rows(3), link.string()), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Both sides hold the same three rows: the link's target, and a fresh export under another
    // name.
    EXPECT_EQ(read(out.string()), exported(Format::csv, rows(3)));
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ResultsExporterTest, FailuresReachTheCompletion)
{
    const auto missingFolder = (folder.path / "none" / "out.csv").string();
    const auto error = ResultsExporter::exportResults(Format::csv, {}, missingFolder);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "POSIX");
    EXPECT_EQ(error->code, ENOENT);
    // A full disk is an error too, not a success, and the export made there before stays whole.
    std::filesystem::create_directory(folder.path / "small");
    // Mounting may not be possible where the test runs; mounted is then false and this part is
    // left out.
    tarnivo::testing::TmpfsMount small((folder.path / "small").string(), "size=64k");
    if (small.mounted) {
        const auto out = (folder.path / "small/out.csv").string();
        // The earlier file has to fit on the mount. The later 2000 rows need at least 116,000
        // bytes for their names alone, more than the 65,536 there are.
        ASSERT_EQ(ResultsExporter::exportResults(Format::csv, rows(150), out), std::nullopt);
        const std::string earlier = read(out);
        const auto full = ResultsExporter::exportResults(Format::csv, rows(2000), out);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->code, ENOSPC);
        EXPECT_TRUE(read(out) == earlier) << "the earlier export now holds " << read(out).size() << " bytes, not "
                                          << earlier.size();
        EXPECT_EQ(names(folder.path / "small"), std::set<std::string>{"out.csv"});
    }
    // Only a regular file is written: a FIFO or a device is refused at once, nothing opens it.
    const auto fifo = folder.path / "fifo";
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so an export
    // that opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string path : {fifo.string(), std::string("/dev/null")}) {
        const auto refused = ResultsExporter::exportResults(Format::csv, {}, path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->code, EINVAL) << path;
        EXPECT_NE(refused->message.find("not a regular file"), std::string::npos) << refused->message;
    }
    // An existing file is replaced whole.
    const auto path = (folder.path / "old.csv").string();
    // The stream is a temporary, closed at the end of the statement, so the bytes are written
    // before the export starts. They are longer than the header, so a remainder would show.
    std::ofstream(path) << std::string(1000, 'x');
    EXPECT_EQ(ResultsExporter::exportResults(Format::text, {}, path), std::nullopt);
    EXPECT_EQ(read(path), ResultsExporter::headerLine(Format::text));
}

// An export killed before its rename leaves its temporary file; the next export to that name removes it,
// but not the file of an export still writing.
TEST_F(ResultsExporterTest, AnExportRemovesWhatExportsKilledMidWriteLeft)
{
    const auto out = folder.path / "out.csv";
    std::ofstream(folder.path / ".out.csv.tarnivo-Ab3xYz") << std::string(100000, 'x');
    // The user's own files, one of them of a temporary's shape but without the marker.
    std::ofstream(folder.path / ".out.csv.backup.txt") << "the user's";
    std::ofstream(folder.path / ".out.csv.backup") << "the user's";
    // Keeps a live temporary file beside the target; the variable has to stay in scope until the
    // folder is listed again.
    auto writing = AtomicFile::Writer::create(out, std::nullopt);
    ASSERT_TRUE(writing);
    // The dead temporary, the user's two files and the live one; out.csv doesn't exist yet.
    ASSERT_EQ(names(folder.path).size(), 4u);
    ASSERT_EQ(ResultsExporter::exportResults(Format::csv, rows(2), out.string()), std::nullopt);
    const auto left = names(folder.path);
    // The export adds out.csv and takes away the dead file, so the count is 4 again. The names
    // below tell this apart from an unchanged folder.
    EXPECT_EQ(left.size(), 4u) << "the live export's file went, or the dead one stayed";
    EXPECT_TRUE(left.contains("out.csv"));
    EXPECT_FALSE(left.contains(".out.csv.tarnivo-Ab3xYz"));
    EXPECT_TRUE(left.contains(".out.csv.backup.txt"));
    EXPECT_TRUE(left.contains(".out.csv.backup"));
}

// Replacing a file needs only the folder's permission, but a file the user may not write is theirs to
// keep, as the desktop's own tools keep it.
TEST_F(ResultsExporterTest, AFileTheUserMayNotWriteIsRefusedAndKept)
{
    const auto mine = folder.path / "mine";
    std::filesystem::create_directory(mine);
    const auto out = mine / "out.csv";
    std::ofstream(out) << "kept";
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    // Root isn't bound by the file's mode bits, so the refusal has to be provoked as another user.
    if (::geteuid() == 0) { // the export runs as the user 65534, whose folder it is
        ASSERT_EQ(::chmod(folder.path.c_str(), 0711), 0);
        ASSERT_EQ(::chown(mine.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    }
    const auto answer = tarnivo::testing::runUnprivileged([&] {
        const auto error = ResultsExporter::exportResults(Format::csv, rows(2), out.string());
        if (!error)
            return 1;
        return error->code == EACCES && error->message == out.string() + ": Permission denied" ? 0 : 2;
    });
    if (!answer)
        GTEST_SKIP() << "privileges can't be dropped";
    EXPECT_EQ(*answer, 0) << "1: the file was replaced, 2: another error";
    EXPECT_EQ(read(out.string()), "kept");
    // The folder itself is writable for this user, so the listing also shows that no temporary
    // file stayed behind.
    EXPECT_EQ(names(mine), std::set<std::string>{"out.csv"});
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(ResultsExporterTest, ThePanelRemembersTheLastNameAndFormat)
{
    auto defaults = test::memoryDefaults();
    auto exporter = std::make_shared<ResultsExporter>();
    EXPECT_EQ(exporter->savePanelWillOpen(*defaults), "Results.csv");
    EXPECT_EQ(exporter->currentFormat, Format::csv);

    exporter->changeFileFormat(0);
    EXPECT_EQ(exporter->nameWithExtension("list.csv"), "list.txt");
    EXPECT_EQ(exporter->nameWithExtension("list"), "list.txt");
    // The extension of the other export format is replaced, while one such as gz is kept and the
    // new one added.
    EXPECT_EQ(exporter->nameWithExtension("list.tar.gz"), "list.tar.gz.txt");
    exporter->changeFileFormat(7); // no such item
    EXPECT_EQ(exporter->currentFormat, Format::text);
    // Puts the name and format into the settings, where the second exporter finds them.
    exporter->savePanelChose("/home/u/list.txt", *defaults);

    auto next = std::make_shared<ResultsExporter>();
    EXPECT_EQ(next->savePanelWillOpen(*defaults), "list.txt");
    EXPECT_EQ(next->currentFormat, Format::text);
    defaults->set(ResultsExporter::lastFormatKey, "xml"); // unknown: the current one stays
    // The panel call above restored text, so CSV is chosen anew; the unknown stored format then
    // leaves it alone.
    next->changeFileFormat(1);
    next->savePanelWillOpen(*defaults);
    EXPECT_EQ(next->currentFormat, Format::csv);
}

TEST_F(ResultsExporterTest, TheActionWritesOnTheMainQueueInTheFormatCurrentThen)
{
    // Queued work runs when the test drives this loop, which lets the test look at the state in
    // between.
    test::ScopedRunLoop main;
    auto exporter = std::make_shared<ResultsExporter>();
    std::vector<std::optional<Error>> completions;
    auto completion = [&](const std::optional<Error>& e) { completions.push_back(e); };

    // With no path the panel is asked, and its empty answer ends the action at once, with a
    // completion that carries no error.
    exporter->exportResultsAction({}, std::nullopt, [] { return std::nullopt; }, completion); // cancelled
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::nullopt);

    const auto path = (folder.path / "chosen.txt").string();
    bool panelShown = false;
    exporter->exportResultsAction({}, path, [&] { panelShown = true; return std::nullopt; }, completion);
    // Changed after the call but before the loop runs: the file still comes out as text, so the
    // format is read when the queued work runs.
    exporter->changeFileFormat(0);
    EXPECT_EQ(completions.size(), 1u);
    main.loop->runUntilIdle();
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_FALSE(panelShown);
    EXPECT_EQ(read(path), ResultsExporter::headerLine(Format::text));
}

} // namespace
} // namespace tarnivo
