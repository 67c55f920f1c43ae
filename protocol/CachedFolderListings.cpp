/*
 * Holds one replaceable lister function and passes folder queries on to it.
 */
#include "protocol/CachedFolderListings.h"

#include "core/Locked.h"

#include <memory>

namespace tarnivo {

namespace {

Locked<std::shared_ptr<const CachedFolderListings::Lister>>& plugged()
{
    static Locked<std::shared_ptr<const CachedFolderListings::Lister>> shared;
    return shared;
}

} // namespace

void CachedFolderListings::setLister(Lister lister)
{
    // An empty function is stored as null, which children() takes as nothing remembered.
    auto kept = lister ? std::make_shared<const Lister>(std::move(lister)) : nullptr;
    plugged().access([&](auto& current) { current = std::move(kept); });
}

std::vector<std::string> CachedFolderListings::children(const std::string& folder)
{
    // The copied pointer keeps this lister alive during the call, even if setLister() replaces it
    // meanwhile.
    const auto lister = plugged().value();
    return lister ? (*lister)(folder) : std::vector<std::string>{};
}

} // namespace tarnivo
