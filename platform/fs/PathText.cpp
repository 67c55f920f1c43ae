/*
 * Splits, joins and compares paths as plain text, so links, "." and ".." are not resolved. The
 * functions that return views point into the caller's characters, which must outlive the result.
 * Trailing slashes are cut first wherever a last component or a folder boundary is sought, so
 * "/a/b/" and "/a/b" give the same answer.
 */
#include "platform/fs/PathText.h"

namespace tarnivo {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Skips the empty stretch before a leading slash, between doubled slashes and after a
        // trailing one.
        if (end > start)
            result.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool pathIsInside(std::string_view folder, std::string_view path)
{
    folder = withoutTrailingSlashes(folder);
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    if (folder.empty() || path.substr(0, folder.size()) != folder)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string lastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string appendingPathComponent(std::string_view folder, std::string_view name)
{
    // Emptying the root leaves just the slash appended below, so "/" and "b" do not become "//b".
    if (folder == "/")
        folder = {};
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    return path;
}

std::string deletingLastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    // A leading dot belongs to the name: ".profile" has no extension, while "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || name == "/")
        return "";
    return name.substr(dot + 1);
}

} // namespace tarnivo
