#pragma once

#include "core/DefaultsStore.h"
#include "core/Uuid.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

enum class IgnoreItemType { pathComponent, pathExtension, displayGroup };

// One entry of the ignore list, or a group row of its display list. Ids are never stored: they hold only
// within one IgnoreItems instance. Two items are equal when their ids are equal.
struct IgnoreItem {
    IgnoreItemType type = IgnoreItemType::pathComponent;
    Uuid id = Uuid::random();
    std::string text;

    bool operator==(const IgnoreItem& other) const { return id == other.id; }
};

// The user's list of folders and file extensions whose items no search shows. Every holder loads its own
// copy from the defaults ("ignoreFolders", "ignoreExtensions") and writes the whole list back after each of
// its own edits; loading never writes. No lock: an instance is used by one thread at a time, or only read.
class IgnoreItems {
  public:
    explicit IgnoreItems(DefaultsStore& defaults = DefaultsStore::standard());

    // Folder entries, in stored order; extension entries without a leading ".".
    const std::vector<IgnoreItem>& pathComponents() const { return pathComponents_; }
    const std::vector<IgnoreItem>& pathExtensions() const { return pathExtensions_; }

    void save();
    bool contains(std::string_view path) const; // a folder entry equal to the text
    bool containsExtension(std::string_view extension) const;
    // Whether a path is ignored: a folder entry names one of its components, or one of its components has
    // an ignored extension. A full path entry (beginning with "/") names a run of consecutive components,
    // so "/a/Foo" does not hide "/a/FooBar"; any other entry holding "/" hides every path that contains it.
    bool includesFolder(std::string_view path) const;

    // The settings table's rows: "Extensions", the extension rows (".ext", sorted), "Files & Folders", the
    // folder rows (sorted). Built anew on every read; group rows get fresh ids.
    std::vector<IgnoreItem> itemsForDisplay() const;
    void changeDisplayItemValue(std::size_t index, const std::string& newValue, bool save);
    void deleteDisplayItem(std::size_t atIndex);
    void add(const std::string& path);
    void addFileExtension(std::string_view fileExtension);

    // At launch: marks "firstIgnoreItemsLoad"; stores no entries.
    static void startup(DefaultsStore& defaults = DefaultsStore::standard());

  private:
    void deleteID(const Uuid& id);

    void rebuildMatchers();

    DefaultsStore& defaults;
    std::vector<IgnoreItem> pathComponents_;
    std::vector<IgnoreItem> pathExtensions_;
    // The entries in canonical (NFC) form, for includesFolder: full paths split into components.
    struct FolderMatcher {
        enum class Kind { component, fullPath, pathText } kind = Kind::component;
        std::vector<std::string> components; // component: the one name; fullPath: its components
        std::string text;                    // pathText: the entry
    };
    std::vector<FolderMatcher> folderMatchers;
    std::vector<std::string> canonicalExtensions;
};

} // namespace tarnivo
