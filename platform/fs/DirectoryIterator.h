#pragma once

#include "platform/fs/FSItemAndAttrs.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// Lists the entries of one folder, one level deep, in bulk: getdents64 into a 64 KiB buffer and one
// statx per entry relative to the folder's descriptor, never following symbolic links. Files, folders
// and symbolic links are listed (links as non-folders); FIFOs, sockets and device nodes are left out.
// Create one iterator per folder (or per worker thread) and drop it afterwards; an iterator is not
// shared between threads.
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
    };
    // The paths of a folder's entries split into files and subfolders, hidden entries included;
    // a folder that cannot be read gives two empty lists.
    static FilesAndDirectories urlContentsOfDirectory(const std::string& folderPath);

  private:
    DirectoryListing list(const std::string& path, bool keepSpecialFiles);

    std::unique_ptr<std::byte[]> attrBuffer;
};

} // namespace tarnivo
