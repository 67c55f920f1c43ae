// The media catalogue at size: 100,000 files in ten source folders (a few hundred of them episodes of
// a few series) built in the background while its progress is read, then Browse of a folder of
// 10,000 files through the server over loopback, the first request (which hands out every id) and
// the median of the next ones.
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "network/media/MediaServer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarnivo;
using Steady = std::chrono::steady_clock;

// Also bounds the series letter: 'A' + f gives Series A to Series J for ten folders, and past 26
// folders the names would leave the alphabet. With filesPerFolder this makes 10 x 10,000 = 100,000
// files.
constexpr int folders = 10;
constexpr int filesPerFolder = 10'000;
// The first 30 files of a folder are named as episodes, so 300 of the 100,000 belong to a series.
constexpr int episodesPerFolder = 30;

// Owns the folder on disk: built by the constructor, deleted by the destructor. The benchmark
// declares it before everything else, so it is destroyed last, after the server that was given its
// folders.
struct Tree {
    std::filesystem::path root;
    std::vector<std::filesystem::path> sources;
    Tree()
    {
        // mkdtemp overwrites the X's in place, so it needs a writable buffer; root copies the
        // finished path from it.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        for (int f = 0; f < folders; ++f) {
            const auto folder = root / ("Source " + std::to_string(f));
            std::filesystem::create_directory(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                char name[64];
                // Folder 2 at i = 4 gets "Series C.S01E05.mkv"; i = 30 gets "e00030 film.mp4",
                // since 30 % 26 = 4. The index keeps names unique within a folder, and the cycling
                // first letter makes name order differ from creation order.
                if (i < episodesPerFolder)
                    std::snprintf(name, sizeof name, "Series %c.S01E%02d.mkv", 'A' + f, i + 1);
                else
                    std::snprintf(name, sizeof name, "%c%05d film.mp4", 'a' + i % 26, i);
                // The files stay empty: the catalogue gets 100,000 names and directory entries,
                // with no media content to read.
                const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                ::close(fd);
            }
            sources.push_back(folder);
        }
    }
    ~Tree()
    {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Returns the raw reply, headers included, or an empty string when the connection fails.
std::string browseOnce(std::uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        pollfd p{fd, POLLIN, 0};
        // No Content-Length is parsed: the reply ends when the server closes the connection, or
        // after 60 s without data. The limit applies to each wait, not to the whole reply, and the
        // caller's timing includes the wait for the close.
        while (::poll(&p, 1, 60'000) > 0) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return reply;
}

std::string browseRequest(const std::string& id)
{
    // A RequestedCount of 0 asks for all children from StartingIndex on, so one reply carries the
    // whole folder. The body is built first because the Content-Length header needs its size,
    // which varies with the id.
    const std::string body =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" + id +
        "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>0</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
    return "POST /control HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nSOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n\r\n" + body;
}

// Times the build first, with the server not yet started, then starts the server and times the
// requests. The inner scope ends before the group socket is closed and the main queue unbound, so
// the server is gone by then.
void BM_MediaCatalogue(benchmark::State& state)
{
    const Tree tree;
    auto loop = std::make_shared<RunLoop>(Clock::system());
    MainQueue::bind(loop);
    // The announcements go to a socket of ours on loopback, never to the multicast group.
    const int group = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port is left at 0 so that the kernel picks a free one; getsockname below reads it back
    // for the SSDP settings.
    sockaddr_in groupAddress{};
    groupAddress.sin_family = AF_INET;
    groupAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(group, reinterpret_cast<const sockaddr*>(&groupAddress), sizeof groupAddress);
    socklen_t length = sizeof groupAddress;
    ::getsockname(group, reinterpret_cast<sockaddr*>(&groupAddress), &length);
    {
        // The services hold a plain pointer to the defaults, so they are declared before the
        // server and destroyed after it.
        DefaultsStore defaults{""};
        MediaServer::Services services;
        services.defaults = &defaults;
        services.http.listenAddress = "127.0.0.1";
        // A dummy token, so that the run takes no real sleep lock.
        services.http.preventSleep = [] { return std::make_shared<int>(0); };
        // Naming loopback here keeps the result independent of the network interfaces of the
        // machine.
        services.http.localInterface = [] {
            NetworkInterface chosen;
            chosen.numericHostName = "127.0.0.1";
            return std::optional(chosen);
        };
        services.ssdp = SSDP::Environment{"127.0.0.1", ntohs(groupAddress.sin_port), 0};
        const auto server = MediaServer::make(services);
        const auto& catalogue = *server->mediaSourcesManager();
        for (auto _ : state) {
            // The clock starts before add, so the build time includes handing over the folders.
            const auto started = Steady::now();
            server->mediaSourcesManager()->add(tree.sources);
            std::size_t readings = 0, lastSeen = 0, changes = 0;
            // Both tests are needed: before the build has begun nothing is running, and
            // buildsFinished keeps the loop from ending at once. The main loop is not pumped here,
            // so the build has to advance and publish its progress without it.
            while (catalogue.buildProgress().running || catalogue.buildProgress().buildsFinished < 1) {
                const auto progress = catalogue.buildProgress();
                readings++;
                // Counts changes between samples taken 2 ms apart, so several updates within one
                // pause count as one: readings of 0, 0, 4000, 4000, 9000 give two steps.
                if (progress.itemsFound != lastSeen) {
                    lastSeen = progress.itemsFound;
                    changes++;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const double buildSeconds = std::chrono::duration<double>(Steady::now() - started).count();
            state.counters["build s"] = buildSeconds;
            state.counters["items"] = static_cast<double>(catalogue.allItems().size());
            state.counters["progress steps seen"] = static_cast<double>(changes);
            state.counters["series"] = static_cast<double>(server->mediaSourcesManager()->groupItems({}).size());

            // Enabled only after the build has been timed, so that serving does not compete with
            // it.
            defaults.set(MediaServer::enabledKey, true);
            server->startup();
            // Pumps the main queue until the server has an environment; the port is read without a
            // check, so it must come after this wait.
            loop->runUntil([&] { return server->currentEnvironment().has_value(); });
            const auto port = *server->httpServer()->port();
            const auto id = server->mediaSourcesManager()->urlToID(tree.sources.front());
            std::vector<double> millis;
            std::size_t replyBytes = 0;
            for (int i = 0; i < 11; ++i) {
                const auto before = Steady::now();
                // browseOnce blocks this thread and the loop is not pumped meanwhile, so a reply
                // that needed the main queue would run into the 60 s limit.
                replyBytes = browseOnce(port, browseRequest(id)).size();
                millis.push_back(std::chrono::duration<double, std::milli>(Steady::now() - before).count());
            }
            state.counters["first Browse of 10,000 ms"] = millis.front();
            // Sorting starts at the second value, which keeps the first request out of the median.
            // The ten later times then fill indexes 1 to 10, and index 6 is the upper of the two
            // middle ones.
            std::sort(millis.begin() + 1, millis.end());
            state.counters["median Browse of 10,000 ms"] = millis[6];
            // The size of the last reply, with its headers.
            state.counters["reply MiB"] = static_cast<double>(replyBytes) / (1 << 20);
            server->shutdown();
        }
        // Runs what the shutdown left queued while the server and the defaults still exist and the
        // queue is still bound.
        loop->runUntilIdle();
    }
    ::close(group);
    MainQueue::unbind();
}

// One iteration, because the build and the first Browse happen once per server: a second pass
// would find a build already finished. Real time is used because much of the work is done on other
// threads. The overall time covers build, startup and all requests, so the counters carry the
// separate figures.
BENCHMARK(BM_MediaCatalogue)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
