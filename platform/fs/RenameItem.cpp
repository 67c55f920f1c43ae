#include "platform/fs/RenameItem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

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
