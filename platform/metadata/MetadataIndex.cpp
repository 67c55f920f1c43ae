#include "platform/metadata/MetadataIndex.h"

#include "platform/metadata/NoMetadataIndex.h"
#include "platform/metadata/TrackerMetadataIndex.h"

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

void MetadataIndex::setShared(std::shared_ptr<MetadataIndex> index)
{
    std::lock_guard lock(sharedMutex);
    sharedIndex = std::move(index);
}

} // namespace tarnivo
