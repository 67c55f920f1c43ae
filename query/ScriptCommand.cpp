#include "query/ScriptCommand.h"

#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "query/ScriptCatalog.h"
#include "query/TemplateVariables.h"

#include <algorithm>

namespace tarnivo {

namespace {

// The scripts a query can name, in listing order: of scripts with equal command names only the first,
// and none named "mail", the mail command's word.
std::vector<std::filesystem::path> nameableScripts()
{
    const auto catalog = ScriptCatalog::installed();
    if (!catalog)
        return {};
    std::vector<std::filesystem::path> scripts;
    std::vector<std::string> names{"mail"};
    for (auto& script : catalog->scripts()) {
        std::string name = ScriptCatalog::commandName(script);
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(std::move(name));
        scripts.push_back(std::move(script));
    }
    return scripts;
}

// The argument words as query text; they came from the command area but carry no colon of their own.
std::string argumentText(SentenceComponents words)
{
    for (auto& word : words)
        word.isAfterAColon = false;
    return toString(words);
}

} // namespace

ScriptCommand::ScriptCommand(ScriptTarget type, SentenceComponents varArg)
    : CommandBase({.stopsWordBasedSearches = true}), type(std::move(type)), varArg(std::move(varArg))
{
}

std::vector<std::string> ScriptCommand::arguments() const
{
    std::vector<std::string> texts;
    for (const auto& word : varArg)
        texts.push_back(word.textOriginalCase);
    return texts;
}

void ScriptCommand::run(std::vector<std::string> targetFiles) const
{
    MainQueue::post([script = type.script, files = std::move(targetFiles), arguments = arguments()] {
        if (const auto catalog = ScriptCatalog::installed())
            catalog->run(script, files, arguments);
    });
}

std::string ScriptCommand::commandToString() const
{
    return ScriptCatalog::commandName(type.script) + " " + argumentText(varArg);
}

std::shared_ptr<CommandRowEditorView> ScriptCommand::commandRowEditorView()
{
    // By name, as the pop-up lists them: choosing one writes a name that reads back as that script.
    std::vector<std::pair<std::string, std::filesystem::path>> byName;
    for (auto& script : nameableScripts())
        byName.emplace_back(collationKey(ScriptCatalog::commandName(script), CollationOrder::caseInsensitive),
                            std::move(script));
    std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::filesystem::path> sorted;
    std::vector<std::string> names;
    for (auto& [key, script] : byName) {
        names.push_back(ScriptCatalog::commandName(script));
        sorted.push_back(std::move(script));
    }
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Run"),
        BoundCommandRow::choice(
            "", std::move(names), 0,
            [this, sorted] {
                const auto it = std::find(sorted.begin(), sorted.end(), type.script);
                return it == sorted.end() ? std::int64_t(-1) : std::int64_t(it - sorted.begin());
            },
            [this, sorted](std::int64_t index) { type.script = sorted[static_cast<std::size_t>(index)]; }),
        BoundCommandRow::textField(
            "", "Arguments", 200, 0,
            [this] { return argumentText(varArg); },
            [this](std::string text) { varArg = SentenceWords(text); }),
    });
}

std::shared_ptr<Command> ScriptCommandFactory::create(const std::string&, const CommandArgs& args,
                                                      const CommandFlags&) const
{
    const auto* target = args.empty() ? nullptr : std::any_cast<ScriptTarget>(&args.front());
    if (!target)
        return nullptr;
    const auto* words = args.size() > 1 ? std::any_cast<SentenceComponents>(&args[1]) : nullptr;
    return std::make_shared<ScriptCommand>(*target, words ? *words : SentenceComponents{});
}

std::optional<VariableParserResult> ScriptCommandFactory::scriptNameVariable(SentenceComponentsView inputWords)
{
    if (inputWords.empty())
        return std::nullopt;
    for (const auto& script : nameableScripts())
        if (ScriptCatalog::commandName(script) == inputWords.front().textLowered)
            return VariableParserResult{ScriptTarget{script}, 1};
    return std::nullopt;
}

std::optional<std::string> ScriptCommandFactory::scriptNameCompletor(SentenceComponentsView inputWords)
{
    if (inputWords.empty())
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& script : nameableScripts())
        names.push_back(ScriptCatalog::commandName(script));
    return possibleCompletion(names, inputWords.front().textLowered);
}

} // namespace tarnivo
