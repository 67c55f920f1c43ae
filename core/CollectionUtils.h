#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace tarnivo {

template <typename C>
requires requires(const C& c)
{
    c.empty();
}
bool hasContents(const C& collection)
{
    return !collection.empty();
}

// The element at index, absent outside 0..<size.
template <typename T> std::optional<T> subscriptSafe(const std::vector<T>& array, std::ptrdiff_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= array.size())
        return std::nullopt;
    return array[static_cast<std::size_t>(index)];
}

// Removes every element equal to value, keeping the order of the others.
template <typename T, typename V> void remove(std::vector<T>& array, const V& value)
{
    std::erase(array, value);
}

} // namespace tarnivo
