#pragma once

#include "core/DefaultsStore.h"
#include "query/Command.h"
#include "query/CommandFactory.h"

#include <optional>
#include <string>

namespace tarnivo {

// Drops the items whose containing folders' path holds a piece of text (letter case ignored); the item's
// own name is never tested, so a matching folder stays while its contents go. A text starting with "/"
// names a folder and matches up to a whole path component; "-name" stands for the favourite folder of
// that name.
class ExcludeFolderCommand final : public CommandBase {
  public:
    // Resolves "-name" through the favourites stored in `store`.
    explicit ExcludeFolderCommand(const std::string& text, const DefaultsStore& store = DefaultsStore::standard());

    // The text excluded, or the folder a favourite's name stood for; bound to the editor row.
    std::string insidePath;

    // "excluding folder" and the text as a quoted phrase.
    std::string commandToString() const override;
    std::string commandExample() const override { return "excluding folder \"**folder**\""; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  private:
    const DefaultsStore& store;
};

class ExcludeFolderFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"excludingFolder"}; }
    // Needs the text token as first value; its text as typed.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo
