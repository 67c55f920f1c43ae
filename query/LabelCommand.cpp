#include "query/LabelCommand.h"

#include "platform/tags/FileTags.h"
#include "protocol/SearchResult.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"

namespace tarnivo {

std::string LabelCommand::commandToString() const
{
    return (notTag ? "not tag " : "tag ") + queryTextWord(labelName);
}

std::string LabelCommand::commandExample() const
{
    return "tag **" + labelName + "**";
}

CommandApplyResult LabelCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    std::string joined;
    if (auto names = tagNames(to.path))
        for (const auto& name : names.value())
            joined += (joined.empty() ? "" : " ") + name;
    const bool found = lowercased(joined).find(labelName) != std::string::npos;
    return found != notTag ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

bool LabelCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const LabelCommand*>(&otherCmd);
    return other && other->labelName == labelName && other->notTag == notTag;
}

std::shared_ptr<Command> LabelCommand::copy() const
{
    return std::make_shared<LabelCommand>(labelName, notTag);
}

std::optional<AvailableHelpFileNames> LabelCommand::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(8); // "File Tags.rtf"
}

std::shared_ptr<Command> LabelCommandFactory::create(const std::string& commandName, const CommandArgs& args,
                                                     const CommandFlags&) const
{
    const auto* token = firstSentenceComponent(args);
    if (!token)
        return nullptr;
    return std::make_shared<LabelCommand>(token->textLowered, commandName == "labelExcluding");
}

std::optional<std::string> LabelCommandFactory::autoCompletor(SentenceComponentsView inputWords)
{
    return autoCompletor(inputWords, LabelTagManager::shared());
}

std::optional<std::string> LabelCommandFactory::autoCompletor(SentenceComponentsView inputWords,
                                                              const LabelTagManager& tags)
{
    if (inputWords.empty())
        return std::nullopt;
    std::vector<std::string> candidates;
    for (const auto& tag : tags.tagsForDisplay())
        candidates.push_back(lowercased(tag));
    return possibleCompletion(candidates, inputWords.front().textLowered);
}

} // namespace tarnivo
