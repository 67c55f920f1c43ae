#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace tarnivo {

// A fresh private folder for one test, removed with its contents at the end.
struct SearchTestFolder {
    SearchTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-search-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            path = made;
    }
    ~SearchTestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    SearchTestFolder(const SearchTestFolder&) = delete;
    SearchTestFolder& operator=(const SearchTestFolder&) = delete;

    std::filesystem::path path;
};

} // namespace tarnivo
