#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"

namespace tarnivo::RecentDocuments {

// The desktop's list of recently used files, which file choosers and file managers show:
// $XDG_DATA_HOME/recently-used.xbel. None without a data folder.
std::optional<std::filesystem::path> listFile();

// A list larger than this is not read, and so never rewritten.
inline constexpr std::size_t maxListSize = 16 << 20;

// This program's last use of a file or folder.
struct Use {
    std::string path;
    Clock::Date lastUsed;
};

// Whether the desktop keeps its list at all: the "remember-recent-files" key of the desktop's privacy
// settings, true where those settings are not installed. The compiled schemas are looked up in
// `schemaFolder` when one is given, else where the system keeps them.
bool desktopRemembersRecentFiles(const std::filesystem::path& schemaFolder = {});

// How often one note reads, merges and writes a list that other programs keep saving meanwhile.
inline constexpr int maxWriteRounds = 8;

// Notes the uses in `list`: a file not listed yet is added with its type and the date of its use; a
// listed one takes the date only when it is later than the entry's own, so an entry keeps the date of its
// last use. Other programs write the list too: the read, the merge and the atomic write happen under a
// lock ("<list>.lock", flock), so no two of ours interleave, and a link is written through. Programs
// that take no lock are not lost either: when the list is no longer the one read, just before the
// rename or by what the rename displaced (put back then), it is read and merged again, at most
// `maxWriteRounds` times (then false, the list as they left it). Temporary files of notes killed mid-write are removed. A list that is no regular file,
// holds more than `maxListSize` bytes, is not UTF-8 text (a NUL byte included), can't be parsed, or is
// read-only (which users set to stop the recording) is left as it was: false. True when the list holds
// the uses.
bool noteUses(const std::filesystem::path& list, const std::vector<Use>& uses);

// noteUses on the desktop's list, on a serial queue of its own, unless the desktop is set not to remember.
void noteUsesInBackground(std::vector<Use> uses);
// Waits until every note handed to noteUsesInBackground so far has ended; false when `limit` passed first.
bool waitUntilNoted(std::chrono::milliseconds limit);

} // namespace tarnivo::RecentDocuments
