#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/UserRegex.h"

#include <optional>
#include <string>

namespace tarnivo {

// Keeps (or, with `not`, drops) the items whose name (never the folders above it) holds a match of the
// pattern, ignoring letter case, with Unicode word boundaries. A pattern that does not compile judges
// nothing (skip); the reason is logged.
class RegexCommand final : public CommandBase {
  public:
    RegexCommand(std::string regex, bool not_);

    const std::string& regex() const { return pattern; }
    // Recompiles; the editor row sets the pattern through this.
    void setRegex(std::string regex);
    // Bound to the editor row.
    bool not_ = false;

    // "regex <pattern>", with " not" appended for the inverted form; a pattern that would not read back
    // as one word is written as a quoted phrase.
    std::string commandToString() const override;
    std::string commandExample() const override;
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  private:
    void compile();

    std::string pattern;
    std::optional<UserRegex> matcher;
};

class RegexCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"regex", "regexNot"}; }
    // Needs the pattern token as first value (its text as typed); "regexNot" or the flag not=1 inverts.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
