#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/DefaultsStore.h"

namespace tarnivo {

// A bounded list kept in the defaults under one key, newest first. Subclasses set `defaultsKey` and
// `maxElements` and convert elements to and from their stored form.
template <class T> class PreferencesArray {
  public:
    explicit PreferencesArray(DefaultsStore& store = DefaultsStore::standard()) : store(store) {}
    virtual ~PreferencesArray() = default;

    std::vector<T> contents;
    std::optional<std::string> defaultsKey;
    std::int64_t maxElements = std::numeric_limits<std::int64_t>::max();

    // Replaces `contents` with the stored elements that convert; leaves it alone when nothing is stored.
    void load()
    {
        if (!defaultsKey)
            return;
        auto stored = store.array(*defaultsKey);
        if (!stored)
            return;
        std::vector<T> loaded;
        for (const auto& element : *stored)
            if (auto value = toRuntimeType(element))
                loaded.push_back(std::move(*value));
        contents = std::move(loaded);
    }

    void save()
    {
        if (!defaultsKey)
            return;
        DefaultsValue stored = DefaultsValue::array();
        for (const auto& element : contents)
            stored.push_back(toSaveType(element));
        store.set(*defaultsKey, std::move(stored));
    }

    // Puts `element` first unless an equal one is already there; the oldest go beyond the limit.
    void add(T element, bool save)
    {
        if (std::find(contents.begin(), contents.end(), element) != contents.end())
            return;
        // A limit below one would cut to a negative length: always keep the new element.
        std::size_t limit = std::size_t(std::max<std::int64_t>(maxElements, 1));
        if (contents.size() >= limit)
            contents.erase(contents.begin() + std::ptrdiff_t(limit - 1), contents.end());
        contents.insert(contents.begin(), std::move(element));
        if (save)
            this->save();
    }

    virtual DefaultsValue toSaveType(const T& element) const
    {
        if constexpr (std::is_constructible_v<DefaultsValue, const T&>)
            return DefaultsValue(element);
        else
            return DefaultsValue();
    }

    // The base class converts nothing, so a subclass that does not override this loads an empty list.
    virtual std::optional<T> toRuntimeType(const DefaultsValue&) const { return std::nullopt; }

  protected:
    DefaultsStore& store;
};

} // namespace tarnivo
