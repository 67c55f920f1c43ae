#pragma once

#include "core/DefaultsStore.h"

#include <map>
#include <string>
#include <string_view>

namespace tarnivo {

// The user's favourite (remembered) folders: short display names, each a word of the query language that
// stands for its folder. There is no shared instance: every use makes an object, which reads the defaults
// when made. Main thread, or the thread that parses a query.
class FavoriteFolders {
  public:
    static constexpr std::string_view defaultsKey = "RememberedFolders";

    // Loads the dictionary stored under "RememberedFolders"; empty when it is absent, not a dictionary,
    // or holds a value that is not a string.
    explicit FavoriteFolders(const DefaultsStore& store = DefaultsStore::standard());

    // Display name -> folder path, exactly as added (often with a trailing "/").
    std::map<std::string, std::string> keyFolderPairs;
};

} // namespace tarnivo
