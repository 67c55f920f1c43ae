// Load on the media server's HTTP server over loopback: 200 clients at once, each asking again and
// again for a random byte range of one file (every reply checked byte for byte), for a bounded time;
// then the same clients fetching one whole file from our server and from `python3 -m http.server`,
// with the ratio of the two throughputs. The peer ignores Range, so the comparison asks both for whole
// files. TARNIVO_MEDIA_BENCH_SECONDS sets each load's length (30 by default).
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "network/media/HTTPServer.h"

#include "bench/PeakMemory.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace tarnivo;
using Clock = std::chrono::steady_clock;

// Each client is a thread of this process with one connection open at a time.
constexpr int clients = 200;
constexpr std::size_t rangeFileSize = 32 << 20;
constexpr std::size_t wholeFileSize = 1 << 20;

// Falls back to 30 for text that is no number (atof gives 0), for zero or less, and for more than
// 600; fractions such as 0.5 are accepted.
double loadSeconds()
{
    const char* text = std::getenv("TARNIVO_MEDIA_BENCH_SECONDS");
    const double seconds = text ? std::atof(text) : 30;
    return seconds > 0 && seconds <= 600 ? seconds : 30;
}

// The content depends on the offset alone, so a reply can be checked without reading the file. The
// first term repeats every 256 bytes; the second shifts the pattern every 4093 bytes, so
// neighbouring pages differ: offsets 0 and 256 both give 0, but 4096 gives 1. A block sent from
// one page too far is therefore noticed.
char byteAt(std::size_t offset)
{
    return static_cast<char>((offset * 131 + offset / 4093) & 0xff);
}

struct Files {
    std::filesystem::path folder, ranges, whole;
};

// The files are written once, on the first call; later calls from the server's side get the same
// paths. Initialization of a local static is thread-safe.
const Files& files()
{
    static const Files made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-mediabench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Files f{pattern, std::filesystem::path(pattern) / "ranges.bin", std::filesystem::path(pattern) / "whole.bin"};
        // Both files use the same pattern, so oneRequest checks either with byteAt.
        for (const auto& [path, size] : {std::pair(f.ranges, rangeFileSize), std::pair(f.whole, wholeFileSize)}) {
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = byteAt(i);
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::atexit([] { std::filesystem::remove_all(files().folder); });
        return f;
    }();
    return made;
}

// Shared by the client threads, hence atomic. A request ends up in either requests or failed;
// wrong counts those among requests whose status, length or content did not match.
struct Totals {
    std::atomic<std::uint64_t> requests{0}, bytes{0}, wrong{0}, failed{0};
};

// One request on a fresh connection: the reply's body is checked against the file at `first`.
void oneRequest(std::uint16_t port, const std::string& request, std::size_t first, std::size_t length,
                bool expectRange, Totals& totals)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A server that goes silent makes recv fail after 60 s, which ends the read loop below. The
    // reply is then judged by what arrived: failed without a full head, wrong if the body is
    // short.
    const timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // A short send counts as a failure too; the request is small enough to go out in one piece.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        totals.failed++;
        return;
    }
    std::string head;
    std::vector<char> buffer(65536);
    std::size_t body = 0;
    bool inBody = false, right = true;
    // Reads until the server closes the connection, so bytes beyond the expected length are seen
    // and counted as well.
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        std::size_t from = 0;
        // The head may arrive in several pieces, so it is collected until the blank line turns up;
        // the search runs over the whole text because the blank line itself can be split.
        if (!inBody) {
            head.append(buffer.data(), static_cast<std::size_t>(got));
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            inBody = true;
            // The first 12 characters hold the version and the status code. The HTTP/1.0 form is
            // there for the Python peer, which answers with that version by default.
            const std::string status = head.substr(0, 12);
            right = status == (expectRange ? "HTTP/1.1 206" : "HTTP/1.1 200") || status == "HTTP/1.0 200";
            // Finds where the body starts in this buffer, not in head. If 100 bytes came earlier,
            // 1000 come now and the blank line is at 196, head has 1100 bytes, 900 of them body,
            // so from is 1000 - 900 = 100.
            from = static_cast<std::size_t>(got) - (head.size() - end - 4);
        }
        // body runs on across buffers and is the position within the reply; first + body is the
        // position in the file. After a mismatch right stays false, but the counting goes on so
        // that the byte total is true.
        for (std::size_t i = from; i < static_cast<std::size_t>(got); ++i, ++body)
            right = right && body < length && buffer[i] == byteAt(first + body);
    }
    ::close(fd);
    if (!inBody) {
        totals.failed++;
        return;
    }
    totals.requests++;
    totals.bytes += body;
    // A body that ends early has no wrong byte, so the length is compared separately.
    if (!right || body != length)
        totals.wrong++;
}

// `clients` threads, each asking until the time is up; the main queue is pumped meanwhile.
void load(std::uint16_t port, bool ranges, double seconds, Totals& totals, RunLoop* loop)
{
    // The time is checked before a request, not during it: one begun just before the end is still
    // finished and counted.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::atomic<int> running{clients};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            // A fixed seed per client gives each its own sequence of ranges, the same in every
            // run.
            std::mt19937_64 random(static_cast<std::uint64_t>(c) + 1);
            while (Clock::now() < end) {
                if (ranges) {
                    const std::size_t first = random() % rangeFileSize;
                    // Between 1 byte and 1 MiB, cut at the end of the file: first = 33,554,000
                    // leaves 432 bytes, so the range is 33554000-33554431. The last position in a
                    // Range header is inclusive, hence the - 1 below.
                    const std::size_t length = std::min<std::size_t>(1 + random() % (1 << 20), rangeFileSize - first);
                    const std::string request = "GET /file/ranges HTTP/1.1\r\nHost: a\r\nRange: bytes=" +
                                                std::to_string(first) + "-" + std::to_string(first + length - 1) +
                                                "\r\n\r\n";
                    oneRequest(port, request, first, length, true, totals);
                } else {
                    oneRequest(port, "GET /whole.bin HTTP/1.1\r\nHost: a\r\n\r\n", 0, wholeFileSize, false, totals);
                }
            }
            // Must be the thread's last step: the wait below ends when the count reaches 0.
            running--;
        });
    // With our own server this thread pumps the main queue while the clients wait for replies. The
    // limit is the load's length plus two minutes, 150,000 ms for 30 s, which leaves room for a
    // last request that runs into its receive timeout. Without a loop the joins do the waiting.
    if (loop)
        loop->runUntil([&] { return running == 0; }, std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 120000));
    for (auto& t : threads)
        t.join();
}

// Answers by path. "/whole.bin" is also the file's name inside the folder the peer serves, so one
// request text works for both servers.
struct Served : HTTPServerDelegate {
    HTTPResponse request(const QVHTTPMessage& message) override
    {
        if (message.url() == "/file/ranges")
            return HTTPResponse::fileAt(files().ranges);
        if (message.url() == "/whole.bin")
            return HTTPResponse::fileAt(files().whole);
        return HTTPResponse::empty();
    }
    void started() override { ready = true; }
    void failure(const Error&) override {}
    void showStatistics(const HTTPServerStatusStatistics&) override {}
    // Set when the server reports its start; the benchmark waits for it before reading the port.
    std::atomic<bool> ready{false};
};

// The current resident set, unlike bench::peakMiB, which gives the highest so far. The kernel
// writes the value in kB, hence the division by 1024.
double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// The rates divide by the planned length of the load, not by the time measured; wrong and failed
// are plain counts. The prefix keeps the loads apart in one set of counters.
void report(benchmark::State& state, const std::string& prefix, const Totals& totals, double seconds)
{
    state.counters[prefix + "requests/s"] = static_cast<double>(totals.requests) / seconds;
    state.counters[prefix + "MiB/s"] = static_cast<double>(totals.bytes) / seconds / (1 << 20);
    state.counters[prefix + "wrong"] = static_cast<double>(totals.wrong);
    state.counters[prefix + "failed"] = static_cast<double>(totals.failed);
}

// Binds to port 0 so that the kernel picks a number, then closes the socket so that the peer can
// bind that port itself.
std::uint16_t freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Waits until something accepts connections on the port (the peer takes a moment to start).
bool accepting(std::uint16_t port)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        // A new socket per attempt, because after a failed connect the state of the old one is
        // unspecified.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void BM_MediaServerLoad(benchmark::State& state)
{
    const double seconds = loadSeconds();
    // Creates the files now, so that writing them falls into neither a load nor the memory reading
    // before it.
    files();
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    HTTPServer::Environment environment;
    // The server's environment keeps a pointer to it, so it is declared before the server and
    // outlives it.
    DefaultsStore defaults("");
    environment.defaults = &defaults;
    environment.listenAddress = "127.0.0.1";
    environment.preventSleep = [] { return std::shared_ptr<void>(); };
    auto server = HTTPServer::make(environment);
    auto served = std::make_shared<Served>();
    server->setDelegate(served);
    server->start(std::nullopt);
    // The start is reported through the delegate, so the loop is pumped until then and the port is
    // read afterwards.
    loop->runUntil([&] { return served->ready.load(); });
    const std::uint16_t port = server->port().value_or(0);

    for (auto _ : state) {
        // Taken around the range load alone. The clients live in this process, so the growth
        // includes what their threads leave behind.
        const double before = residentMiB();
        Totals rangeTotals;
        load(port, true, seconds, rangeTotals, loop.get());
        report(state, "range ", rangeTotals, seconds);
        state.counters["RSS growth MiB"] = residentMiB() - before;

        Totals ours;
        // Half the length each for our server and the peer; the two must be equal for the ratio
        // below to hold.
        load(port, false, seconds / 2, ours, loop.get());
        report(state, "whole ", ours, seconds / 2);

        const std::uint16_t peerPort = freePort();
        // argv points into these strings, so the vector must stay unchanged and alive until the
        // spawn.
        std::vector<std::string> arguments{"python3", "-m", "http.server", std::to_string(peerPort), "--bind",
                                           "127.0.0.1", "--directory", files().folder.string()};
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The peer logs every request; its output goes to /dev/null so that it does not flood the
        // report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t peer = 0;
        const bool spawned = posix_spawnp(&peer, "python3", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // A successful spawn says nothing about the port, so the load waits for a first accepted
        // connection. If the peer cannot be run, its counters are left out and the rest of the
        // report stands.
        if (spawned && accepting(peerPort)) {
            Totals theirs;
            // The peer is a separate process and needs nothing from our main queue, so no loop is
            // passed.
            load(peerPort, false, seconds / 2, theirs, nullptr);
            report(state, "peer whole ", theirs, seconds / 2);
            // Read while the peer is still running; once it has exited its memory figures are gone
            // from /proc.
            state.counters["peer peak RSS MiB"] = bench::peakMiB(peer);
            // Both loads ran equally long, so the ratio of bytes is the ratio of throughputs: 3
            // GiB against 1.5 GiB gives 2, and above 1 our server is faster. The test avoids a
            // division by zero.
            if (theirs.bytes > 0)
                state.counters["throughput ratio"] = static_cast<double>(ours.bytes) / static_cast<double>(theirs.bytes);
        }
        if (spawned) {
            ::kill(peer, SIGTERM);
            ::waitpid(peer, nullptr, 0);
        }
    }
    // The peak covers the whole life of the process, including the clients and the file contents
    // built in memory.
    state.counters["peak RSS MiB"] = bench::peakMiB(getpid());
    server->stop();
    loop->runUntilIdle();
    MainQueue::unbind();
}
BENCHMARK(BM_MediaServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
