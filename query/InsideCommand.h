#pragma once

#include "platform/fs/PathProfile.h"
#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/CommandRoles.h"

#include <optional>
#include <string>

namespace tarnivo {

// Keeps the items at or below a folder. A path ("/...", or "~" for the home folder) also becomes the
// query's location when it names a folder; a plain word keeps the items whose containing folders' path
// holds it anywhere. Comparisons ignore letter case.
class InsideCommand final : public CommandBase, public ScopedCommand {
  public:
    // Derives the fixed fields from `insidePath` once; `profile` gives the root-based path correction.
    explicit InsideCommand(std::string insidePath, const PathProfile& profile = defaultProfile());

    // The folder as written; bound to the editor row. Changing it does not change the fields below: a
    // search works on copy(), which derives them afresh.
    std::string insidePath;

    bool isAbsolutePath() const { return absolute; }
    // The folder's path with symbolic links resolved, for a path; none for a word.
    std::optional<std::string> absoluteScopePath() const override { return scopePath; }
    const std::string& normalisedAbsoluteBase() const { return base; }

    // "inside <folder>"; a folder that would not read back as one word is written as a quoted phrase.
    std::string commandToString() const override;
    std::string commandExample() const override { return "inside **folder**"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

    static const PathProfile& defaultProfile();

  private:
    const PathProfile& profile;
    bool absolute = false;
    std::optional<std::string> scopePath;
    std::string base;
};

class InsideCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"inside"}; }
    // Needs the folder token as first value; its text as typed.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
