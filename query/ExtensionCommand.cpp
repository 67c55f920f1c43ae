/*
 * Filters items by file-name extension, in a keeping and a dropping form told apart by not_. The
 * wanted extension is held in lower case without its leading dot, and the comparison and the text
 * forms rely on that. The factory picks the form from the command name; the editor row can change
 * the extension later and has to normalise it again.
 */
#include "query/ExtensionCommand.h"

#include "platform/fs/PathText.h"
#include "query/TextSupport.h"
#include "protocol/SearchResult.h"

namespace tarnivo {

ExtensionCommand::ExtensionCommand(std::string extension, bool not_)
    : CommandBase({.supportsBooleanCombination = true}), wantedFileNameExtension(lowercased(extension)),
      not_(not_)
{
    if (!wantedFileNameExtension.empty() && wantedFileNameExtension.front() == '.')
        wantedFileNameExtension.erase(0, 1);
}

std::string ExtensionCommand::commandToString() const
{
    return (not_ ? "not ." : ".") + wantedFileNameExtension;
}

std::string ExtensionCommand::commandExample() const
{
    return (not_ ? "not .**" : ".**") + wantedFileNameExtension + "**";
}

CommandApplyResult ExtensionCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                     const QueryContainer&)
{
    const bool same = lowercased(pathExtension(to.path)) == wantedFileNameExtension;
    // With not_ the test is inverted: a.JPG against "jpg" makes same true, which is accepted when
    // not_ is false and excluded when it is true.
    return same != not_ ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

std::vector<std::string> ExtensionCommand::commandImpExtraSearchStrings() const
{
    // The excluding form offers no search string, since the items it keeps are those without this
    // extension.
    if (not_)
        return {};
    return {wantedFileNameExtension};
}

std::vector<std::string> ExtensionCommand::commandExtraHighlightStrings() const
{
    return {"." + wantedFileNameExtension};
}

// The extension itself is not compared: .jpg can be replaced with .png, but not with the form that
// excludes .png.
bool ExtensionCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const ExtensionCommand*>(&otherCmd);
    return other && other->not_ == not_;
}

std::shared_ptr<Command> ExtensionCommand::copy() const
{
    return std::make_shared<ExtensionCommand>(wantedFileNameExtension, not_);
}

std::optional<AvailableHelpFileNames> ExtensionCommand::helpFileName() const
{
    return AvailableHelpFileNames::fileExtensions;
}

std::shared_ptr<Command> ExtensionCommandFactory::create(const std::string& commandName, const CommandArgs& args,
                                                         const CommandFlags&) const
{
    if (args.empty())
        return nullptr;
    // The pointer form of any_cast gives null for another type, where the value form would throw.
    // The argument must hold a std::string exactly; a string literal stored as a char pointer is
    // refused.
    const auto* extension = std::any_cast<std::string>(&args.front());
    if (!extension)
        return nullptr;
    return std::make_shared<ExtensionCommand>(*extension, commandName != "extension");
}

// Only the first word is looked at, and a lone "." gives an empty text rather than none.
std::optional<VariableParserResult> ExtensionCommandFactory::extensionVariable(SentenceComponentsView words)
{
    if (words.empty() || words.front().textLowered.empty() || words.front().textLowered.front() != '.')
        return std::nullopt;
    return VariableParserResult{words.front().textLowered.substr(1), 1};
}

// The setter writes the field directly, so it repeats the constructor's normalisation; a stored
// "JPG" would equal no lower-cased extension. The callbacks hold this command by raw pointer and
// must not outlive it.
std::shared_ptr<CommandRowEditorView> ExtensionCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Extension"),
        BoundCommandRow::textField("", "", 200, 0, [this] { return wantedFileNameExtension; },
                                   [this](std::string text) {
                                       // Typing ".JPG" leaves "jpg".
                                       if (text.starts_with('.'))
                                           text.erase(0, 1);
                                       wantedFileNameExtension = lowercased(text);
                                   }),
        BoundCommandRow::includeOrExclude(not_),
    });
}

} // namespace tarnivo
