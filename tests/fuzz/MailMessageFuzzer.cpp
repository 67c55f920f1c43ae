// Feeds arbitrary bytes to the mail message reader as a message file of each kind it reads (".emlx"
// with its count line, and a Maildir or mbox file): any bytes load or not, and are searched, within
// bounds. The reader opens files only, so each input is written to a private folder first.
#include "query/emlxParse.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Folder {
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-fuzz-mail.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const Folder folder;
    for (const char* name : {"message.emlx", "message"}) {
        const auto file = (folder.path / name).string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        if (const auto loaded = tarnivo::emlxParse::load(file, false))
            (void)loaded->search({"a", "the"});
        (void)tarnivo::emlxParse::load(file, true);
        (void)tarnivo::emlxParse::fileContainsWords(file, {"e"});
    }
    return 0;
}
