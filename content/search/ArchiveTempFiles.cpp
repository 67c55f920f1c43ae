#include "content/search/ArchiveTempFiles.h"

#include "core/AppFolders.h"
#include "core/Uuid.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::ArchiveTempFiles {

namespace {

Result<std::filesystem::path> underRuntime(std::string_view name)
{
    auto runtime = AppFolders::runtimeDirectory();
    if (!runtime)
        return runtime.error();
    return *runtime / std::string(name);
}

// A folder of ours, 0700, never through a link.
bool makePrivateFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat st{};
    return errno == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

Result<std::filesystem::path> openDirectory()
{
    return underRuntime(openFolderName);
}

Result<std::filesystem::path> previewDirectory()
{
    return underRuntime(previewFolderName);
}

Result<std::filesystem::path> searchDirectory()
{
    return underRuntime(searchFolderName);
}

Result<std::filesystem::path> makeMemberFolder(const std::filesystem::path& base)
{
    if (!makePrivateFolder(base))
        return Error::posix(errno ? errno : EEXIST, "cannot make " + base.string());
    const auto folder = base / Uuid::random().toString();
    if (::mkdir(folder.c_str(), 0700) != 0)
        return Error::posix(errno, "cannot make " + folder.string());
    return folder;
}

std::string safeMemberFileName(std::string_view memberPath)
{
    while (!memberPath.empty() && (memberPath.back() == '/' || memberPath.back() == '\\'))
        memberPath.remove_suffix(1);
    const auto cut = memberPath.find_last_of("/\\");
    if (cut != std::string_view::npos)
        memberPath.remove_prefix(cut + 1);
    std::string name;
    for (const char c : memberPath)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name += c;
    if (name.size() > 255)
        name.erase(0, name.size() - 255); // keeps the extension
    if (name.empty() || name == "." || name == "..")
        return "member";
    return name;
}

Result<std::filesystem::path> extractMember(const Result<std::filesystem::path>& base, const ContentExtractor& extractor,
                                            const std::filesystem::path& archive, const std::string& memberPath,
                                            const ContentProgress& progress)
{
    if (!base)
        return base.error();
    const auto folder = makeMemberFolder(*base);
    if (!folder)
        return folder.error();
    auto target = *folder / safeMemberFileName(memberPath);
    if (const auto error = extractor.extract(archive, memberPath, target, progress)) {
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
        return Error{"Archive", 0, *error};
    }
    return target;
}

void removeAll()
{
    for (const auto& folder : {openDirectory(), previewDirectory(), searchDirectory()}) {
        if (!folder)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
    }
}

} // namespace tarnivo::ArchiveTempFiles
