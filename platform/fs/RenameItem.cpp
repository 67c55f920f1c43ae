#include "platform/fs/RenameItem.h"
#include "platform/fs/PathText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// Whether `to` names a place inside the folder `from`, through links or not. The kernel refuses such
// a move with EINVAL, which otherwise means a file system without the no-replace flag.
bool movesFolderIntoItself(const std::string& from, const std::string& to)
{
    std::error_code error;
    const auto folder = std::filesystem::canonical(from, error);
    if (error)
        return false;
    const auto destination =
        std::filesystem::weakly_canonical(std::filesystem::path(to).parent_path(), error);
    return !error && pathIsInside(folder.string(), destination.string());
}

} // namespace

std::optional<Error> renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS)
        return Error::posix(errno, "Renaming " + from);
    // A file system without the flag: a new link fails on an existing name, as the rename must.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return Error::posix(errno, "Renaming " + from);
    if (S_ISDIR(st.st_mode) && movesFolderIntoItself(from, to))
        return Error{"POSIX", EINVAL,
                     "Renaming " + from + ": a folder can't be moved into itself or a folder inside it."};
    if (S_ISDIR(st.st_mode))
        return Error::posix(ENOTSUP, "Renaming " + from);
    if (::link(from.c_str(), to.c_str()) != 0)
        return Error::posix(errno, "Renaming " + from);
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());
        return Error::posix(code, "Renaming " + from);
    }
    return std::nullopt;
}

std::optional<Error> checkNewFileName(const std::string& name)
{
    if (name.empty())
        return Error{"Tarnivo", EINVAL, "The name is empty."};
    if (name == "." || name == "..")
        return Error{"Tarnivo", EINVAL, "“" + name + "” can't be a file name."};
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return Error{"Tarnivo", EINVAL, "A name can't contain “/”."};
    return std::nullopt;
}

} // namespace tarnivo
