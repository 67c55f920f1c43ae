#include "caches/manage/CacheRowPresentation.h"

#include <cmath>
#include <filesystem>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "core/ActivityItem.h"
#include "core/ByteCountFormatter.h"
#include "core/StringUtils.h"

namespace tarnivo {

double CacheRowPresentation::secondsSince2001(Clock::Date date)
{
    return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceDateOffset;
}

std::string CacheRowPresentation::relativeText(double secondsFromNow)
{
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {{31536000, UDAT_REL_UNIT_YEAR}, {2592000, UDAT_REL_UNIT_MONTH},
                                     {604800, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                                     {3600, UDAT_REL_UNIT_HOUR},     {60, UDAT_REL_UNIT_MINUTE}};
    Step chosen{1, UDAT_REL_UNIT_SECOND};
    for (const Step& step : steps)
        if (std::fabs(secondsFromNow) >= step.seconds) {
            chosen = step;
            break;
        }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.formatNumeric(std::trunc(secondsFromNow / chosen.seconds), chosen.unit, text, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}

CacheRowPresentation CacheRowPresentation::of(const ContentIndex& cache, const std::shared_ptr<ActivityItem>& activity,
                                              double nowSince2001)
{
    CacheRowPresentation row;
    row.name = cache.displayName;
    std::error_code error;
    if (cache.targetURL && std::filesystem::exists(*cache.targetURL, error))
        row.iconPath = cache.targetURL->string();
    row.dimmed = !cache.isTargetMounted();

    const auto state = cache.state();
    if (activity) {
        row.showsProgress = true;
        row.reservesItemSpace = cache.documentInfo.lastIndexMode != ContentIndex::ContentIndexMode::off;
        row.secondLine = activity->shortStatus().value_or("Updating");
        if (activity->hasCanceled()) {
            row.trailing = Trailing::badge;
            row.trailingText = "Cancelling\u2026";
        } else if (!activity->canCancel()) {
            row.trailing = Trailing::badge;
            row.trailingText = "Updating";
        } else {
            row.trailing = Trailing::cancelButton;
        }
        return row;
    }
    row.secondLine = cache.documentInfo.lastUpdated > ContentIndex::distantPast
                         ? "Updated " + relativeText(cache.documentInfo.lastUpdated - nowSince2001)
                         : "Not cached yet";
    if (state != ContentIndex::ContentIndexLMDBState::none) {
        row.trailing = Trailing::badge;
        row.trailingText = state == ContentIndex::ContentIndexLMDBState::waitingToBuild ? "Queued" : "Updating";
        return row;
    }
    if (auto items = cache.documentInfo.numberOfFSItems; items && *items >= 1)
        row.trailingText = decimal(*items) + " items";
    if (auto size = cache.cacheSizeOnDisk(); size >= 1)
        row.trailingText += (row.trailingText.empty() ? "" : ", ") + byteCountFileText(std::uint64_t(size));
    return row;
}

} // namespace tarnivo
