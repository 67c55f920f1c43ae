// The real program, run headless with private folders, a session bus of its own and a debug script.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "actions/BrowsingState.h"
#include "caches/index/SavedCacheList.h"
#include "core/DefaultsStore.h"
#include "query/FavoriteFolders.h"
#include "sidebar/GroupStore.h"
#include "sidebar/HistoryController.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core/SafetyLimit.h"
#include "tests/platform_vision/PictureFiles.h"

namespace tarnivo {
namespace {

using namespace std::chrono_literals;

std::filesystem::path programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The exit status of a program that ends within `limit`, else none (it is killed).
std::optional<int> exitStatus(pid_t pid, std::chrono::milliseconds limit = test::safetyLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

class TarnivoProgramTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!test::onPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon missing";
        for (const char* sub : {"config", "cache", "data", "run", "home"})
            std::filesystem::create_directory(root.path / sub);
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);

        ASSERT_FALSE(bus.address.empty());
    }
    void TearDown() override
    {
        if (running > 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
    }

    std::map<std::string, std::string> environment() const
    {
        return {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"HOME", (root.path / "home").string()},
            {"XDG_CONFIG_HOME", (root.path / "config").string()},
            {"XDG_CACHE_HOME", (root.path / "cache").string()},
            {"XDG_DATA_HOME", (root.path / "data").string()},
            {"XDG_RUNTIME_DIR", (root.path / "run").string()},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address},
            {"TARNIVO_SCRIPT", (root.path / "script.txt").string()},
        };
    }
    pid_t tarnivo(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv{(programFolder() / "tarnivo").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::spawn(argv, environment());
    }
    // Starts the application on a debug script.
    void launch(const std::string& script)
    {
        std::ofstream(root.path / "script.txt") << script;
        running = tarnivo();
        ASSERT_GT(running, 0);
    }
    std::string log() const
    {
        std::ifstream file(root.path / "cache" / "tarnivo" / "Today's Log.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Waits until the log holds `entry`; the limit is a safety net only.
    bool logShows(const std::string& entry, std::chrono::milliseconds limit = test::safetyLimit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (log().find(entry) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    std::optional<int> endRunning(int signalNumber)
    {
        kill(running, signalNumber);
        auto status = exitStatus(running);
        running = -1;
        return status;
    }
    bool storedHasLaunchedBefore() const
    {
        return DefaultsStore(root.path / "config" / "tarnivo" / "defaults.json")
            .boolValue("hasLaunchedBefore");
    }

    // A folder "Projects" in the private home whose names are unique: three hold "needle". It is a
    // recent location, so the location pop-up offers it by its name.
    void makeTree() const
    {
        const auto tree = root.path / "home" / "Projects";
        for (const char* folder : {"notes", "needle-box", "haystack/deep"})
            std::filesystem::create_directories(tree / folder);
        for (const char* file :
             {"needle-one.txt", "notes/needle-two.md", "notes/other.txt", "haystack/deep/plain.txt"})
            std::ofstream(tree / file) << "text\n";
        std::filesystem::create_directories(root.path / "config" / "tarnivo");
        std::ofstream(root.path / "config" / "tarnivo" / "defaults.json")
            << "{\"recentLocations\": [\"" << tree.string() << "\"]}";
    }
    // The rows the script's dumps logged: name and kind.
    std::map<std::string, std::string> dumpedRows() const
    {
        std::map<std::string, std::string> rows;
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("TARNIVO_SCRIPT:   row ");
            if (at == std::string::npos)
                continue;
            const auto name = line.find(": ", at + 22) + 2;
            const auto kind = line.find(" kind=", name);
            rows[line.substr(name, kind - name)] = line.substr(kind + 6, line.find(' ', kind + 6) - kind - 6);
        }
        return rows;
    }
    // A content cache "Reports" of a folder beside the home, built by the caches' own build and in the
    // saved list, with caching switched on: two of its three documents hold "quarterly".
    void makeContentCache() const
    {
        const auto target = root.path / "Reports";
        std::filesystem::create_directories(target / "sub");
        std::ofstream(target / "q1.txt") << "the quarterly figures\n";
        std::ofstream(target / "other.txt") << "nothing here\n";
        std::ofstream(target / "sub" / "q2.md") << "quarterly again\n";
        const auto file = root.path / "data" / "Reports.tncachedb";
        ASSERT_EQ(exitStatus(test::spawn(
                      {(programFolder() / "tarnivo-cache-build-driver").string(), file.string(), target.string()},
                      environment())),
                  0);
        DefaultsStore defaults(root.path / "config" / "tarnivo" / "defaults.json");
        defaults.set("diskCatalogCaching", true);
        defaults.set("SavedIndexInfoV2", SavedIndexInfo::encode({{.displayName = "Reports",
                                                                   .localDBFilePath = file.string(),
                                                                   .updatesEvery = 800,
                                                                   .indexMode = 1,
                                                                   .targetURL = "file://" + target.string(),
                                                                   .uuidString = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}}));
    }
    std::set<std::string> dumpedNames() const
    {
        std::set<std::string> names;
        for (const auto& [name, kind] : dumpedRows())
            names.insert(name);
        return names;
    }

    const std::map<std::string, std::string> needles{
        {"needle-one.txt", "file"}, {"needle-two.md", "file"}, {"needle-box", "folder"}};

    test::TempFolder root;
    test::PrivateSessionBus bus;
    pid_t running = -1;
};

TEST_F(TarnivoProgramTest, TerminateAndInterruptQuitWithStatusZeroAndRememberTheLaunch)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        for (const char* folder : {"config", "cache"})
            std::filesystem::remove_all(root.path / folder / "tarnivo");
        launch("Sleep 0\n");
        ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
        EXPECT_EQ(endRunning(signalNumber), 0) << "signal " << signalNumber;
        EXPECT_TRUE(storedHasLaunchedBefore());
    }
}

TEST_F(TarnivoProgramTest, AScriptSearchesTheChosenFolderAndListsExactlyTheMatches)
{
    makeTree();
    launch("SetLocation \"Projects\"\n"
           "Search \"needle\"\n"
           "WaitForSearchIdle 60\n"
           "SetViewStyle list\n"
           "DumpVisibleRows\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_EQ(dumpedRows(), needles) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);
    EXPECT_TRUE(storedHasLaunchedBefore());
}

// The fields of a CSV line as the export writes them: ", " between fields, quotes around a field that
// needs them, doubled inside.
std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[i++];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && line.compare(i, 2, ", ") == 0) {
            fields.emplace_back();
            ++i;
        } else
            fields.back() += c;
    }
    return fields;
}

// An export onto a FIFO is refused at once: the program neither freezes nor writes anything there.
TEST_F(TarnivoProgramTest, AnExportOntoAFifoIsRefusedAtOnce)
{
    makeTree();
    const auto fifo = root.path / "export.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    launch("SetLocation \"Projects\"\n"
           "Search \"needle\"\n"
           "WaitForSearchIdle 60\n"
           "ExportResults \"" + fifo.string() + "\"\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_NE(log().find("not a regular file"), std::string::npos) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);
}

TEST_F(TarnivoProgramTest, AScriptSearchesShowsTheGridAndExportsTheRowsExactly)
{
    makeTree();
    const auto tree = root.path / "home" / "Projects";
    for (const char* name : {"needle \"quoted\".txt", "-needle.txt"})
        std::ofstream(tree / name) << "text\n";
    const auto output = root.path / "exported.csv", text = root.path / "exported.txt";
    // The named format is used for that export alone: the next one without a word is the window's CSV.
    launch("SetLocation \"Projects\"\n"
           "Search \"needle\"\n"
           "WaitForSearchIdle 60\n"
           "SetViewStyle icons\n"
           "DumpVisibleRows\n" // says which view shows
           "ExportResults \"" + text.string() + "\" text\n"
           "ExportResults \"" + output.string() + "\"\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_NE(log().find("(showsResultsCollection=true, showsExamples=false)"), std::string::npos) << log();
    EXPECT_EQ(log().find("exportResults —"), std::string::npos) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);

    std::ifstream file(output, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    ASSERT_EQ(bytes.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << bytes;
    EXPECT_EQ(lines[0], "name, path, size, mod date, creation date, kind, parent name");
    // Quoting and the formula guard as they stand in the file.
    EXPECT_NE(bytes.find("\"needle \"\"quoted\"\".txt\", \"" + (tree / "needle \"\"quoted\"\".txt").string() + "\", 5, "),
              std::string::npos) << bytes;
    EXPECT_NE(bytes.find("'-needle.txt, " + (tree / "-needle.txt").string() + ", 5, "), std::string::npos) << bytes;

    const std::map<std::string, std::pair<std::filesystem::path, std::string>> expected{
        {"needle-one.txt", {tree / "needle-one.txt", "5"}},
        {"needle-two.md", {tree / "notes" / "needle-two.md", "5"}},
        {"needle \"quoted\".txt", {tree / "needle \"quoted\".txt", "5"}},
        {"'-needle.txt", {tree / "-needle.txt", "5"}},
        {"needle-box", {tree / "needle-box", ""}}, // a folder's size depends on when it was sized
    };
    std::set<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = csvFields(lines[i]);
        ASSERT_EQ(fields.size(), 7u) << lines[i];
        const auto it = expected.find(fields[0]);
        ASSERT_NE(it, expected.end()) << lines[i];
        names.insert(fields[0]);
        EXPECT_EQ(fields[1], it->second.first.string());
        if (!it->second.second.empty())
            EXPECT_EQ(fields[2], it->second.second);
        EXPECT_EQ(fields[2].find_first_not_of("0123456789"), std::string::npos) << lines[i];
        EXPECT_TRUE(fields[3].starts_with("Today at ")) << lines[i];
        // Birth times are there only where the file system keeps them; a date never holds a comma.
        EXPECT_FALSE(fields[4].empty()) << lines[i];
        EXPECT_FALSE(fields[5].empty()) << lines[i];
        EXPECT_EQ(fields[6], it->second.first.parent_path().filename().string());
    }
    EXPECT_EQ(names.size(), expected.size());

    std::ifstream textFile(text, std::ios::binary);
    const std::string textBytes{std::istreambuf_iterator<char>(textFile), {}};
    EXPECT_TRUE(textBytes.starts_with("name\tpath\tsize\tmod date\tcreation date\tkind\tparent name\n"))
        << textBytes;
    const std::string quotedRow = "\nneedle \"quoted\".txt\t" + (tree / "needle \"quoted\".txt").string() + "\t5\t";
    EXPECT_NE(textBytes.find(quotedRow), std::string::npos) << textBytes;
    EXPECT_EQ(std::count(textBytes.begin(), textBytes.end(), '\n'), 6) << textBytes;
}

TEST_F(TarnivoProgramTest, AContentCacheChosenInTheLocationMenuAnswersContentWordsAloneWhetherItsFolderIsThereOrNot)
{
    ASSERT_NO_FATAL_FAILURE(makeContentCache());
    // The cache is searched without its folder last, so rows that came from the disk show as a failure.
    for (const bool folderThere : {true, false}) {
        if (!folderThere)
            std::filesystem::rename(root.path / "Reports", root.path / "away");
        for (const char* style : {"list", "automatic"}) {
            std::filesystem::remove_all(root.path / "cache" / "tarnivo");
            launch(std::string("SetLocation \"Reports\"\nSetViewStyle ") + style +
                   "\nSearch \": content quarterly\"\nWaitForSearchIdle 60\nDumpVisibleRows\n");
            ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
            EXPECT_EQ(dumpedNames(), (std::set<std::string>{"q1.txt", "q2.md"}))
                << "folder there: " << folderThere << ", view " << style << "\n"
                << log();
            EXPECT_EQ(endRunning(SIGTERM), 0);
        }
    }
}

TEST_F(TarnivoProgramTest, TheFirstInstanceSearchesItsOwnLinkAndWritesNoAutostartEntryFromTheBuild)
{
    makeTree();
    std::ofstream(root.path / "script.txt") << "WaitForSearchIdle 60\nSetViewStyle list\nDumpVisibleRows\n";
    running = tarnivo({"tarnivo:?q=needle&location=Projects"});
    ASSERT_GT(running, 0);
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished", 120s));
    EXPECT_EQ(dumpedRows(), needles) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);
    // The program runs from its build folder: neither the launch nor the quit registers it.
    EXPECT_FALSE(std::filesystem::exists(root.path / "config" / "autostart"))
        << "autostart entry written for a program of the build folder";
}

// The process of the companion that holds its name on the bus at `address`; none while no process does.
std::optional<pid_t> companionOnBus(const std::string& address)
{
    int ends[2];
    if (pipe(ends) != 0)
        return std::nullopt;
    // dbus-send answers on its standard output: the pipe becomes it.
    const pid_t pid =
        test::spawn({"sh", "-c", "exec dbus-send \"$@\" >&3", "sh", "--print-reply",
                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:com.vantrelle.TarnivoHelper"},
                    {{"DBUS_SESSION_BUS_ADDRESS", address}}, ends[1]);
    close(ends[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, std::size_t(n));
    close(ends[0]);
    const auto at = reply.find("uint32 ");
    if (exitStatus(pid) != 0 || at == std::string::npos)
        return std::nullopt;
    return pid_t(std::stol(reply.substr(at + 7)));
}

// A process that has not ended (a zombie that nobody reaps has ended).
bool processRuns(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto state = text.rfind(") ");
    return state != std::string::npos && text.compare(state + 2, 1, "Z") != 0;
}

TEST_F(TarnivoProgramTest, TheMenuBarIconOfTheFirstStartRunsOneCompanionNowThatEndsWithTheSession)
{
    if (!test::onPath("dbus-send"))
        GTEST_SKIP() << "dbus-send missing";
    launch("Sleep 0\n");
    std::optional<pid_t> companion;
    const auto end = std::chrono::steady_clock::now() + test::safetyLimit;
    while (!(companion = companionOnBus(bus.address)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(companion) << log();
    // It is the program's own: a companion of the build, with no entry for a login.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(*companion) + "/exe"),
              programFolder() / "tarnivo-helper");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_EQ(endRunning(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(root.path / "config" / "autostart"));

    // A second companion leaves the session to the first.
    EXPECT_EQ(exitStatus(test::spawn({(programFolder() / "tarnivo-helper").string()}, environment())), 0);
    EXPECT_EQ(companionOnBus(bus.address), companion);

    kill(bus.pid, SIGTERM);
    waitpid(bus.pid, nullptr, 0);
    bus.pid = -1;
    const auto ended = std::chrono::steady_clock::now() + test::safetyLimit;
    while (processRuns(*companion) && std::chrono::steady_clock::now() < ended)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(processRuns(*companion)) << "the companion outlived its session";
    if (processRuns(*companion))
        kill(*companion, SIGKILL);
}

TEST_F(TarnivoProgramTest, ASecondLaunchHandsItsLinkToTheRunningApplication)
{
    makeTree();
    // The wait takes any search that starts within its first 5 s: the one the link asks for.
    launch("WaitForSearchIdle 60\nSetViewStyle list\nDumpVisibleRows\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: waitForSearchIdle"));
    EXPECT_EQ(exitStatus(tarnivo({"tarnivo:?q=needle&location=Projects"})), 0);
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_EQ(dumpedRows(), needles) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);
}

// What a start of the program printed and how it ended.
struct ProgramRun {
    std::optional<int> status;
    std::string out, err;
};

// The command line is judged before anything is handed over: help and the version print and end,
// bad usage says why and ends with status 2, and the running program is asked nothing.
TEST_F(TarnivoProgramTest, TheCommandLinePrintsHelpAndTheVersionAndRefusesBadUsageItself)
{
    launch("Sleep 0\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    const auto run = [&](const std::vector<std::string>& arguments) {
        const auto output = root.path / "output";
        std::vector<std::string> argv{"sh", "-c", "exec \"$@\" >\"$0.out\" 2>\"$0.err\"", output.string(),
                                      (programFolder() / "tarnivo").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProgramRun result{exitStatus(test::spawn(argv, environment()))};
        for (auto [file, text] : {std::pair{".out", &result.out}, std::pair{".err", &result.err}}) {
            std::ifstream stream(output.string() + file);
            *text = std::string(std::istreambuf_iterator<char>(stream), {});
        }
        return result;
    };
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out, err; // what the output begins with
    } cases[] = {
        {{"--help"}, 0, "Usage:\n  tarnivo [--] [LINK-OR-FILE\u2026]", ""},
        {{"--version"}, 0, "Tarnivo ", ""},
        {{"--bogus"}, 2, "", "tarnivo: unknown option \u201c--bogus\u201d"},
        {{"http://127.0.0.1:9/probe"}, 2, "",
         "tarnivo: Tarnivo opens files and \u201ctarnivo:\u201d links; \u201chttp://127.0.0.1:9/probe\u201d is neither\n"},
        {{"--search-inside", "/nonexistent"}, 2, "",
         "tarnivo: --search-inside needs folders: \u201c/nonexistent\u201d does not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        }
    }
    EXPECT_EQ(log().find("SearchInside"), std::string::npos) << "bad usage reached the running program";

    // A request of more files than a user selects at once is answered at once, the rest refused with
    // the reason, and the program answers the next start.
    const auto files = root.path / "home" / "many";
    std::filesystem::create_directory(files);
    std::vector<std::string> arguments{"--advanced-info"};
    for (int i = 0; i < 1000; ++i) {
        arguments.push_back((files / ("f" + std::to_string(i) + ".txt")).string());
        std::ofstream(arguments.back()) << "x";
    }
    const auto many = run(arguments);
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "tarnivo: Tarnivo takes at most 100 items at a time: the other 900 were not taken\n");
    EXPECT_EQ(run({"tarnivo:?q=after"}).status, 0);
    EXPECT_EQ(run({"tarnivo:?q=after"}).status, 0);
    EXPECT_EQ(endRunning(SIGTERM), 0);
}

TEST_F(TarnivoProgramTest, TheHistoryAndTheSeededFavouritesOutliveARestart)
{
    const auto file = root.path / "config" / "tarnivo" / "defaults.json";
    auto storedHistory = [&] {
        std::vector<std::string> texts;
        for (const auto& item : HistoryController::load(DefaultsStore(file)))
            texts.push_back(item.queryString);
        return texts;
    };
    makeTree();
    launch("SetLocation \"Projects\"\nSearch \"needle\"\nWaitForSearchIdle 60\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    // The query is recorded a while after its search started; the limit is a safety net only.
    const auto end = std::chrono::steady_clock::now() + test::safetyLimit;
    while (storedHistory().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(storedHistory(), std::vector<std::string>{"needle"});
    EXPECT_EQ(endRunning(SIGTERM), 0);
    const auto seeded = FavoriteFolders(DefaultsStore(file)).folderNames();
    EXPECT_EQ(seeded, (std::vector<std::string>{"desktop", "downloads"}));

    // The second launch keeps both: the history's format is current, and the first launch's seeding ran.
    std::filesystem::remove(root.path / "cache" / "tarnivo" / "Today's Log.txt");
    launch("Sleep 0\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_EQ(endRunning(SIGTERM), 0);
    EXPECT_EQ(storedHistory(), std::vector<std::string>{"needle"});
    EXPECT_EQ(FavoriteFolders(DefaultsStore(file)).folderNames(), seeded);
}

TEST_F(TarnivoProgramTest, AGroupOfTwoFoldersIsOnePlaceAndSearchesTheSameAfterARestart)
{
    // Two folders outside the home, and a match in the home that the group must not find.
    for (const char* folder : {"Hiking/maps", "Elsewhere"})
        std::filesystem::create_directories(root.path / folder);
    for (const char* file : {"Hiking/needle-route.gpx", "Hiking/maps/needle-map.png",
                             "Elsewhere/needle-far.txt", "home/needle-home.txt"})
        std::ofstream(root.path / file) << "text\n";
    const auto file = root.path / "config" / "tarnivo" / "defaults.json";
    std::filesystem::create_directories(file.parent_path());
    auto storedGroups = [&] {
        DefaultsStore defaults(file);
        GroupStore groups(defaults);
        std::vector<std::string> names;
        for (const auto& group : groups.content)
            names.push_back(group->name + ": " + std::to_string(group->urls.size()));
        return names;
    };
    {
        // What the Groups window stores for a group "Trip" of two folders.
        DefaultsStore defaults(file);
        GroupStore groups(defaults);
        auto trip = groups.newGroup();
        trip->name = "Trip";
        trip->add({(root.path / "Hiking").string(), (root.path / "Elsewhere").string()});
        groups.save();
    }
    const std::map<std::string, std::string> expected{
        {"needle-route.gpx", "file"}, {"needle-map.png", "file"}, {"needle-far.txt", "file"}};
    for (int launchCount = 1; launchCount <= 2; ++launchCount) {
        std::filesystem::remove_all(root.path / "cache" / "tarnivo");
        // A group's place carries no name of its own: it goes by its first folder's.
        launch("SetLocation \"Hiking\"\nSearch \"needle\"\nWaitForSearchIdle 60\nSetViewStyle "
               "list\nDumpVisibleRows\n");
        ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
        EXPECT_EQ(dumpedRows(), expected) << "launch " << launchCount << "\n" << log();
        EXPECT_EQ(endRunning(SIGTERM), 0);
        EXPECT_EQ(storedGroups(), std::vector<std::string>{"Trip: 2"});
    }
}

TEST_F(TarnivoProgramTest, AResultFolderIsBrowsedLiveLeftByThePathBarAndItsBrowserWindowComesBackAfterARestart)
{
    makeTree();
    const auto tree = root.path / "home" / "Projects";
    launch("SetLocation \"Projects\"\n"
           "Search \"needle\"\n"
           "WaitForSearchIdle 60\n"
           "BrowseRow \"needle-box\"\n"
           "WaitForRow \"marker.txt\"\n"
           "ClickPathBar \"Projects\"\n"
           "WaitForRow \"haystack\"\n"
           "OpenRowInWindow \"notes\"\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: waitForRow \"marker.txt\""));
    // Written until the listing shows it: the folder's watch may not be in place for the first write.
    const auto end = std::chrono::steady_clock::now() + test::safetyLimit;
    while (log().find("\"marker.txt\" is listed") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::ofstream(tree / "needle-box" / "marker.txt") << "new\n";
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    const std::string firstRun = log();
    for (const char* entry : {"\"marker.txt\" is listed", "\"haystack\" is listed"})
        EXPECT_NE(firstRun.find(entry), std::string::npos) << entry << "\n" << firstRun;
    // The folder listings searched nothing: the one search is the script's.
    EXPECT_EQ(firstRun.find("TARNIVO_SCRIPT: search", firstRun.find("TARNIVO_SCRIPT: search") + 1), std::string::npos);
    EXPECT_EQ(endRunning(SIGTERM), 0);
    const std::vector<std::string> stored{(tree / "notes").string()};
    auto storedAtQuit = [&] { return BrowsingState(root.path / "cache" / "tarnivo").openWindowPaths(); };
    EXPECT_EQ(storedAtQuit(), stored);

    // The window the launch opens again is the one the next quit finds open (a quit stores an empty
    // list too).
    std::filesystem::remove(root.path / "cache" / "tarnivo" / "Today's Log.txt");
    launch("Sleep 0\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    EXPECT_EQ(endRunning(SIGTERM), 0);
    EXPECT_EQ(storedAtQuit(), stored);
}


TEST_F(TarnivoProgramTest, RememberedFolderShowAppsMailAndImageSearchesListTheirOwnItems)
{
    makeTree();
    std::filesystem::create_directories(root.path / "data" / "applications");
    std::ofstream(root.path / "data" / "applications" / "tarnivo-test-sketcher.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sketcher\nExec=true\n";
    const auto maildir = root.path / "home" / "Mail" / "Inbox";
    for (const char* sub : {"cur", "new", "tmp"})
        std::filesystem::create_directories(maildir / sub);
    std::ofstream(maildir / "cur" / "1700000000.1.host:2,S") << "Subject: Figures\n\nthe quarterly figures\n";
    std::ofstream(maildir / "cur" / "1700000001.2.host:2,S") << "Subject: Lunch\n\nsandwiches\n";
    DefaultsStore defaults(root.path / "config" / "tarnivo" / "defaults.json");
    defaults.set("RememberedFolders", {{"projects", (root.path / "home" / "Projects").string()}});
    defaults.set("mailFolder", (root.path / "home" / "Mail").string());
    test::writePicture((root.path / "home" / "Projects" / "red.ppm").string(), 255, 0, 0);
    test::writePicture((root.path / "home" / "Projects" / "notes" / "blue.ppm").string(), 0, 0, 255);
    defaults.set("imageClassifierModel", test::channelModel());
    defaults.set("imageClassifierLabels", test::channelLabels());
    // Applications are looked for where their entries lie; the favourite and the mail anywhere.
    defaults.set("recentLocations", {(root.path / "home" / "Projects").string(), root.path.string()});
    ASSERT_TRUE(defaults.flush());
    launch("SetLocation \"Projects\"\nSetViewStyle list\n"
           "Search \"needle : projects\"\nWaitForSearchIdle 60\nDumpVisibleRows\n"
           "Search \": mailsearch quarterly\"\nWaitForSearchIdle 60\nSetViewStyle list\nDumpVisibleRows\n"
           "Search \"ppm : image includes red\"\nWaitForSearchIdle 60\nSetViewStyle list\nDumpVisibleRows\n"
           "SetLocation \"" + root.path.filename().string() + "\"\n"
           "Search \"sketcher : apps\"\nWaitForSearchIdle 60\nSetViewStyle list\nDumpVisibleRows\n");
    ASSERT_TRUE(logShows("TARNIVO_SCRIPT: finished"));
    const auto names = dumpedNames();
    std::set<std::string> expected{"tarnivo-test-sketcher.desktop", "red.ppm"};
    for (const auto& [name, kind] : needles)
        expected.insert(name);
    // A mail row shows its message's subject once its header is read, its file name before.
    expected.insert(names.contains("Figures") ? "Figures" : "1700000000.1.host:2,S");
    EXPECT_EQ(names, expected) << log();
    EXPECT_EQ(endRunning(SIGTERM), 0);
}

} // namespace
} // namespace tarnivo
