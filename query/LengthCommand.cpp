#include "query/LengthCommand.h"

#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"

namespace tarnivo {

template <typename Derived> const std::string& LengthCommand<Derived>::itemPath(const SearchResult& result)
{
    return result.path;
}

template <typename Derived> std::size_t LengthCommand<Derived>::lengthOf(std::string_view text)
{
    return graphemeCount(text);
}

template class LengthCommand<NameLengthCommand>;
template class LengthCommand<PathLengthCommand>;

std::string NameLengthCommand::measured(std::string_view path)
{
    return lastPathComponent(path);
}

std::string PathLengthCommand::measured(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

} // namespace tarnivo
