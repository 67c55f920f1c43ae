#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Locked.h"
#include "core/Result.h"

struct statx;

namespace tarnivo {

// Receives every new log entry (the whole stamped line with its line feed), on the main thread.
class LogDelegate {
  public:
    virtual ~LogDelegate() = default;
    virtual void logDidAppend(const std::string& entry) = 0;
};

// The application's log: each entry is printed on standard output, appended to "Today's Log.txt"
// in the caches folder (0600) and queued for the observers. The file moves to "Previous Log.txt" at
// the first entry of a day other than its creation day. Writers on several threads are serialised.
class Logger {
  public:
    // The switch LogFunc reads; off at start.
    static inline std::atomic<bool> shouldLog{false};
    // One per process: the log file and the Log window show every part's lines. Its times come from the
    // process-wide clock at each entry, so a test that sets that clock moves them too.
    static Logger& shared();

    // A logger reading the given clock.
    explicit Logger(std::shared_ptr<const Clock> clock);

    // Writes one entry whether logging is on or not. Never fails the caller.
    void log(std::string_view message);

    // Held weakly; dropped once the observer is gone.
    void addDelegate(const std::shared_ptr<LogDelegate>& delegate);

    struct LogURLs {
        std::filesystem::path currentLogURL;   // "Today's Log.txt"
        std::filesystem::path yesterdayLogURL; // "Previous Log.txt"
    };
    Result<LogURLs> logUrls() const;

    // "d/M Hmm:ss.SSS" in the user's locale and time zone: 9:05:07.123 on 15 December is
    // "15/12 905:07.123".
    static std::string timeString(Clock::Date date);

    // The date rotation compares with today: the birth time when the file system records it,
    // otherwise the modification time.
    static std::optional<Clock::Date> creationDate(const struct statx& status);

  private:
    void tellDelegatesAboutNewString(std::string entry);
    void appendToFile(const std::string& entry, Clock::Date now);

    std::shared_ptr<const Clock> clock;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace tarnivo
