#include "platform/metadata/MetadataIndex.h"

#include "platform/metadata/NoMetadataIndex.h"
#include "platform/metadata/TrackerMetadataIndex.h"

#include <chrono>
#include <mutex>

namespace tarnivo {

namespace {

std::mutex sharedMutex;
std::shared_ptr<MetadataIndex> sharedIndex;

} // namespace

std::shared_ptr<MetadataIndex> MetadataIndex::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedIndex) {
        sharedIndex = TrackerMetadataIndex::connectToSessionLater();
        if (!sharedIndex)
            sharedIndex = std::make_shared<NoMetadataIndex>();
    }
    return sharedIndex;
}

std::optional<Clock::Date> MetadataIndex::lastUsedDate(const std::string& path)
{
    const auto value = valueOfFile(path, MetadataAttribute::lastUsedDate);
    const auto* date = value ? std::get_if<MetadataDate>(&*value) : nullptr;
    if (!date)
        return std::nullopt;
    return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(
        std::chrono::duration<double>(date->secondsSince1970)));
}

void MetadataIndex::setShared(std::shared_ptr<MetadataIndex> index)
{
    std::lock_guard lock(sharedMutex);
    sharedIndex = std::move(index);
}

} // namespace tarnivo
