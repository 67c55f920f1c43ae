/*
 * Gives each distinct path a short identifier and finds the path again from it. Both maps are
 * filled in the same locked step, so an identifier that has been handed out can be looked up.
 */
#include "network/media/IDToURLCollection.h"

#include <cstdio>

namespace tarnivo {

std::string IDToURLCollection::addURL(const std::filesystem::path& url)
{
    return tables.access([&](Tables& t) {
        const auto found = t.urlToID.find(url.native());
        if (found != t.urlToID.end())
            return found->second;
        char id[24];
        // Raised before use, the counter gives "i1" to the first path and "iA" to the tenth.
        std::snprintf(id, sizeof id, "i%llX", static_cast<unsigned long long>(++t.nextID));
        t.idToURL.emplace(id, url);
        t.urlToID.emplace(url.native(), id);
        return std::string(id);
    });
}

std::optional<std::filesystem::path> IDToURLCollection::lookupURL(const std::string& id) const
{
    return tables.read([&](const Tables& t) -> std::optional<std::filesystem::path> {
        const auto found = t.idToURL.find(id);
        if (found == t.idToURL.end())
            return std::nullopt;
        return found->second;
    });
}

} // namespace tarnivo
