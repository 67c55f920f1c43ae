#include "query/RegexCommand.h"

#include "core/LogFunc.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchResult.h"
#include "query/SentenceComponent.h"
#include "query/TextSupport.h"

namespace tarnivo {

RegexCommand::RegexCommand(std::string regex, bool not_)
    : CommandBase({.supportsBooleanCombination = true}), not_(not_), pattern(std::move(regex))
{
    compile();
}

void RegexCommand::setRegex(std::string regex)
{
    pattern = std::move(regex);
    compile();
}

void RegexCommand::compile()
{
    std::string error;
    matcher = UserRegex::compile(pattern, true, true, &error);
    if (!matcher)
        LogFunc(error);
}

std::string RegexCommand::commandToString() const
{
    return "regex " + queryTextWord(pattern) + (not_ ? " not" : "");
}

std::string RegexCommand::commandExample() const
{
    return "regex **" + pattern + (not_ ? "** not" : "**");
}

CommandApplyResult RegexCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    if (!matcher)
        return CommandApplyResult::skip;
    const bool found = matcher->matches(lowercased(lastPathComponent(to.path)));
    return found != not_ ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

bool RegexCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const RegexCommand*>(&otherCmd);
    return other && other->pattern == pattern && other->not_ == not_;
}

std::shared_ptr<Command> RegexCommand::copy() const
{
    return std::make_shared<RegexCommand>(pattern, not_);
}

std::optional<AvailableHelpFileNames> RegexCommand::helpFileName() const
{
    return AvailableHelpFileNames::regex;
}

std::shared_ptr<Command> RegexCommandFactory::create(const std::string& commandName, const CommandArgs& args,
                                                     const CommandFlags& flags) const
{
    const auto* token = firstSentenceComponent(args);
    if (!token)
        return nullptr;
    const auto notFlag = flags.find("not");
    const bool inverted = commandName == "regexNot" || (notFlag != flags.end() && notFlag->second == "1");
    return std::make_shared<RegexCommand>(token->textOriginalCase, inverted);
}

std::shared_ptr<CommandRowEditorView> RegexCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Regex matches"),
        BoundCommandRow::textField(
            "", "pattern", 0, 200, [this] { return pattern; }, [this](std::string text) { setRegex(std::move(text)); }),
        BoundCommandRow::includeOrExclude(not_),
    });
}

} // namespace tarnivo
