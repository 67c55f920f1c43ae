#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/DefaultsStore.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo::test {

// Where the tests of the defaults keep their file: below the folder, as the application keeps its own.
inline std::filesystem::path defaultsFile(const TempFolder& folder)
{
    return folder.path / "tarnivo" / "defaults.json";
}

// The JSON stored in a file.
inline nlohmann::json fileJSON(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// What another process reads once `store` has written what it holds.
inline DefaultsStore readBack(DefaultsStore& store)
{
    store.flush();
    return DefaultsStore(store.fileURL());
}

} // namespace tarnivo::test
