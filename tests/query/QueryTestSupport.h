#pragma once

#include "core/DefaultsStore.h"
#include "protocol/SearchDataSource.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/CaseSensitive.h"
#include "query/CommandRoles.h"
#include "query/ExactNameCommand.h"
#include "query/LanguageParse.h"
#include "query/MaxDepth.h"
#include "query/QueryContainer.h"
#include "query/QuerySearchArguments.h"
#include "query/SearchQuery.h"
#include "query/WholeWords.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::testing {

// A flag one thread raises and others wait for; waits give up after ten seconds so that a fault fails a
// test instead of hanging it.
class Signal {
  public:
    void raise()
    {
        std::lock_guard guard(mutex);
        raised = true;
        changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, test::safetyLimit, [&] { return raised; });
    }
    bool isRaised()
    {
        std::lock_guard guard(mutex);
        return raised;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
};

// An engine that plays a script: batches to report, places it covers, and optionally waits to be stopped.
class ScriptedEngine : public SearchDataSource {
  public:
    explicit ScriptedEngine(SearchResultSupplier supplier,
                            std::vector<std::vector<SearchResult>> batches = {})
        : supplier(supplier), batches(std::move(batches))
    {
    }

    std::string debugDescription() const override { return "ScriptedEngine"; }
    SearchResultSupplier type() const override { return supplier; }
    std::vector<std::string> dataSourceLocations(const SearchQuery&) const override { return places; }
    void search(const SearchQuery&, SearchDataSourceDelegate& handler) override
    {
        ++runs;
        started.raise();
        if (before)
            before(handler);
        for (auto& batch : batches) {
            if (handler.shouldStop())
                break;
            handler.supplySearchResults(batch, *this);
            handler.waitWhileBacklogged();
        }
        if (runUntilStopped)
            stopped.wait();
        finished.raise();
    }
    void searchShouldStop() override
    {
        ++stopCalls;
        stopped.raise();
    }

    SearchResultSupplier supplier;
    std::vector<std::vector<SearchResult>> batches;
    std::vector<std::string> places;
    std::function<void(SearchDataSourceDelegate&)> before;
    bool runUntilStopped = false;
    std::atomic<int> runs{0};
    std::atomic<int> stopCalls{0};
    Signal started, stopped, finished;
};

// What a ScriptedCommand answers; a copy takes all of it.
struct CommandScript {
    std::string name;
    std::optional<std::string> text; // commandToString(); the name unless set
    CommandArgs args;                // what its factory was given
    CommandFlags flags;
    std::function<CommandApplyResult(SearchResult&)> verdict = [](SearchResult&) {
        return CommandApplyResult::accept;
    };
    bool onlyAFilter = false;
    bool booleanCombination = false;
    bool stopsWordBasedSearches = false;
    bool readsFiles = false;
    std::vector<std::shared_ptr<SearchDataSource>> sources;
    std::vector<std::string> extraSearchStrings;
    std::function<void(QuerySearchArguments&)> searchArguments;
    std::optional<std::string> scope;
};

// The one test command: its text, verdict, answers, engines and search arguments are the test's. Copies
// share the verdict and the engines and have identities of their own.
class ScriptedCommand : public CommandBase, public ScopedCommand, public CommandScript {
  public:
    ScriptedCommand() = default;
    explicit ScriptedCommand(std::string commandName) { name = std::move(commandName); }

    std::string commandToString() const override { return text.value_or(name); }
    std::string commandExample() const override { return name; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                       const QueryContainer&) override
    {
        return verdict(to);
    }
    CommandTraits traits() const override
    {
        return {.stopsWordBasedSearches = stopsWordBasedSearches,
                .isOnlyAFilter = onlyAFilter,
                .supportsBooleanCombination = booleanCombination,
                .bringsEngines = !sources.empty(),
                .readsFiles = readsFiles};
    }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override { return sources; }
    std::vector<std::string> commandImpExtraSearchStrings() const override { return extraSearchStrings; }
    void commandImpQuerySearchArguments(QuerySearchArguments& to) const override
    {
        if (searchArguments)
            searchArguments(to);
    }
    std::optional<std::string> absoluteScopePath() const override { return scope; }
    bool isReplaceableWith(const Command&) const override { return false; }
    std::shared_ptr<Command> copy() const override
    {
        auto c = std::make_shared<ScriptedCommand>();
        static_cast<CommandScript&>(*c) = *this;
        return c;
    }
    std::optional<AvailableHelpFileNames> helpFileName() const override { return std::nullopt; }
    std::string debugDescription() const override { return name; }
};

// The test command in a role: the query orders it by its role; the manager judges content commands on
// several threads.
class ScriptedRoleCommand final : public ScriptedCommand, public CommandWithRole {
  public:
    ScriptedRoleCommand(std::string name, CommandRole role) : ScriptedCommand(std::move(name)), role(role) {}

    CommandRole role;

    CommandRole commandRole() const override { return role; }
    std::shared_ptr<Command> copy() const override
    {
        auto c = std::make_shared<ScriptedRoleCommand>(name, role);
        static_cast<CommandScript&>(*c) = *this;
        return c;
    }
};

// Makes a ScriptedCommand of every command name it is given, with the template's values and flags; `shape`
// finishes each one.
class ScriptedFactory final : public CommandFactory {
  public:
    explicit ScriptedFactory(std::vector<std::string> names, std::function<void(ScriptedCommand&)> shape = {})
        : names(std::move(names)), shape(std::move(shape))
    {
    }
    std::vector<std::string> commandNames() const override { return names; }
    std::shared_ptr<Command> create(const std::string& name, const CommandArgs& args,
                                    const CommandFlags& flags) const override
    {
        auto command = std::make_shared<ScriptedCommand>(name);
        command->args = args;
        command->flags = flags;
        if (shape)
            shape(*command);
        return command;
    }

  private:
    std::vector<std::string> names;
    std::function<void(ScriptedCommand&)> shape;
};

// Recognises a few phrases of the command area without the template resource: "is X", "tag X",
// "case sensitive", "exact", "whole words", "max depth N",
// and the phrases registered in `extra` (phrase -> maker).
class TestRecogniser {
  public:
    using Maker = std::function<std::shared_ptr<Command>()>;
    std::vector<std::pair<std::vector<std::string>, Maker>> extra;

    CommandRecogniserResult operator()(const SentenceComponents& input) const
    {
        CommandRecogniserResult result;
        std::size_t i = 0;
        const auto take = [&](std::size_t n, std::shared_ptr<Command> cmd) {
            SentenceComponents parts(input.begin() + i, input.begin() + i + n);
            cmd->setCommandConsumedParts(parts);
            result.commands.push_back(cmd);
            result.usedParts.insert(result.usedParts.end(), parts.begin(), parts.end());
            i += n;
        };
        const auto word = [&](std::size_t k) {
            return i + k < input.size() ? input[i + k].textLowered : std::string();
        };
        while (i < input.size()) {
            bool matched = false;
            for (const auto& [phrase, maker] : extra) {
                bool all = true;
                for (std::size_t k = 0; k < phrase.size(); ++k)
                    all = all && word(k) == phrase[k];
                if (all) {
                    take(phrase.size(), maker());
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            if ((word(0) == "is" || word(0) == "tag") && i + 1 < input.size()) {
                auto operand = std::make_shared<ScriptedCommand>(word(0) + " " + word(1));
                operand->booleanCombination = true;
                take(2, operand);
            } else if (word(0) == "case" && word(1) == "sensitive") {
                take(2, std::make_shared<CaseSensitive>());
            } else if (word(0) == "whole" && word(1) == "words") {
                take(2, std::make_shared<WholeWords>());
            } else if (word(0) == "exact") {
                take(1, std::make_shared<ExactNameCommand>());
            } else if (word(0) == "max" && word(1) == "depth" && !word(2).empty()) {
                take(3, std::make_shared<MaxDepth>(std::stoll(word(2))));
            } else {
                ++i;
            }
        }
        return result;
    }
};

// Commands by the lower-cased token that stands for them.
using TokenCommands = std::map<std::string, std::shared_ptr<const Command>>;

// A parse context in which each token named in `commands` becomes a copy of its command, which consumes
// it; every other token is left to the query. Preferences from `defaults` (null: the standard ones).
inline QueryParseContext tokenCommandsContext(TokenCommands commands, const DefaultsStore* defaults = nullptr)
{
    QueryParseContext context;
    context.defaults = defaults;
    context.makeCommands = [commands = std::move(commands)](const SentenceComponents& parts) {
        CommandRecogniserResult result;
        for (const auto& part : parts) {
            const auto named = commands.find(part.textLowered);
            if (named == commands.end())
                continue;
            auto command = named->second->copy();
            command->setCommandConsumedParts({part});
            result.commands.push_back(std::move(command));
            result.usedParts.push_back(part);
        }
        return result;
    };
    return context;
}

// The commands the real templates and factories make of a query's command area.
inline CommandRecogniserResult recogniseCommands(std::string_view query)
{
    const auto all = SentenceComponent::parseWords(query, std::nullopt, true);
    SentenceComponents commandArea;
    std::copy_if(all.begin(), all.end(), std::back_inserter(commandArea),
                 [](const SentenceComponent& t) { return t.isAfterAColon; });
    return LanguageParse::makeCommands(commandArea);
}

// The command's verdict on an item with that path and directory flag.
inline CommandApplyResult verdict(Command& command, std::string path, bool isDirectory = false)
{
    SearchResult item;
    item.path = std::move(path);
    item.isDirectory = isDirectory;
    return command.commandImpApply(item, nullptr, QueryContainer());
}

// Parses with fresh, empty preferences and the test recogniser.
class QueryFixture {
  public:
    QueryFixture() : defaults(folder.path / "defaults.json") {}

    QueryParseContext context() const
    {
        QueryParseContext c;
        c.defaults = &defaults;
        c.makeCommands = recogniser;
        return c;
    }
    QueryContainer parse(std::string_view text) const { return QueryContainer(text, context()); }
    // The text parsed and bound for one search.
    SearchQuery search(std::string_view text, std::optional<SearchLocation> location = std::nullopt,
                       bool soundex = false) const
    {
        return SearchQuery(text, std::move(location), soundex, context());
    }

    test::TempFolder folder;
    DefaultsStore defaults;
    TestRecogniser recogniser;
};

} // namespace tarnivo::testing
