#pragma once

#include "core/Uuid.h"
#include "query/AvailableHelpFileNames.h"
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

// What a command is, fixed when it is made.
struct CommandTraits {
    // It supplies the results itself, so the file-system engines must not run.
    bool stopsWordBasedSearches = false;
    // It only narrows what other engines find.
    bool isOnlyAFilter = false;
    // It may be an operand of "or", "NOT" and parentheses.
    bool supportsBooleanCombination = false;
    // It brings search engines of its own (suppliedDataSources()), made only when a search asks.
    bool bringsEngines = false;
    // Its verdict reads each item's file (contents, a mail message, a picture): the search judges a batch
    // on several threads, each with copies of its own.
    bool readsFiles = false;
};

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
    virtual CommandTraits traits() const = 0;
    bool commandStopsWordBasedSearches() const { return traits().stopsWordBasedSearches; }
    bool commandIsOnlyAFilter() const { return traits().isOnlyAFilter; }
    bool commandSupportsBooleanCombination() const { return traits().supportsBooleanCombination; }
    // The engines the command brings (none unless its traits say so), made by the first call: only the
    // search that runs this object's engines asks, so copies made for judging make none. Any thread.
    virtual std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const { return {}; }
    // True when the other command is of the same kind, so one takes the place of the other.
    virtual bool isReplaceableWith(const Command& otherCmd) const = 0;
    // A new command with a new id and the same settings; consumed parts need not be carried over.
    virtual std::shared_ptr<Command> copy() const = 0;
    // The editor row of the command, bound to this object; by default one line showing commandToString().
    virtual std::shared_ptr<CommandRowEditorView> commandRowEditorView()
    {
        return std::make_shared<DefaultCommandRowEditorView>(commandToString());
    }
    virtual std::optional<AvailableHelpFileNames> helpFileName() const = 0;
    virtual std::string debugDescription() const = 0;
};

// Holds the identity, the traits and the consumed parts that every command stores the same way.
class CommandBase : public Command {
  public:
    explicit CommandBase(CommandTraits traits = {}) : traits_(traits) {}

    CommandTraits traits() const override { return traits_; }
    const Uuid& id() const override { return id_; }
    const SentenceComponents& commandConsumedParts() const override { return consumedParts_; }
    void setCommandConsumedParts(SentenceComponents parts) override { consumedParts_ = std::move(parts); }

  private:
    CommandTraits traits_;
    Uuid id_ = Uuid::random();
    SentenceComponents consumedParts_;
};

} // namespace tarnivo
