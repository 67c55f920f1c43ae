#pragma once

#include <filesystem>
#include <string>

namespace tarnivo {

// The registry of every content cache of the application.
class ContentIndexManager {
  public:
    // The name of a target's cache: its last component without extension, with " on " and the
    // volume's name when the target lies on another volume; a volume's own name for a root.
    static std::string suggestNiceName(const std::filesystem::path& target);
};

} // namespace tarnivo
