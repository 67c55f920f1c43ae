/*
 * Stores a folder's file names back to back in one byte array, with the start of each in an offset
 * table. No length or terminator is kept: a name ends where the next one begins, so both arrays
 * must change together.
 */
#include "search/fs/FolderNode.h"

#include <limits>
#include <stdexcept>

namespace tarnivo {

FolderNode::FolderNode(std::uint32_t id, std::optional<std::uint32_t> parentID, std::string name,
                       std::uint32_t admissionCredit, std::uint32_t nowSeconds)
    : id(id), parentID(parentID), name(std::move(name)), hitScore(admissionCredit), lastHitSeconds(nowSeconds)
{
}

std::size_t FolderNode::estimatedByteSize() const
{
    // A folder "src" holding "ab" and "cde" counts 3 + 48 + 5 + 4 * 2 = 64 bytes.
    return name.size() + folderBytes + fileNameBytes.size() + entryBytes * fileNameOffsets.size();
}

std::size_t appendPackedName(std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& offsets,
                             std::string_view name)
{
    // Offsets are 32 bits wide. The check comes before either array changes, so a refused name
    // leaves both as they were.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - name.size())
        throw std::length_error("folder's file names exceed 4 GiB");
    offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return name.size() + FolderNode::entryBytes;
}

std::size_t FolderNode::appendFileName(std::string_view fileName)
{
    return appendPackedName(fileNameBytes, fileNameOffsets, fileName);
}

std::size_t FolderNode::takeFileNames(std::vector<std::uint8_t>&& bytes, std::vector<std::uint32_t>&& offsets)
{
    fileNameBytes = std::move(bytes);
    fileNameOffsets = std::move(offsets);
    return fileNameBytes.size() + entryBytes * fileNameOffsets.size();
}

std::size_t FolderNode::removeFileNames()
{
    const std::size_t size = fileNameBytes.size() + entryBytes * fileNameOffsets.size();
    // Gives the memory back: a folder's names are recorded whole, with exactly the room they need.
    std::vector<std::uint8_t>().swap(fileNameBytes);
    std::vector<std::uint32_t>().swap(fileNameOffsets);
    return size;
}

// With "ab" and "cde" the offsets are 0 and 2 over 5 bytes, so name 1 spans 2 to 5, the last name
// ending with the array. An index out of range throws from at(); the view is valid only until the
// names change.
std::string_view FolderNode::fileName(std::size_t index) const
{
    const std::size_t start = fileNameOffsets.at(index);
    const std::size_t end =
        index + 1 < fileNameOffsets.size() ? fileNameOffsets[index + 1] : fileNameBytes.size();
    return {reinterpret_cast<const char*>(fileNameBytes.data()) + start, end - start};
}

} // namespace tarnivo
