#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "content/CopyContentsImportsResult.h"
#include "content/Scrivlet.h"
#include "content/ScrivletCommunications.h"
#include "core/ActivityController.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "platform/fs/FileBytes.h"

namespace tarnivo {

// A client of the text-extraction service, made by the launch and handed to what reads document
// text. It keeps a small pool of `scrivlet` processes, each spawned on demand with one end of a
// socketpair (only this process can reach it); a call takes a free process, blocks its caller
// until its own reply and gives the process back, so a short call never waits for another caller's
// long one. A process quits after a minute without use and is recycled when its memory footprint
// reaches the ceiling; each one limits its own address space, so an allocation past the allowance
// fails that call (and ends that process) instead of taking the machine's memory. Each extraction
// shows as an activity and forwards the service's progress; small plain-text files are read in
// process.
//
// A call that gets no reply and no progress for `silentCallLimit` ends its process and answers an
// error. A call whose `shouldStop` answers true is cancelled: the service is told to stop its
// file, and a process that has not answered `cancelGrace` later is ended. A call's error is its own;
// a call after a failure gets a fresh process.
class ScrivletXPC {
  public:
    using ProgressHandler = std::function<void(float percentage)>;
    // Asked while a call waits for its reply, on the caller's thread.
    using ShouldStop = std::function<bool()>;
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
    // What a process may map beyond what it had mapped at start: the ceiling with room for one
    // large document above it.
    static constexpr std::uint64_t addressSpaceAllowance = 2 * memoryCeiling;
    static constexpr std::uint64_t inProcessLimit = 1048576;
    static constexpr auto defaultSilentCallLimit = std::chrono::seconds(180);
    static constexpr auto defaultCancelGrace = std::chrono::milliseconds(200);
    // Error domain of the client's own errors; the codes are errno names.
    static constexpr const char* errorDomain = "Scrivlet";
    // About the number of threads that judge a content search's files side by side.
    static std::size_t defaultPoolSize();

    struct Options {
        std::filesystem::path program; // empty: "scrivlet" beside this program
        std::shared_ptr<const Clock> clock = Clock::shared();
        std::uint64_t memoryCeiling = ScrivletXPC::memoryCeiling;
        std::uint64_t addressSpaceAllowance = ScrivletXPC::addressSpaceAllowance;
        Clock::Duration silentCallLimit = defaultSilentCallLimit;
        Clock::Duration cancelGrace = defaultCancelGrace;
        std::size_t poolSize = defaultPoolSize();
        // The process's channel, which the services inherit, unless a test gives its own.
        ScrivletCommunications* comms = &ScrivletCommunications::shared();
        std::shared_ptr<ActivityController> activities = ActivityController::shared();
    };

    ScrivletXPC();
    explicit ScrivletXPC(Options options);
    // No call may be in flight.
    ~ScrivletXPC();
    ScrivletXPC(const ScrivletXPC&) = delete;
    ScrivletXPC& operator=(const ScrivletXPC&) = delete;

    // startup() launches a service process ahead of content work.
    void startup();
    // The handler, when given, gets the same answer as the return, but only when there is one (in
    // process, or when the service replied). `fileType`: the file's type identifier, when the caller
    // has read it already; `listed`: what the caller's listing found (see RegularFile::open).
    TextAnswer scrivlet(const std::filesystem::path& file, bool importRawTextAllowed, std::int64_t maxLength,
                        bool useOCR, ProgressHandler progressHandler = {}, TextHandler handler = {},
                        const std::optional<std::string>& fileType = std::nullopt, ShouldStop shouldStop = {},
                        Listed listed = Listed::unknown);
    WordsAnswer wordsInFile(const std::filesystem::path& file, bool useOCR, ProgressHandler progressHandler = {},
                            ShouldStop shouldStop = {});
    // `result` is called exactly once: the service's answer, or an error.
    void copyContentsToClipboardImporter(const std::filesystem::path& url, bool useOCR, ProgressHandler progress,
                                         std::function<void(const CopyContentsImportsResult&)> result);

    static bool isOverMemoryCeiling(std::uint64_t footprint, std::uint64_t ceiling = memoryCeiling)
    {
        return footprint >= ceiling;
    }
    // The running service processes, and the first of them.
    std::vector<pid_t> servicePids() const;
    std::optional<pid_t> servicePid() const;
    // Calls waiting for a process or in flight.
    std::size_t callsInQueue() const;

  private:
    class Pool;
    void endActivity(const std::shared_ptr<ActivityItem>& item);
    std::pair<std::shared_ptr<ActivityItem>, ProgressHandler> beginActivity(const std::filesystem::path& file,
                                                                            std::string title, std::string verb,
                                                                            std::string activeVerb,
                                                                            ProgressHandler forwardingTo);

    std::shared_ptr<const Clock> clock;
    std::shared_ptr<ActivityController> activities;
    std::shared_ptr<Pool> pool; // shared with the idle timer, which may outlive the client by a tick
};

} // namespace tarnivo
