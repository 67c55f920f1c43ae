#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/SentenceTemplate.h"
#include "query/VariableParserResult.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

using FactoryList = std::vector<std::shared_ptr<const CommandFactory>>;

// The commands made from the command area, with the tokens they used.
struct CommandRecogniserResult {
    std::vector<std::shared_ptr<Command>> commands;
    SentenceComponents usedParts;
};

// Everything a template match reads; the shared tables by default, others in tests.
struct LanguageTables {
    const std::vector<SentenceTemplate>& templates;
    const FactoryList& factories;
    const VariableParsers& variableParsers;
    const VariableCompletors& variableCompletors;
};

// Template matching and the static tables of the query language.
class LanguageParse {
  public:
    // Commands recognised in the command-area tokens, using the shared templates and registry.
    static CommandRecogniserResult makeCommands(const SentenceComponents& input);
    static CommandRecogniserResult makeCommands(const SentenceComponents& input,
                                                const LanguageTables& tables);

    // The consolidated full matches of all templates.
    static std::vector<TemplateWordStatsResult> matchesFor(const SentenceComponents& input);
    static std::vector<TemplateWordStatsResult> matchesFor(const SentenceComponents& input,
                                                           const LanguageTables& tables);

    // Every suffix of the list: the whole list, without its first token, ... down to the last token alone;
    // each a view into the list.
    static std::vector<SentenceComponentsView> expand(SentenceComponentsView input);

    // Drops matches whose interior overlaps that of a match with more matched characters (n log n).
    static std::vector<TemplateWordStatsResult>
    consolidateOverlappingResults(const std::vector<TemplateWordStatsResult>& input);

    // The template completions of typed tokens (all tokens of the parsed query), best ones only, in
    // template order, each with a prediction.
    static std::vector<TemplateWordStatsResult> completionsFor(SentenceComponentsView input);
    static std::vector<TemplateWordStatsResult> completionsFor(SentenceComponentsView input,
                                                               const LanguageTables& tables);
    // Drops the completions more than one word behind the best, and those that match as many words as
    // another with fewer characters; the order is kept.
    static std::vector<TemplateWordStatsResult>
    bestCompletions(const std::vector<TemplateWordStatsResult>& input);
    // The first candidate that is not the target and whose lower-cased form begins with it.
    static std::optional<std::string> possibleCompletion(const std::vector<std::string>& candidates,
                                                         const std::optional<std::string>& target);

    // The ordered factory registry (27 entries). Entries whose command has not been built yet hold its names
    // and make no command.
    static std::shared_ptr<const FactoryList> factories();
    // The first factory that implements the name, or null.
    static std::shared_ptr<const CommandFactory> findFactory(std::string_view forCommandName);
    static std::shared_ptr<const CommandFactory> findFactory(std::string_view forCommandName,
                                                             const FactoryList& factories);
    // For factories of libraries that build on this one: replaces the entry with the same command names
    // (call during start-up, before queries are parsed). False when no entry has exactly those names.
    static bool registerFactory(std::shared_ptr<const CommandFactory> factory);

    // The variable parser (17 entries) and completor (6 entries) tables.
    static std::shared_ptr<const VariableParsers> variableParsers();
    static std::shared_ptr<const VariableCompletors> variableCompletors();
    // For parsers and completors of libraries that build on this one: replaces an existing entry.
    static bool registerVariableParser(const std::string& name, VariableParser parser);
    static bool registerVariableCompletor(const std::string& name, VariableCompletor completor);
};

// The shared templates and tables as they are now, held for one use.
class SharedLanguageTables {
  public:
    SharedLanguageTables();
    LanguageTables tables() const;

  private:
    std::shared_ptr<const FactoryList> factories_;
    std::shared_ptr<const VariableParsers> parsers_;
    std::shared_ptr<const VariableCompletors> completors_;
};

} // namespace tarnivo
