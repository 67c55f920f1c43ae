#include "query/LabelCommand.h"

#include "platform/tags/FileLabels.h"
#include "platform/tags/FileTags.h"
#include "protocol/SearchResult.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"

#include <algorithm>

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
    return AvailableHelpFileNames::fileTags;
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

namespace {

// The standard labels (without the entry for no label), then the known tags that are not one of them,
// sorted by name ignoring case. Choosing one writes its name in lower case.
std::vector<RowControl::InsertEntry> insertMenuTags()
{
    std::vector<RowControl::InsertEntry> entries;
    const auto& names = fileLabelNames();
    const auto count = std::min(names.size(), fileLabelColors().size());
    std::vector<std::string> labels;
    for (std::size_t i = 1; i < count; ++i)
        labels.push_back(lowercased(names[i]));
    for (std::size_t i = 1; i < count; ++i)
        entries.push_back({names[i], lowercased(names[i])});
    for (const auto& tag : LabelTagManager::shared().tagsForDisplay())
        if (std::find(labels.begin(), labels.end(), lowercased(tag)) == labels.end())
            entries.push_back({tag, lowercased(tag)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return lowercased(a.title) < lowercased(b.title); });
    return entries;
}

} // namespace

std::shared_ptr<CommandRowEditorView> LabelCommand::commandRowEditorView()
{
    auto name = BoundCommandRow::textField(
        "", "", 200, 0, [this] { return labelName; }, [this](std::string text) { labelName = std::move(text); });
    name.control.insertMenu = insertMenuTags();
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Label is"),
        std::move(name),
        BoundCommandRow::includeOrExclude(notTag),
    });
}

} // namespace tarnivo
