/*
 * Looks up a volume's disk key in the map and asks FSUtilities only on a miss, keeping the answer.
 */
#include "platform/fs/FSUtilitiesDiskKeyCache.h"

#include "platform/fs/FSUtilities.h"

namespace tarnivo {

const std::string& FSUtilitiesDiskKeyCache::keyForDisk(const std::string& volumePath)
{
    auto found = diskKeyCache.find(volumePath);
    if (found == diskKeyCache.end())
        found = diskKeyCache.emplace(volumePath, FSUtilities::keyForDisk(volumePath)).first;
    return found->second;
}

} // namespace tarnivo
