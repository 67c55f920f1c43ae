#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

#include "content/CopyContentsImportsResult.h"
#include "content/Scrivlet.h"
#include "content/ScrivletCommunications.h"
#include "content/WordsInFileProtocol.h"
#include "core/ActivityController.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "core/Locked.h"
#include "core/SerialQueue.h"

namespace tarnivo {

// The application's one client of the text-extraction service. It spawns `scrivlet` on demand
// with one end of a socketpair (only this process can reach it), makes every call from one serial
// queue and blocks the caller until the reply, quits the service after a minute without use,
// recycles it when its memory footprint reaches the ceiling, shows each extraction as an activity
// and forwards the service's progress. Small plain-text files are read in process.
//
// A call that gets no reply and no progress for `silentCallLimit` ends the service and answers an
// error, so a file that stalls the service stalls no caller for ever. A call's error is its own.
class ScrivletXPC {
  public:
    using ProgressHandler = std::function<void(float percentage)>;
    struct TextAnswer {
        std::optional<Error> error;
        std::optional<ScrivletResult> result;
    };
    using TextHandler = std::function<void(const TextAnswer&)>;
    struct WordsAnswer {
        std::optional<Error> error;
        std::optional<Scrivlet::WordCounts> words;
    };

    static constexpr double idleTimerInterval = 60.0;
    static constexpr std::uint64_t memoryCeiling = 1ull << 29;
    static constexpr std::uint64_t inProcessLimit = 1048576;
    static constexpr auto defaultSilentCallLimit = std::chrono::seconds(180);
    // Error domain of the client's own errors; the codes are errno names.
    static constexpr const char* errorDomain = "Scrivlet";

    struct Options {
        std::filesystem::path program; // empty: "scrivlet" beside this program
        std::shared_ptr<const Clock> clock = Clock::shared();
        std::uint64_t memoryCeiling = ScrivletXPC::memoryCeiling;
        Clock::Duration silentCallLimit = defaultSilentCallLimit;
        ScrivletCommunications* comms = nullptr;        // the shared channel when absent
        std::shared_ptr<ActivityController> activities; // the shared registry when absent
    };

    static ScrivletXPC& shared();
    ScrivletXPC();
    explicit ScrivletXPC(Options options);
    ~ScrivletXPC();
    ScrivletXPC(const ScrivletXPC&) = delete;
    ScrivletXPC& operator=(const ScrivletXPC&) = delete;

    // None of the calls may be made from the client's queue. startup() launches the service ahead
    // of content work.
    void startup();
    // The handler, when given, gets the same answer as the return, but only when there is one (in
    // process, or when the service replied). `fileType`: the file's type identifier, when the caller
    // has read it already.
    TextAnswer scrivlet(const std::filesystem::path& file, bool importRawTextAllowed, std::int64_t maxLength,
                        bool useOCR, ProgressHandler progressHandler = {}, TextHandler handler = {},
                        const std::optional<std::string>& fileType = std::nullopt);
    WordsAnswer wordsInFile(const std::filesystem::path& file, bool useOCR, ProgressHandler progressHandler = {});
    // `result` is called exactly once: the service's answer, or an error.
    void copyContentsToClipboardImporter(const std::filesystem::path& url, bool useOCR, ProgressHandler progress,
                                         std::function<void(const CopyContentsImportsResult&)> result);

    static bool isOverMemoryCeiling(std::uint64_t footprint, std::uint64_t ceiling = memoryCeiling)
    {
        return footprint >= ceiling;
    }
    // The running service, if any, and the calls in flight or waiting.
    std::optional<pid_t> servicePid() const { return servicePid_.value(); }
    std::size_t callsInQueue() const { return queue.operationCount(); }

  private:
    struct Connection;

    std::optional<Error> setup();
    void teardownServiceState();
    void fail(Error error);
    void recycleIfOverMemoryCeiling();
    Result<std::string> exchange(WordsInFileProtocol::Method method, const std::string& payload);
    void startIdleTimer(const std::shared_ptr<std::atomic<bool>>& alive);
    void idleTick(const std::shared_ptr<std::atomic<bool>>& alive);
    void shutdown();
    void progressThread(ProgressHandler handler, std::optional<std::filesystem::path> file);
    std::pair<std::shared_ptr<ActivityItem>, ProgressHandler> beginActivity(const std::filesystem::path& file,
                                                                            std::string title, std::string verb,
                                                                            std::string activeVerb,
                                                                            ProgressHandler forwardingTo);
    void endActivity(const std::shared_ptr<ActivityItem>& item);
    // Runs `work` on the queue and waits; false when a failure cancelled it before it ran.
    bool runOnQueue(std::function<void()> work);
    std::filesystem::path programPath() const;

    Options options;
    ScrivletCommunications& comms;
    SerialQueue queue;
    Scrivlet importer;
    std::unique_ptr<Connection> connection; // the queue's
    Locked<std::optional<Clock::Uptime>> lastUsedTime; // absent: the distant future (a call in flight)
    Locked<Clock::Uptime> lastSign;                    // the last reply or progress of the call in flight
    Locked<std::optional<std::filesystem::path>> currentFile;
    Locked<ProgressHandler> currentProgress;
    Locked<std::optional<Clock::Uptime>> lastProgressDate;
    Locked<std::optional<pid_t>> servicePid_;
};

} // namespace tarnivo
