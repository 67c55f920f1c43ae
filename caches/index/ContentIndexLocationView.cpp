#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "platform/fs/PathText.h"
#include "query/CacheVC_IndexInterface.h"
#include "query/DAZDateFormatter.h"
#include "query/SearchLocation.h"

#include <unicode/smpdtfmt.h>

#include <algorithm>

namespace tarnivo {

namespace {

// A cache as location lists and searches see it; it keeps its cache alive.
class LocationView final : public CacheVC_IndexInterface {
  public:
    explicit LocationView(std::shared_ptr<const ContentIndex> index) : index(std::move(index)) {}

    Uuid id() const override { return index->id; }
    std::string displayName() const override { return index->displayName; }
    std::optional<std::string> targetPath() const override
    {
        return index->targetURL ? std::optional(index->targetURL->string()) : std::nullopt;
    }
    bool pathIsInLocation(std::string_view path) const override
    {
        return !index->targetURL || pathIsInside(index->targetURL->string(), path);
    }
    BuildState buildState() const override { return static_cast<BuildState>(index->state()); }
    std::string displayCacheInfoForLocationMenu() const override { return index->displayCacheInfoForLocationMenu(); }

  private:
    std::shared_ptr<const ContentIndex> index;
};

} // namespace

std::shared_ptr<const CacheVC_IndexInterface> ContentIndex::locationView() const
{
    return std::make_shared<LocationView>(shared_from_this());
}

std::vector<std::shared_ptr<const CacheVC_IndexInterface>>
ContentIndex::locationViews(const std::vector<std::shared_ptr<ContentIndex>>& indexes)
{
    std::vector<std::shared_ptr<const CacheVC_IndexInterface>> views;
    for (const auto& index : indexes)
        views.push_back(index->locationView());
    return views;
}

std::string ContentIndex::displayCacheInfoForLocationMenu() const
{
    const DAZDateFormatter formatter(DateFormatStyle::shortStyle, DateFormatStyle::none);
    std::string text = formatter.dateToString(documentInfo.lastUpdated + referenceDateOffset);
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat slashYear(u"/yyyy", icu::Locale::getDefault(), status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString year;
        const double now = durationToSeconds(services->clock->now().time_since_epoch());
        std::string yearText;
        slashYear.format(now * 1000.0, year).toUTF8String(yearText);
        if (auto at = text.find(yearText); at != std::string::npos && !yearText.empty())
            text.erase(at, yearText.size());
    }
    return "Cached " + text;
}

std::vector<std::shared_ptr<ContentIndex>>
ContentIndex::cachesForLocation(const std::optional<SearchLocation>& location,
                                const std::vector<std::shared_ptr<ContentIndex>>& registered)
{
    std::vector<std::shared_ptr<ContentIndex>> caches;
    if (!location)
        return caches;
    for (const auto& view : location->cachesForLocations(locationViews(registered))) {
        auto index = std::find_if(registered.begin(), registered.end(),
                                  [&](const auto& candidate) { return candidate->id == view->id(); });
        if (index != registered.end())
            caches.push_back(*index);
    }
    return caches;
}

} // namespace tarnivo
