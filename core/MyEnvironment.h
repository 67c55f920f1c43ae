#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>

#include "core/LogFunc.h"

namespace tarnivo {

// A key path without its types: compared by root type and path text. `description` is what logs print.
class AnyKeyPath {
  public:
    AnyKeyPath(std::type_index root, std::string description)
        : root(root), description(std::move(description))
    {
    }
    std::type_index root;
    std::string description; // "\Root.path"
    bool operator==(const AnyKeyPath& other) const
    {
        return root == other.root && description == other.description;
    }
    bool operator<(const AnyKeyPath& other) const
    {
        return root != other.root ? root < other.root : description < other.description;
    }
};

// A key path from root type R to a value of type V.
template <class R, class V> class KeyPath : public AnyKeyPath {
  public:
    // `path` names the member ("currentQuery"), `rootName` the root type as logs should show it.
    KeyPath(std::string rootName, std::string path, V R::*member)
        : AnyKeyPath(typeid(R), "\\" + rootName + "." + path),
          read([member](const R& r) { return r.*member; })
    {
    }
    KeyPath(std::string rootName, std::string path, std::function<V(const R&)> getter)
        : AnyKeyPath(typeid(R), "\\" + rootName + "." + path), read(std::move(getter))
    {
    }
    std::function<V(const R&)> read;
};

// Lets an object that knows only its window reach values owned by another object of that window.
// Windows are compared by identity. Main thread only, no lock.
class MyEnvironment {
  public:
    static MyEnvironment& shared(); // one table for every window of the program, keyed by window.

    // Registers `target` for `window` under `key`, replacing an earlier target; held until clear(root:).
    template <class T> static void set(const void* window, const AnyKeyPath& key, std::shared_ptr<T> target)
    {
        std::string description = describeObject(typeid(T), target.get());
        shared().contents[window].insert_or_assign(
            key, Target{std::move(target), typeid(T), std::move(description)});
    }

    // The value `key` reads from the target registered for `window`, or absent (logged when the window is
    // known but the key is missing or its target is not an R).
    template <class R, class V> static std::optional<V> get(const void* window, const KeyPath<R, V>& key)
    {
        auto entry = shared().contents.find(window);
        if (entry == shared().contents.end())
            return std::nullopt;
        auto found = entry->second.find(key);
        if (found == entry->second.end()) {
            LogFunc("•• MyEnvironment missing key. " + key.description);
            return std::nullopt;
        }
        const Target* target = &found->second;
        if (target->type != std::type_index(typeid(R))) {
            LogFunc("•• MyEnvironment wrong type. " + target->description + " " + key.description);
            return std::nullopt;
        }
        return key.read(*static_cast<const R*>(target->object.get()));
    }

    static void clear(const void* root);

    // "<Type: 0x...>", the way logs name an object.
    static std::string describeObject(const std::type_info& type, const void* address);

  private:
    struct Target {
        std::shared_ptr<void> object;
        std::type_index type;
        std::string description;
    };

    std::map<const void*, std::map<AnyKeyPath, Target>> contents;
};

} // namespace tarnivo
