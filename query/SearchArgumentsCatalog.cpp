#include "query/SearchArgumentsCatalog.h"

#include "query/Command.h"
#include "query/CommandRoles.h"
#include "query/QueryContainer.h"
#include "query/QueryEditor.h"
#include "query/SentenceComponent.h"

#include <typeinfo>

namespace tarnivo {

bool CriterionKind::Submenu::operator==(const Submenu& other) const { return items == other.items; }

namespace {

SearchCriterion command(std::string title, std::string example)
{
    return {std::move(title), {CriterionKind::CommandExample{std::move(example)}}};
}
SearchCriterion option(std::string title, SearchOption value) { return {std::move(title), {value}}; }
SearchCriterion config(std::string title, ConfigAction value) { return {std::move(title), {value}}; }
SearchCriterion submenu(std::string title, std::vector<SearchCriterion> items)
{
    return {std::move(title), {CriterionKind::Submenu{std::move(items)}}};
}
SearchCriterion divider() { return {"", {CriterionKind::Divider{}}}; }

bool isContentCommand(const Command& command)
{
    const auto* withRole = dynamic_cast<const CommandWithRole*>(&command);
    return withRole && withRole->commandRole() == CommandRole::contentSearch;
}

QueryContainer parsed(const std::string& text)
{
    return QueryContainer(text);
}

} // namespace

namespace SearchArgumentsCatalog {

std::vector<SearchCriterion> criteria(SearchArgumentsContext context, bool isAppStore,
                                      bool imageRecognitionAvailable)
{
    std::vector<SearchCriterion> list{
        option("Show Invisible Items", SearchOption::showInvisibleItems),
        divider(),
        command("Size Larger Than", ": bigger than 100mb"),
        command("Size Smaller Than", ": smaller than 100mb"),
        command("Size Approximately", ": about 1mb"),
        command("Size Is Exactly", ": exact size 1024b"),
        divider(),
        command("Date Modified", ": modified today"),
        command("Date Created", ": created before 2024"),
        divider(),
        command("File Extension", ": .jpg"),
        command("Excluding File Extension", ": not .jpg"),
        submenu("File or Folder", {command("is file", ": is file"), command("is folder", ": is folder")}),
        command("Locked", ": locked"),
        {"Label or Tag", {CriterionKind::Tags{}}},
        submenu("Kind", {command("is app", ": is app"), command("is audio", ": is audio"),
                         command("is image", ": is image"), command("is pdf", ": is pdf"),
                         command("is text", ": is text"), command("is video", ": is video"),
                         command("Using Uniform Type Identifier (UTI)", ": is public.data")}),
        divider(),
        command("Exact Name", ": exact"),
        command("Whole Words", ": whole words"),
        divider(),
        submenu("Name or Path Length",
                {command("Max Name Length", ": max name length 20"),
                 command("Min Name Length", ": min name length 5"), divider(),
                 command("Max Path Length", ": max path length 100"),
                 command("Min Path Length", ": min path length 10")}),
        command("Maximum Folder Depth", ": max depth 4"),
        divider(),
        command("Inside Folder", ": inside Documents"),
        command("Excluding Folder", ": excluding folder Backups"),
        command("Case Sensitive", ": case sensitive"),
        divider(),
    };
    if (context == SearchArgumentsContext::queryEditor)
        list.push_back(command("Text Content", ": content \"text\""));
    else
        list.push_back(config("Text Content...", ConfigAction::textContent));
    if (!isAppStore)
        list.push_back(command("Mail Search", ": mailsearch \"text\""));
    list.push_back(option("Match Similar Sounding Words (Slow)", SearchOption::soundex));
    list.push_back(divider());
    if (imageRecognitionAvailable) {
        list.push_back(submenu("Image Recognition",
                               {command("Image is", ": image is dog"), command("Image includes", ": image includes cat"),
                                divider(), config("Show Categories...", ConfigAction::imageRecognition)}));
        list.push_back(divider());
    }
    list.push_back(command("File Index Author", ": author \"joni mitchell\""));
    list.push_back(command("File Index Metadata", ": metadata \"comedy\""));
    list.push_back(divider());
    list.push_back(config("Show Command Reference", ConfigAction::commandReference));
    return list;
}

std::shared_ptr<Command> commandForExample(const std::string& example)
{
    const auto commands = parsed(example).commandsFoundInQuery();
    return commands.empty() ? nullptr : commands.front();
}

bool isCommandActive(const std::string& example, const std::string& query)
{
    const auto exampleCommand = commandForExample(example);
    if (!exampleCommand)
        return false;
    const auto container = parsed(query);
    for (const auto& queryCommand : container.commandsFoundInQuery()) {
        if (typeid(*queryCommand) != typeid(*exampleCommand))
            continue;
        if (isContentCommand(*exampleCommand) || exampleCommand->isReplaceableWith(*queryCommand))
            return true;
    }
    return false;
}

std::optional<ToggledQuery> toggledQuery(const std::string& currentQuery, const std::string& example)
{
    const auto exampleCommand = commandForExample(example);
    if (!exampleCommand)
        return std::nullopt;
    QueryEditor editor(parsed(currentQuery));
    if (isCommandActive(example, currentQuery)) {
        editor.remove(*exampleCommand);
        return ToggledQuery{editor.string(), ""};
    }
    editor.insert(exampleCommand, true);
    return ToggledQuery{editor.string(), exampleCommand->commandExample()};
}

} // namespace SearchArgumentsCatalog

} // namespace tarnivo
