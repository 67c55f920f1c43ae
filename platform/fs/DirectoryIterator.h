#pragma once

#include "platform/fs/FSItemAndAttrs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One entry of a folder being listed, valid during the visit only.
class DirectoryEntry {
  public:
    enum class Kind { unknown, file, directory, symbolicLink, special };

    DirectoryEntry(int folderFD, const char* name, unsigned char type, const std::string& prefix)
        : folderFD(folderFD), name_(name), type(type), prefix(prefix)
    {
    }

    const char* name() const { return name_; }
    // What the listing tells; unknown where the file system doesn't.
    Kind kind() const;
    // The folder's path, "/" and the name, in a buffer of its own size: results keep it (adding the
    // name to a copy of the folder's path would double the buffer).
    std::string path() const
    {
        const std::string_view name(name_);
        std::string joined;
        joined.reserve(prefix.size() + name.size());
        return joined.append(prefix).append(name);
    }
    // Reads the entry's kind and attributes into `item` (its name and path are the caller's); false when
    // the entry is gone, or is no file, folder or link and `keepSpecialFiles` is false.
    bool describe(FSItemAndAttrs& item, bool keepSpecialFiles = false) const;

  private:
    int folderFD;
    const char* name_;
    unsigned char type;
    const std::string& prefix;
};

// An open folder whose entries are looked up relative to it, sparing the walk down to it for each.
class FolderDescriptor {
  public:
    // Takes `fd`, which it closes.
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    ~FolderDescriptor();
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    int fd() const { return fd_; }

    // Takes `fd` for opening the folder's subfolders from, while few enough are held so for the process
    // to have descriptors to spare; none past that, and `fd` stays the caller's.
    static std::shared_ptr<const FolderDescriptor> holdForSubfolders(int fd);

  private:
    const int fd_;
    bool heldForSubfolders_ = false;
};

// Lists the entries of one folder, one level deep, in bulk: getdents64 into a 64 KiB buffer and one
// statx per entry relative to the folder's descriptor, never following symbolic links. Files, folders
// and symbolic links are listed (links as non-folders); FIFOs, sockets and device nodes are left out.
// Create one iterator per folder (or per worker thread) and drop it afterwards; an iterator is not
// shared between threads. Folders are opened relative to an open ancestor where their path is too long
// to open in one call, so trees of any depth are listed whole.
class DirectoryIterator {
  public:
    static constexpr size_t attrBufferSize = 65536;

    DirectoryIterator();
    virtual ~DirectoryIterator() = default;
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // A listing of one folder always runs to its end; `hasCanceled` is accepted and not asked.
    virtual DirectoryListing contentsOfDirectoryAtPath(const std::string& path,
                                                       const std::function<bool()>& hasCanceled);
    DirectoryListing contentsOfDirectoryAtPath_galb(const std::string& path,
                                                    const std::function<bool()>& hasCanceled = {});

    struct FilesAndDirectories {
        std::vector<std::string> files;       // everything that is not a real folder, links to folders too
        std::vector<std::string> directories; // folders that are not symbolic links
        int32_t errorNumber = 0;              // why the folder could not be listed; 0 when it was
    };
    // The paths of a folder's entries split into files and subfolders, hidden entries included;
    // a folder that cannot be read gives two empty lists and its error number.
    static FilesAndDirectories urlContentsOfDirectory(const std::string& folderPath);

    // For walks that read the attributes of only some entries: calls `visit` for every entry but "." and
    // "..". Answers the error number as a listing does. A walk down a tree passes the open folder that
    // holds `path` as `within`, so that the folder is opened by its name, not by walking its whole path
    // again, and takes the folder's own descriptor in `keptOpen` for its subfolders (none when too
    // many are held).
    using EntryVisitor = std::function<void(const DirectoryEntry& entry)>;
    int32_t forEachEntry(const std::string& path, const EntryVisitor& visit,
                         const FolderDescriptor* within = nullptr,
                         std::shared_ptr<const FolderDescriptor>* keptOpen = nullptr);

    // One item's kind and attributes, the link itself for a symbolic link, its name and path included;
    // absent when nothing can be read at the path. Paths of any length.
    static std::optional<FSItemAndAttrs> attributesOfItem(const std::string& path);
    // The same without the name and path, which the caller has: false when nothing can be read there.
    static bool describeItem(const std::string& path, FSItemAndAttrs& item);
    // For looking up several entries of one folder: the folder opened by its path (links followed, as
    // on the way to an item), none when it cannot be; then one entry of it described as above.
    static std::shared_ptr<const FolderDescriptor> openForLookups(const std::string& folderPath);
    static bool describeItem(const FolderDescriptor& folder, const std::string& name, FSItemAndAttrs& item);

  private:
    DirectoryListing list(const std::string& path, bool keepSpecialFiles);

    std::unique_ptr<std::byte[]> attrBuffer;
};

} // namespace tarnivo
