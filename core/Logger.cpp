#include "core/Logger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <syslog.h>
#include <unistd.h>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/AppFolders.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/SourceFile.h"
#include "core/StringUtils.h"
#include "core/WeakObject.h"
#include "core/WriteAll.h"

namespace tarnivo {

struct Logger::Shared {
    Locked<std::vector<std::string>> pendingLogStrings;
    Locked<std::vector<WeakObject<LogDelegate>>> delegates;
    // Today's log as last opened, kept open while its path still names it; under fileMutex().
    struct OpenLog {
        std::filesystem::path path;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    } openLog;
    ~Shared()
    {
        if (openLog.fd >= 0)
            ::close(openLog.fd);
    }
};

namespace {

// Rotation and append are one step for every writer of the process, so entries land whole and a
// rotation never races an append.
std::mutex& fileMutex()
{
    static std::mutex m;
    return m;
}

UDate toUDate(Clock::Date date)
{
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// The day of `date` in the user's calendar and time zone, as (era, year, day of year).
std::optional<std::tuple<int, int, int>> dayOf(Clock::Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status))
        return std::nullopt;
    calendar->setTime(toUDate(date), status);
    const int era = calendar->get(UCAL_ERA, status);
    const int year = calendar->get(UCAL_YEAR, status);
    const int day = calendar->get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::tuple{era, year, day};
}

void systemLog(const std::string& text)
{
    syslog(LOG_ERR, "%s", text.c_str());
}

bool fileExists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The process-wide clock read at each call: the one log outlives every clock a test sets.
class ProcessClock final : public Clock {
  public:
    Date now() const override { return shared()->now(); }
    Uptime uptime() const override { return shared()->uptime(); }
};

} // namespace

Logger& Logger::shared()
{
    static Logger* logger =
        new Logger(std::make_shared<ProcessClock>()); // lives for the process, also during static destruction
    return *logger;
}

Logger::Logger(std::shared_ptr<const Clock> clock)
    : clock(std::move(clock)), shared_(std::make_shared<Shared>())
{
}

std::string Logger::timeString(Clock::Date date)
{
    // Making a formatter takes ICU's process-wide locks and costs more than the rest of an entry, which
    // serialised every thread that logs; each thread keeps one while the default zone and locale stay.
    const auto make = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("d/M Hmm:ss.SSS"), status);
        return U_FAILURE(status) ? nullptr : std::move(made);
    };
    // Set once the thread's own is destroyed: entries written later (at exit) make a formatter each.
    thread_local bool stamperGone = false;
    struct Stamper {
        std::unique_ptr<icu::SimpleDateFormat> formatter;
        std::unique_ptr<icu::TimeZone> zone;
        std::string locale;
        ~Stamper() { stamperGone = true; }
    };
    thread_local Stamper stamper;
    std::unique_ptr<icu::SimpleDateFormat> once;
    icu::SimpleDateFormat* formatter = nullptr;
    if (stamperGone) {
        once = make();
        formatter = once.get();
    } else {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        const char* locale = icu::Locale::getDefault().getName();
        if (!stamper.formatter || !zone || !stamper.zone || *zone != *stamper.zone || stamper.locale != locale) {
            stamper.formatter = make();
            stamper.zone = std::move(zone);
            stamper.locale = locale;
        }
        formatter = stamper.formatter.get();
    }
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<Clock::Date> Logger::creationDate(const struct statx& status)
{
    const struct statx_timestamp* stamp = nullptr;
    if (status.stx_mask & STATX_BTIME)
        stamp = &status.stx_btime;
    else if (status.stx_mask & STATX_MTIME)
        stamp = &status.stx_mtime;
    if (!stamp)
        return std::nullopt;
    return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(
        std::chrono::seconds(stamp->tv_sec) + std::chrono::nanoseconds(stamp->tv_nsec)));
}

Result<Logger::LogURLs> Logger::logUrls() const
{
    auto caches = AppFolders::appCachesDirectory();
    if (!caches)
        return caches.error();
    return LogURLs{*caches / "Today's Log.txt", *caches / "Previous Log.txt"};
}

void Logger::log(std::string_view message)
{
    const auto now = clock->now();
    std::string entry = timeString(now) + " \t" + std::string(message);
    if (!entry.ends_with('\n'))
        entry += '\n';
    tellDelegatesAboutNewString(entry);

    {
        std::string line(message);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

    if (!utf8Data(entry)) {
        systemLog("Logger: Couldn't convert message to UTF8.");
        return;
    }
    appendToFile(entry, now);
}

void Logger::appendToFile(const std::string& entry, Clock::Date now)
{
    std::lock_guard guard(fileMutex());
    // Opening, closing and making the folders again for every entry serialised every thread that logs
    // behind them: the file stays open while the path names it, and the folders are made only to open it.
    auto folder = AppFolders::appCachesPath();
    if (!folder)
        return;
    const auto current = *folder / "Today's Log.txt";
    const auto yesterday = *folder / "Previous Log.txt";
    auto& kept = shared_->openLog;

    struct statx status {};
    const bool exists =
        statx(AT_FDCWD, current.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_INO, &status) == 0;
    bool rotated = false;
    if (exists) {
        auto created = creationDate(status);
        auto createdDay = created ? dayOf(*created) : std::nullopt;
        auto today = dayOf(now);
        if (createdDay && today && *createdDay != *today) {
            if (fileExists(yesterday) && ::unlink(yesterday.c_str()) != 0)
                systemLog(std::string("Logger: Remove yesterday failed: ") + std::strerror(errno));
            if (::rename(current.c_str(), yesterday.c_str()) != 0)
                systemLog(std::string("Logger: Rename current to yesterday failed: ") + std::strerror(errno));
            rotated = true;
        }
    }
    const bool same = exists && !rotated && kept.fd >= 0 && kept.path == current &&
                      makedev(status.stx_dev_major, status.stx_dev_minor) == kept.device &&
                      status.stx_ino == kept.inode;
    if (!same && kept.fd >= 0) {
        ::close(kept.fd);
        kept = {};
    }
    if (kept.fd < 0) {
        if (!logUrls())
            return;
        const int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            systemLog(std::string("Logger: Can't open log file: ") + std::strerror(errno));
            return;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0)
            kept = {current, fd, opened.st_dev, opened.st_ino};
        else
            kept = {current, fd, 0, 0};
    }
    writeAll(kept.fd, entry);
    if (kept.inode == 0) {
        ::close(kept.fd);
        kept = {};
    }
}

void Logger::addDelegate(const std::shared_ptr<LogDelegate>& delegate)
{
    shared_->delegates.access([&](auto& list) { list.emplace_back(delegate); });
}

void Logger::tellDelegatesAboutNewString(std::string entry)
{
    // Without observers nothing could ever take the entries: queueing them would only grow.
    if (shared_->delegates.read([](const auto& list) { return list.empty(); }))
        return;
    const bool wasEmpty = shared_->pendingLogStrings.access([&](std::vector<std::string>& pending) {
        const bool empty = pending.empty();
        pending.push_back(std::move(entry));
        return empty;
    });
    if (wasEmpty)
        MainQueue::post([shared = shared_] {
            auto taken = shared->pendingLogStrings.access(
                [](std::vector<std::string>& pending) { return std::exchange(pending, {}); });
            auto live = shared->delegates.access([](std::vector<WeakObject<LogDelegate>>& list) {
                std::erase_if(list, [](const auto& weak) { return weak.isGone(); });
                return list;
            });
            for (const auto& entry : taken)
                for (const auto& weak : live)
                    if (auto delegate = weak.object())
                        delegate->logDidAppend(entry);
        });
}

void logFunc(std::string_view filePath, int line, std::string_view funcy, std::string_view message)
{
    if (!Logger::shouldLog.load(std::memory_order_relaxed))
        return;
    const auto paren = funcy.find('(');
    std::string text = sourceFileBaseName(filePath);
    text += ' ';
    text += funcy.substr(0, paren);
    text += ':';
    text += std::to_string(line);
    text += ' ';
    text += message;
    Logger::shared().log(text);
}

} // namespace tarnivo
