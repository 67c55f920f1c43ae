#pragma once

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/Result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The tag names seen on files ("the tag cache"), most recently seen first, so that menus and completion
// can offer the user's own tags. Every read of a file's tags through labels() records them. The list is
// kept in the defaults under "tags" and written only by save(). All operations may be called from any
// thread; the file-system read happens outside the lock.
class LabelTagManager {
  public:
    static constexpr std::string_view defaultsKey = "tags";
    // After a merge the list holds at most this many names, unless one item alone has more.
    static constexpr std::size_t maxKnownTags = 50;

    using TagReader = std::function<Result<std::vector<std::string>>(const std::string& path)>;
    // The shared list over the standard defaults and the real file system.
    // Process-wide: the known tags are the user's, one list for every window.
    static LabelTagManager& shared();

    // Loads the list stored under "tags" (empty unless it is an array of strings).
    explicit LabelTagManager(DefaultsStore& store, TagReader reader);

    // The item's tag names in stored order, recorded in the list; a failed read is logged and counts as
    // no tags.
    std::vector<std::string> labels(const std::string& path);
    // A copy of the list, sorted by plain byte comparison (upper case before lower case).
    std::vector<std::string> tagsForDisplay() const;
    void save() const;
    // Empties the list; nothing is written.
    void clearCache();

  private:
    DefaultsStore& store;
    const TagReader reader;
    Locked<std::vector<std::string>> tags;
};

} // namespace tarnivo
