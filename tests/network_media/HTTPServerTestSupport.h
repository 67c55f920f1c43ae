#pragma once

#include <csignal>
#include <ctime>
#include <fstream>
#include <future>
#include <sys/wait.h>

#include "core/MainQueue.h"
#include "network/media/HTTPServer.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_net/FakeAdvertiser.h"
#include "tests/platform_net/LoopbackSockets.h"

namespace tarnivo::test {

// Runs a program to its end (killed at the safety limit); its exit status, -1 when it did not end.
inline int runToEnd(const std::vector<std::string>& arguments)
{
    const pid_t pid = spawn(arguments);
    const auto giveUp = std::chrono::steady_clock::now() + safetyLimit;
    while (std::chrono::steady_clock::now() < giveUp) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A delegate that serves the files it is given under "/file/<name>" and records what reaches it.
struct RecordingDelegate : HTTPServerDelegate {
    HTTPResponse request(const QVHTTPMessage& message) override
    {
        const std::lock_guard lock(mutex);
        requests.push_back(message.method() + " " + message.url());
        const auto found = files.find(message.url());
        if (found != files.end())
            return HTTPResponse::fileAt(found->second);
        return HTTPResponse::bytes(QVHTTPMessage(200, {}, std::string("delegate"), "", "").data().value());
    }
    void started() override
    {
        startedCount++;
        MainQueue::post([] {});
    }
    void failure(const Error&) override {}
    void showStatistics(const HTTPServerStatusStatistics& stats) override { shown.push_back(stats); }

    std::mutex mutex;
    std::map<std::string, std::filesystem::path> files;
    std::vector<std::string> requests;
    std::atomic<int> startedCount{0};
    std::vector<HTTPServerStatusStatistics> shown;
};

// A server on 127.0.0.1 with its own settings, clock and sleep hold, and a main queue the test pumps.
struct ServerFixture {
    ScopedRunLoop run;
    TempFolder folder;
    DefaultsStore defaults{""};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<int> sleepHold;
    int sleepHolds = 0;
    std::shared_ptr<FakeAdvertiser> advertiser = std::make_shared<FakeAdvertiser>();
    std::shared_ptr<HTTPServer> server;

    explicit ServerFixture(Clock::Duration readTimeout = std::chrono::seconds(60))
    {
        HTTPServer::Environment environment;
        environment.defaults = &defaults;
        environment.clock = run.clock;
        environment.listenAddress = "127.0.0.1";
        environment.readTimeout = readTimeout;
        environment.preventSleep = [this] {
            auto hold = std::make_shared<int>(++sleepHolds);
            sleepHold = hold;
            return std::shared_ptr<void>(hold);
        };
        environment.localInterface = [] {
            NetworkInterface chosen;
            chosen.numericHostName = "192.168.1.20";
            return std::optional(chosen);
        };
        environment.advertiser = advertiser;
        environment.serviceName = [] { return std::string("Kim’s Laptop"); };
        server = HTTPServer::make(environment);
        server->setDelegate(delegate);
    }
    ~ServerFixture()
    {
        server->stop();
        // Work the server left on the main queue runs before the queue goes.
        run.loop->runUntilIdle();
    }

    // Starts and waits until the listener is ready.
    bool start()
    {
        const int before = delegate->startedCount;
        server->start();
        return run.loop->runUntil([&] { return delegate->startedCount > before; });
    }
    std::uint16_t port() const { return server->port().value_or(0); }

    // One request and everything that came back until the server ended the stream.
    std::string exchange(std::string_view request, bool endSending = false)
    {
        LoopbackClient client(port());
        client.send(request);
        if (endSending)
            client.endSending();
        return client.readAll();
    }

    std::filesystem::path makeFile(const std::string& name, std::size_t size)
    {
        const auto path = folder.path / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>('a' + (i * 7 + i / 251) % 26));
        return path;
    }
    std::string contentOf(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace tarnivo::test
