#include "platform/tags/FileTags.h"

#include <cerrno>
#include <sys/xattr.h>

namespace tarnivo {

Result<std::vector<std::string>> tagNames(const std::string& path)
{
    std::string stored;
    for (;;) {
        ssize_t size = ::lgetxattr(path.c_str(), tagsAttributeName, nullptr, 0);
        if (size >= 0) {
            stored.resize(static_cast<std::size_t>(size));
            size = ::lgetxattr(path.c_str(), tagsAttributeName, stored.data(), stored.size());
        }
        if (size >= 0) {
            stored.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno == ERANGE) // grew between the two calls
            continue;
        if (errno == ENODATA || errno == ENOTSUP)
            return std::vector<std::string>{};
        return Error::posix(errno, "reading the tags of " + path);
    }
    // Some writers end the value with a NUL.
    while (!stored.empty() && stored.back() == '\0')
        stored.pop_back();
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= stored.size()) {
        std::size_t comma = stored.find(',', start);
        if (comma == std::string::npos)
            comma = stored.size();
        if (comma > start)
            names.push_back(stored.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

std::optional<Error> setTagNames(const std::string& path, const std::vector<std::string>& names)
{
    std::string value;
    for (const auto& name : names) {
        if (name.empty() || name.find(',') != std::string::npos)
            return Error::posix(EINVAL, "the tag name \"" + name + "\" cannot be stored");
        if (!value.empty())
            value += ',';
        value += name;
    }
    int status = value.empty() ? ::lremovexattr(path.c_str(), tagsAttributeName)
                               : ::lsetxattr(path.c_str(), tagsAttributeName, value.data(), value.size(), 0);
    if (status != 0 && !(value.empty() && errno == ENODATA))
        return Error::posix(errno, "writing the tags of " + path);
    return std::nullopt;
}

} // namespace tarnivo
