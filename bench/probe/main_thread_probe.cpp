// Loaded into the real program by bench/launch-to-search (LD_PRELOAD): a 1 ms timer on the main thread
// notes every gap between its ticks over 2 ms, each a main-thread task at least that long, and the file
// named by TARNIVO_PROBE_OUT gets them at exit as "<start> <end>" in seconds since 1970.
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Wall = std::chrono::system_clock;

Wall::time_point lastTick;
std::vector<std::pair<Wall::time_point, Wall::time_point>> gaps;

double seconds(Wall::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

void writeGaps()
{
    const char* path = std::getenv("TARNIVO_PROBE_OUT");
    if (!path)
        return;
    if (std::FILE* out = std::fopen(path, "w")) {
        for (const auto& [start, end] : gaps)
            std::fprintf(out, "%.6f %.6f\n", seconds(start), seconds(end));
        std::fclose(out);
    }
}

void startProbe()
{
    lastTick = Wall::now();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [] {
        const auto now = Wall::now();
        if (now - lastTick > std::chrono::milliseconds(2))
            gaps.emplace_back(lastTick, now);
        lastTick = now;
    });
    timer->start();
    qAddPostRoutine(writeGaps);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
