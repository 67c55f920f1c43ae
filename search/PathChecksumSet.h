#pragma once

#include "core/Locked.h"

#include <array>
#include <cstdint>
#include <unordered_set>

namespace tarnivo {

// The checksums of the paths a search has accepted. Every judging thread asks for every result, so
// the set is split into shards, each under a lock of its own, picked by the checksum's top bits.
class PathChecksumSet {
  public:
    bool contains(std::int64_t checksum) const
    {
        return shard(checksum).read([&](const auto& set) { return set.contains(checksum); });
    }
    // False when it was there already.
    bool insert(std::int64_t checksum)
    {
        return shard(checksum).access([&](auto& set) { return set.insert(checksum).second; });
    }

  private:
    static constexpr int shardBits = 6;
    Locked<std::unordered_set<std::int64_t>>& shard(std::int64_t checksum) const
    {
        return shards[static_cast<std::uint64_t>(checksum) >> (64 - shardBits)];
    }
    mutable std::array<Locked<std::unordered_set<std::int64_t>>, std::size_t(1) << shardBits> shards;
};

} // namespace tarnivo
