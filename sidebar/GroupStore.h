#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChangeObservers.h"
#include "core/DefaultsStore.h"
#include "core/OperationQueue.h"
#include "sidebar/GroupModel.h"

namespace tarnivo {

// A group as the location pop-up lists it: its name and the place it searches, made when listed.
struct GroupMenuEntry {
    std::string title;
    SearchLocation location;
};

// The user's groups in list order, kept under "GroupStoreJSONData" (UTF-8 JSON as a data value). The
// list is loaded when the store is made; every edit's caller calls save(), which tells the observers
// and writes the latest list on a queue of its own, so a burst of edits ends in one write. A stored list
// that can't be read is kept aside under "GroupStoreJSONData.unreadable" before the first save can
// replace it. Main thread, but for the write.
class GroupStore {
  public:
    static constexpr std::string_view defaultsKey = "GroupStoreJSONData";
    static constexpr std::string_view unreadableKey = "GroupStoreJSONData.unreadable";

    explicit GroupStore(DefaultsStore& defaults);
    ~GroupStore();
    GroupStore(const GroupStore&) = delete;
    GroupStore& operator=(const GroupStore&) = delete;
    // The application's store, on the standard defaults, made on first use.
    // One per program: the user's groups, shared by every window's menus.
    static GroupStore& shared();

    std::vector<std::shared_ptr<GroupModel>> content;
    ChangeObservers changeObservers; // told at every save

    void save();
    // Waits for the write under way or waiting (the quit calls it).
    void flush();

    std::shared_ptr<GroupModel> load(const std::optional<Uuid>& id) const;
    // Appends a group named "Untitled" and saves.
    std::shared_ptr<GroupModel> newGroup();
    void removeGroup(const Uuid& id);
    // By name in code-point order of the normalised names, stable; not saved.
    void sort();
    std::vector<GroupMenuEntry> menuEntries(const RegisteredCaches& caches) const;

    // The list as stored; none when it does not decode whole.
    static std::optional<std::vector<std::shared_ptr<GroupModel>>> decode(std::string_view json);
    static std::string encode(const std::vector<std::shared_ptr<GroupModel>>& groups);

  private:
    void loadStored();

    DefaultsStore& defaults;
    OperationQueue ioQueue{1, "GroupStore"};
};

} // namespace tarnivo
