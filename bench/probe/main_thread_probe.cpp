// Loaded into the real program by bench/launch-to-search (LD_PRELOAD): a 1 ms timer on the main thread
// notes every gap between its ticks over 2 ms, each a main-thread task at least that long, and the file
// named by TARNIVO_PROBE_OUT gets them at exit as "<start> <end> <processor>": seconds since 1970, and
// the seconds the main thread ran meanwhile (a busy machine stretches the wall time).
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Wall = std::chrono::system_clock;

Wall::time_point lastTick;
double lastProcessor = 0;
std::vector<std::tuple<Wall::time_point, Wall::time_point, double>> gaps;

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

void writeGaps()
{
    const char* path = std::getenv("TARNIVO_PROBE_OUT");
    if (!path)
        return;
    if (std::FILE* out = std::fopen(path, "w")) {
        for (const auto& [start, end, processor] : gaps)
            std::fprintf(out, "%.6f %.6f %.6f\n", seconds(start), seconds(end), processor);
        std::fclose(out);
    }
}

void startProbe()
{
    lastTick = Wall::now();
    lastProcessor = processorSeconds();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [] {
        const auto now = Wall::now();
        const double processor = processorSeconds();
        if (now - lastTick > std::chrono::milliseconds(2))
            gaps.emplace_back(lastTick, now, processor - lastProcessor);
        lastTick = now;
        lastProcessor = processor;
    });
    timer->start();
    qAddPostRoutine(writeGaps);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
