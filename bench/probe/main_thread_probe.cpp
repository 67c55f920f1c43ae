// Loaded into the real program by the benchmarks (LD_PRELOAD): a 1 ms timer on the main thread notes
// every gap between its ticks over 2 ms, each a main-thread task at least that long, and the file named
// by TARNIVO_PROBE_OUT gets them at exit as "<start> <end> <processor> <task>": seconds since 1970, the
// seconds the main thread ran meanwhile (a busy machine stretches the wall time), and the event begun
// last before the gap's longest stretch without another one ("<receiver class>(<its name>):<event
// type>"): a hint where the time went, which a profiler then tells.
// With TARNIVO_PROBE_WATCH naming a folder, every file opened inside it is noted too, as
// "open <time> <thread> <path>": what the program loaded, and on which thread.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Wall = std::chrono::system_clock;

double seconds(Wall::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Read once, before the program starts its helpers: they get neither the probe nor its files.
struct Settings {
    std::string out, watch;
    Settings()
    {
        if (const char* path = std::getenv("TARNIVO_PROBE_OUT"))
            out = path;
        if (const char* folder = std::getenv("TARNIVO_PROBE_WATCH"))
            watch = std::string(folder) + "/";
        unsetenv("TARNIVO_PROBE_OUT");
        unsetenv("TARNIVO_PROBE_WATCH");
        unsetenv("LD_PRELOAD");
    }
};

Settings& settings()
{
    static Settings once;
    return once;
}

// Main thread only.
Wall::time_point lastTick;
double lastProcessor = 0;
std::vector<std::tuple<Wall::time_point, Wall::time_point, double, std::string>> gaps;
// The events begun since the last tick: when, and what.
std::vector<std::pair<Wall::time_point, std::string>> begun;

// Any thread.
std::mutex opensMutex;
std::deque<std::tuple<Wall::time_point, std::string, std::string>> opens;

void noteOpen(const char* path)
{
    const auto& watch = settings().watch;
    if (watch.empty() || !path || std::strncmp(path, watch.c_str(), watch.size()) != 0)
        return;
    char thread[32] = "?";
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    std::lock_guard lock(opensMutex);
    opens.emplace_back(Wall::now(), thread, path);
}

// The event that ran longest without another beginning, between `start` and `end`.
std::string longestEvent(Wall::time_point end)
{
    std::string name = "-";
    Wall::duration longest{};
    for (std::size_t i = 0; i < begun.size(); ++i) {
        const auto until = i + 1 < begun.size() ? begun[i + 1].first : end;
        if (until - begun[i].first > longest) {
            longest = until - begun[i].first;
            name = begun[i].second;
        }
    }
    return name;
}

class EventNotes final : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (begun.size() < 10000) {
            std::string name = receiver->metaObject()->className();
            if (!receiver->objectName().isEmpty())
                name += "(" + receiver->objectName().toStdString() + ")";
            const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
            begun.emplace_back(Wall::now(), name + ":" + (type ? type : std::to_string(int(event->type()))));
        }
        return false;
    }
};

void writeNotes()
{
    const auto& path = settings().out;
    if (path.empty())
        return;
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        for (const auto& [start, end, processor, task] : gaps)
            std::fprintf(out, "%.6f %.6f %.6f %s\n", seconds(start), seconds(end), processor, task.c_str());
        std::lock_guard lock(opensMutex);
        for (const auto& [at, thread, file] : opens)
            std::fprintf(out, "open %.6f %s %s\n", seconds(at), thread.c_str(), file.c_str());
        std::fclose(out);
    }
}

void startProbe()
{
    settings();
    lastTick = Wall::now();
    lastProcessor = processorSeconds();
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new EventNotes(app));
    auto* timer = new QTimer(app);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [] {
        const auto now = Wall::now();
        const double processor = processorSeconds();
        if (now - lastTick > std::chrono::milliseconds(2))
            gaps.emplace_back(lastTick, now, processor - lastProcessor, longestEvent(now));
        lastTick = now;
        lastProcessor = processor;
        begun.clear();
    });
    timer->start();
    qAddPostRoutine(writeNotes);
}

template <typename Fn> Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int mode(int flags, va_list& rest)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, int) : 0;
}

} // namespace

// The ways the program's libraries open files by name.
extern "C" int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list rest;
    va_start(rest, flags);
    const int permissions = mode(flags, rest);
    va_end(rest);
    noteOpen(path);
    return real(path, flags, permissions);
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list rest;
    va_start(rest, flags);
    const int permissions = mode(flags, rest);
    va_end(rest);
    noteOpen(path);
    return real(path, flags, permissions);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    const int permissions = mode(flags, rest);
    va_end(rest);
    noteOpen(path);
    return real(folder, path, flags, permissions);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list rest;
    va_start(rest, flags);
    const int permissions = mode(flags, rest);
    va_end(rest);
    noteOpen(path);
    return real(folder, path, flags, permissions);
}

Q_COREAPP_STARTUP_FUNCTION(startProbe)
