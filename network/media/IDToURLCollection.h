#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/Locked.h"

namespace tarnivo {

// The object identifiers of the files and folders the media server has shown: "i" and a counter in
// upper-case hexadecimal, handed out on a URL's first sight and kept for the rest of the run. Two
// spellings of one place ("a/b/" and "a/b") are two URLs. Safe from any thread.
class IDToURLCollection {
  public:
    std::string addURL(const std::filesystem::path& url);
    std::optional<std::filesystem::path> lookupURL(const std::string& id) const;

  private:
    struct Tables {
        std::int64_t nextID = 0;
        std::unordered_map<std::string, std::filesystem::path> idToURL;
        std::unordered_map<std::string, std::string> urlToID;
    };
    mutable Locked<Tables> tables;
};

} // namespace tarnivo
