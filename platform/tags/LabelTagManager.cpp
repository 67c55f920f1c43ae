#include "platform/tags/LabelTagManager.h"

#include "core/LogFunc.h"
#include "platform/tags/FileTags.h"

#include <algorithm>

namespace tarnivo {

LabelTagManager& LabelTagManager::shared()
{
    static LabelTagManager manager(DefaultsStore::standard(), tagNames);
    return manager;
}

LabelTagManager::LabelTagManager(DefaultsStore& store, TagReader reader) : store(store), reader(std::move(reader))
{
    tags.access([&](auto& list) {
        auto stored = store.array(defaultsKey);
        if (!stored || !std::ranges::all_of(*stored, [](const auto& v) { return v.is_string(); }))
            return;
        for (const auto& name : *stored)
            list.push_back(name.template get<std::string>());
    });
}

std::vector<std::string> LabelTagManager::labels(const std::string& path)
{
    std::vector<std::string> found;
    if (auto read = reader(path))
        found = read.value();
    else
        LogFunc(read.error().message);

    tags.access([&](auto& old) {
        if (old.empty()) {
            old = found;
            return;
        }
        std::vector<std::string> merged = found;
        for (const auto& name : old) {
            if (merged.size() >= maxKnownTags)
                break;
            if (std::ranges::find(merged, name) == merged.end())
                merged.push_back(name);
        }
        old = std::move(merged);
    });
    return found;
}

std::vector<std::string> LabelTagManager::tagsForDisplay() const
{
    auto list = tags.value();
    std::ranges::sort(list);
    return list;
}

void LabelTagManager::save() const
{
    store.set(defaultsKey, DefaultsValue(tags.value()));
}

void LabelTagManager::clearCache()
{
    tags.access([](auto& list) { list.clear(); });
}

} // namespace tarnivo
