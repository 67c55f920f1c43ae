#pragma once

#include "core/Uuid.h"
#include "query/CommandApplyResult.h"
#include "query/CommandRowEditorView.h"
#include "query/SentenceComponent.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class SearchResult;
class SearchDataSource;
class SearchDataSourceDelegate;
class QueryContainer;
class QuerySearchArguments;
// The help documents of the query commands; the enumerators come with the help window.
enum class AvailableHelpFileNames : int;

// One query command. Commands are reference objects: the search manager judges items with its own copy().
class Command {
  public:
    virtual ~Command() = default;

    // A new random identifier for every command object, copies included.
    virtual const Uuid& id() const = 0;
    // The query tokens the command was made from; the template matcher sets them after create.
    virtual const SentenceComponents& commandConsumedParts() const = 0;
    virtual void setCommandConsumedParts(SentenceComponents parts) = 0;
    // The command written back as query text.
    virtual std::string commandToString() const = 0;
    virtual std::string commandExample() const = 0;
    // The filter for one found item; may change the item. feedback may be null.
    virtual CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                               const QueryContainer& forQuery) = 0;
    // Called once on every command when a search begins, before any engine runs.
    virtual void commandsStarting() {}
    // Words added to the query's name words.
    virtual std::vector<std::string> commandImpExtraSearchStrings() const { return {}; }
    // Strings added to what the results views highlight.
    virtual std::vector<std::string> commandExtraHighlightStrings() const { return {}; }
    // The command's contribution to the catalog and metadata-index search arguments.
    virtual void commandImpQuerySearchArguments(QuerySearchArguments& /*to*/) const {}
    // True when the command supplies the results itself, so the file-system engines must not run.
    virtual bool commandStopsWordBasedSearches() const { return false; }
    // True when the command only narrows what other engines find.
    virtual bool commandIsOnlyAFilter() const { return false; }
    // True when the command may be an operand of "or", "NOT" and parentheses.
    virtual bool commandSupportsBooleanCombination() const { return false; }
    // Search engines the command brings with it.
    virtual std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const { return {}; }
    // True when the other command is of the same kind, so one takes the place of the other.
    virtual bool isReplaceableWith(const Command& otherCmd) const = 0;
    // A new command with a new id and the same settings; consumed parts need not be carried over.
    virtual std::shared_ptr<Command> copy() const = 0;
    // The editor row of the command; by default one line showing commandToString().
    virtual std::shared_ptr<const CommandRowEditorView> commandRowEditorView() const
    {
        return std::make_shared<DefaultCommandRowEditorView>(commandToString());
    }
    virtual std::optional<AvailableHelpFileNames> helpFileName() const = 0;
    virtual std::string debugDescription() const = 0;
};

// Holds the identity and the consumed parts that every command stores the same way.
class CommandBase : public Command {
  public:
    const Uuid& id() const override { return id_; }
    const SentenceComponents& commandConsumedParts() const override { return consumedParts_; }
    void setCommandConsumedParts(SentenceComponents parts) override { consumedParts_ = std::move(parts); }

  private:
    Uuid id_ = Uuid::random();
    SentenceComponents consumedParts_;
};

} // namespace tarnivo
