#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Appends a name to names packed as a folder keeps its file names: its bytes after the others, its
// start in the offsets. Returns the name's share of the estimate.
std::size_t appendPackedName(std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& offsets,
                             std::string_view name);

// One folder of a live name cache. File names are packed into one byte array with an offset table,
// so a folder costs a few allocations however many files it holds.
struct FolderNode {
    static constexpr std::size_t folderBytes = 48; // fixed share of a folder in the estimate
    static constexpr std::size_t entryBytes = 4;   // fixed share of a file or child entry

    FolderNode(std::uint32_t id, std::optional<std::uint32_t> parentID, std::string name,
               std::uint32_t admissionCredit, std::uint32_t nowSeconds);

    std::uint32_t id;                      // 0 is the volume's root
    std::optional<std::uint32_t> parentID; // none for the root
    std::string name;                      // empty for the root
    // The ids of the child folders, in the order of their names: a folder's name is kept once, in
    // its own node.
    std::vector<std::uint32_t> childDirs;
    std::vector<std::uint8_t> fileNameBytes;
    std::vector<std::uint32_t> fileNameOffsets;
    std::uint32_t hitScore;
    std::uint32_t lastHitSeconds;

    // The folder's own share of the estimate; its entry in its parent's list is entryByteSize().
    std::size_t estimatedByteSize() const;
    std::size_t entryByteSize() const { return name.size() + entryBytes; }
    // Returns by how much the estimate grew.
    std::size_t appendFileName(std::string_view fileName);
    // Drops every file name; returns by how much the estimate shrank.
    std::size_t removeFileNames();
    // Stores packed names (as appendPackedName makes them) in place of the stored ones, which the
    // caller has removed; returns the new names' share of the estimate.
    std::size_t takeFileNames(std::vector<std::uint8_t>&& bytes, std::vector<std::uint32_t>&& offsets);
    std::size_t fileCount() const { return fileNameOffsets.size(); }
    // The stored bytes of the i-th name. Names are kept as the file system gave them (a name that is
    // not valid UTF-8 still has to reach lstat unchanged).
    std::string_view fileName(std::size_t index) const;
};

} // namespace tarnivo
