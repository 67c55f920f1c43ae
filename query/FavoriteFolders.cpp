#include "query/FavoriteFolders.h"

#include <algorithm>

namespace tarnivo {

FavoriteFolders::FavoriteFolders(const DefaultsStore& store)
{
    auto stored = store.dictionary(defaultsKey);
    if (!stored || !std::ranges::all_of(stored->items(), [](const auto& item) { return item.value().is_string(); }))
        return;
    for (const auto& [name, path] : stored->items())
        keyFolderPairs.emplace(name, path.template get<std::string>());
}

} // namespace tarnivo
