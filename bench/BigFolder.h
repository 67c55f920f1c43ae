#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnivo::bench {

// A new folder of `count` empty files named "entry <i>.txt" (every seventh ".pdf"), removed at exit.
inline std::string makeBigFolder(int count)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    for (int i = 0; i < count; ++i) {
        const std::string name = pattern + "/entry " + std::to_string(i) + (i % 7 ? ".txt" : ".pdf");
        // A folder short of entries would make every count of the benchmark wrong.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            std::abort();
        close(fd);
    }
    static std::vector<std::string> made;
    if (made.empty())
        std::atexit([] {
            for (const auto& folder : made)
                std::filesystem::remove_all(folder);
        });
    made.push_back(pattern);
    return pattern;
}

} // namespace tarnivo::bench
