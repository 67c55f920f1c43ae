#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarnivo {

// The callbacks of an observable model, told after one of its published properties changed.
// Main thread only, like the models that embed it.
class ChangeObservers {
  public:
    using ID = std::uint64_t;

    ID add(std::function<void()> callback)
    {
        entries.push_back(std::make_shared<Entry>(Entry{nextID, std::move(callback), true}));
        return nextID++;
    }
    // The callback is not called again, not even by a notify() that is under way.
    void remove(ID id)
    {
        std::erase_if(entries, [id](const auto& entry) {
            if (entry->id != id)
                return false;
            entry->alive = false;
            return true;
        });
    }
    // A callback may add or remove observers; ones added now are told from the next change on.
    void notify() const
    {
        auto current = entries;
        for (const auto& entry : current)
            if (entry->alive)
                entry->callback();
    }

  private:
    struct Entry {
        ID id;
        std::function<void()> callback;
        bool alive;
    };
    ID nextID = 1;
    std::vector<std::shared_ptr<Entry>> entries;
};

} // namespace tarnivo
