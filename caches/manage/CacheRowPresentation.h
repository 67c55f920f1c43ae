#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Clock.h"

namespace tarnivo {

class ActivityItem;
class ContentIndex;

// What one cache's row in the Caching pane shows, worked out without a display.
struct CacheRowPresentation {
    enum class Trailing {
        text,         // `trailingText` (item count and size), or nothing when empty
        badge,        // a capsule with `trailingText` ("Queued", "Updating", "Cancelling…")
        cancelButton, // the stop button of the running activity
    };

    std::string name;
    // The target's own icon when it exists, else the drive symbol; drawn at half opacity while the
    // target is not mounted.
    std::optional<std::string> iconPath;
    bool dimmed = false;
    Trailing trailing = Trailing::text;
    std::string trailingText;
    // The last update ("Updated 5 minutes ago", "Not cached yet"), or the running activity's progress.
    std::string secondLine;
    bool showsProgress = false;
    bool reservesItemSpace = false;

    static constexpr const char* cancelToolTip = "Stop updating this cache";

    // `nowSince2001`: the present, in seconds since 2001-01-01 (the caches' dates).
    static CacheRowPresentation of(const ContentIndex& cache, const std::shared_ptr<ActivityItem>& activity,
                                   double nowSince2001);
    static double secondsSince2001(Clock::Date date);
    // "5 minutes ago", "in 2 days", in the current locale's words.
    static std::string relativeText(double secondsFromNow);
};

} // namespace tarnivo
