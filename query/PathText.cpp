/*
 * Compares and splits paths purely as text, ignoring trailing slashes except in the root "/".
 */
#include "query/PathText.h"

namespace tarnivo {

bool pathIsInsideFolder(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    if (path.substr(0, folder.size()) != folder)
        return false;
    // The prefix must end at a name boundary, so "/a/bc" is not inside "/a/b".
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string_view lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace tarnivo
