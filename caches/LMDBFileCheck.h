#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnivo {

// Checks the structure of an LMDB data file before LMDB maps it: both meta pages, the file's length
// against the used pages, and every page reachable from the free list, the main database and its
// named databases (page bounds, node bounds, overflow runs, no page reached twice). LMDB trusts its
// file completely, so a damaged cache file must be refused here instead of crashing the reader.
// An empty file is a new store and passes. Throws LMDBError (invalid or corrupted) naming the fault.
// Gives the names of the file's named databases, which the check walked.
class LMDBFileCheck {
  public:
    static std::vector<std::string> verify(const std::filesystem::path& file);
    // The same for a file already open for reading.
    static std::vector<std::string> verify(int fd);
    // Only whether a file begins with an LMDB meta page: a quick look, no check.
    static bool looksLikeLMDBFile(const std::filesystem::path& file);
};

} // namespace tarnivo
