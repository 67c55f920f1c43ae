#include "query/MaxDepth.h"

#include "protocol/SearchResult.h"
#include "query/QueryContainer.h"

namespace tarnivo {

std::int64_t MaxDepth::calcPathDepth(std::string_view target, bool dropLast, std::string_view volumeRoot)
{
    std::string_view rest = target;
    // The volume's own path is not counted; "/" is every path's root.
    if (volumeRoot != "/" && rest.substr(0, volumeRoot.size()) == volumeRoot)
        rest.remove_prefix(volumeRoot.size());
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    std::int64_t pieces = 1;
    for (char c : rest)
        if (c == '/')
            ++pieces;
    return dropLast ? pieces - 1 : pieces;
}

std::string MaxDepth::commandToString() const
{
    return "max depth " + std::to_string(maxDepth);
}

std::string MaxDepth::commandExample() const
{
    return "max depth **" + std::to_string(maxDepth) + "**";
}

CommandApplyResult MaxDepth::checkPath(std::string_view path, std::string_view volumeRoot) const
{
    if (maxDepth < 1)
        return CommandApplyResult::accept;
    return calcPathDepth(path, true, volumeRoot) <= maxDepth ? CommandApplyResult::accept
                                                             : CommandApplyResult::exclude;
}

CommandApplyResult MaxDepth::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                             const QueryContainer& forQuery)
{
    if (maxDepth < 1)
        return CommandApplyResult::accept;
    return checkPath(to.path, forQuery.volumes()->volumeRootOfPath(to.path));
}

bool MaxDepth::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const MaxDepth*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> MaxDepth::copy() const
{
    return std::make_shared<MaxDepth>(maxDepth);
}

std::optional<AvailableHelpFileNames> MaxDepth::helpFileName() const
{
    return AvailableHelpFileNames::maximumFolderDepth;
}

std::shared_ptr<Command> MaxDepthFactory::create(const std::string&, const CommandArgs& args,
                                                 const CommandFlags&) const
{
    if (!args.empty())
        if (const auto* value = std::any_cast<std::int64_t>(&args.front()))
            return std::make_shared<MaxDepth>(*value);
    return std::make_shared<MaxDepth>(0);
}

std::shared_ptr<CommandRowEditorView> MaxDepth::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Maximum folder depth is"),
        BoundCommandRow::number("", 0, 256, 40, maxDepth),
    });
}

} // namespace tarnivo
