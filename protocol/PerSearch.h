#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace tarnivo {

class SearchDataSourceDelegate;

// One object of a kind for each search, told apart by the delegate the search reports to: the command
// copies that judge its results share it, and it goes away with the last holder. A search's delegate
// outlives those copies, so an entry whose object is gone belongs to a search that has ended.
template <class T> class PerSearch {
  public:
    template <class Make> std::shared_ptr<T> get(const SearchDataSourceDelegate* search, const Make& make)
    {
        std::lock_guard guard(lock);
        std::erase_if(bySearch, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = bySearch[search];
        auto object = slot.lock();
        if (!object) {
            object = make();
            slot = object;
        }
        return object;
    }
    // The search's object while something holds it.
    std::shared_ptr<T> find(const SearchDataSourceDelegate* search)
    {
        std::lock_guard guard(lock);
        const auto it = bySearch.find(search);
        return it == bySearch.end() ? nullptr : it->second.lock();
    }

  private:
    std::mutex lock;
    std::map<const SearchDataSourceDelegate*, std::weak_ptr<T>> bySearch;
};

} // namespace tarnivo
