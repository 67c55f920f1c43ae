#include "query/LanguageParse.h"

#include "core/Locked.h"

#include "query/FactoryRegistry.h"
#include "query/LanguageParseCache.h"
#include "query/TemplateVariables.h"

#include <algorithm>
#include <set>

namespace tarnivo {

namespace {

// Read-mostly tables: readers take the current immutable snapshot; a registration publishes a new one.
template <typename T> class Snapshot {
  public:
    explicit Snapshot(T initial) : current_(std::make_shared<const T>(std::move(initial))) {}

    std::shared_ptr<const T> get() const
    {
        std::lock_guard lock(mutex_);
        return current_;
    }

    template <typename F> bool update(F&& change)
    {
        std::lock_guard lock(mutex_);
        T copy = *current_;
        if (!change(copy))
            return false;
        current_ = std::make_shared<const T>(std::move(copy));
        return true;
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> current_;
};

Snapshot<FactoryList>& factoryTable()
{
    static Snapshot<FactoryList> table(builtInFactories());
    return table;
}

Snapshot<VariableParsers>& parserTable()
{
    static Snapshot<VariableParsers> table(builtInVariableParsers());
    return table;
}

Snapshot<VariableCompletors>& completorTable()
{
    static Snapshot<VariableCompletors> table(builtInVariableCompletors());
    return table;
}

// Replaces the function of a built-in variable; unknown names and empty functions are refused.
template <typename Table, typename Function>
bool replaceRegistered(Snapshot<Table>& table, const std::string& name, Function function)
{
    if (!function)
        return false;
    return table.update([&](Table& entries) {
        const auto it = entries.find(name);
        if (it == entries.end())
            return false;
        it->second = std::move(function);
        return true;
    });
}

bool interiorsOverlap(const ClosedRange& a, const ClosedRange& b)
{
    // A match spanning fewer than two characters has an empty interior, which overlaps nothing.
    const int aLow = a.lowerBound + 1, aHigh = a.upperBound - 1;
    const int bLow = b.lowerBound + 1, bHigh = b.upperBound - 1;
    if (aLow > aHigh || bLow > bHigh)
        return false;
    return aLow <= bHigh && bLow <= aHigh;
}

} // namespace

std::shared_ptr<const FactoryList> LanguageParse::factories()
{
    return factoryTable().get();
}

std::shared_ptr<const VariableParsers> LanguageParse::variableParsers()
{
    return parserTable().get();
}

std::shared_ptr<const VariableCompletors> LanguageParse::variableCompletors()
{
    return completorTable().get();
}

bool LanguageParse::registerFactory(std::shared_ptr<const CommandFactory> factory)
{
    if (!factory)
        return false;
    const auto names = factory->commandNames();
    const std::set<std::string> wanted(names.begin(), names.end());
    return factoryTable().update([&](FactoryList& list) {
        for (auto& entry : list) {
            const auto entryNames = entry->commandNames();
            if (std::set<std::string>(entryNames.begin(), entryNames.end()) == wanted) {
                entry = factory;
                return true;
            }
        }
        return false;
    });
}

bool LanguageParse::registerVariableParser(const std::string& name, VariableParser parser)
{
    return replaceRegistered(parserTable(), name, std::move(parser));
}

bool LanguageParse::registerVariableCompletor(const std::string& name, VariableCompletor completor)
{
    return replaceRegistered(completorTable(), name, std::move(completor));
}

std::shared_ptr<const CommandFactory> LanguageParse::findFactory(std::string_view forCommandName)
{
    return findFactory(forCommandName, *factories());
}

std::shared_ptr<const CommandFactory> LanguageParse::findFactory(std::string_view forCommandName,
                                                                 const FactoryList& list)
{
    for (const auto& factory : list)
        if (factory->implementsCommand(forCommandName))
            return factory;
    return nullptr;
}

std::vector<SentenceComponents> LanguageParse::expand(const SentenceComponents& input)
{
    std::vector<SentenceComponents> suffixes;
    for (std::size_t i = 0; i < input.size(); ++i)
        suffixes.emplace_back(input.begin() + i, input.end());
    return suffixes;
}

std::vector<TemplateWordStatsResult>
LanguageParse::consolidateOverlappingResults(const std::vector<TemplateWordStatsResult>& input)
{
    std::vector<bool> kept(input.size(), true);
    for (const auto& x : input) {
        for (std::size_t j = 0; j < input.size(); ++j) {
            const auto& y = input[j];
            if (kept[j] && interiorsOverlap(x.position, y.position) &&
                y.numberOfCharactersMatched < x.numberOfCharactersMatched)
                kept[j] = false;
        }
    }
    std::vector<TemplateWordStatsResult> result;
    for (std::size_t j = 0; j < input.size(); ++j)
        if (kept[j])
            result.push_back(input[j]);
    return result;
}

std::vector<TemplateWordStatsResult> LanguageParse::matchesFor(const SentenceComponents& input)
{
    const auto list = factories();
    const auto parsers = variableParsers();
    const auto completors = variableCompletors();
    return matchesFor(input, {LanguageParseCache::shared().allTemplates(), *list, *parsers, *completors});
}

std::vector<TemplateWordStatsResult> LanguageParse::matchesFor(const SentenceComponents& input,
                                                               const LanguageTables& tables)
{
    const auto suffixes = expand(input);
    std::vector<TemplateWordStatsResult> all;
    for (const auto& sentenceTemplate : tables.templates) {
        std::vector<TemplateWordStatsResult> full;
        int startPosition = 0;
        for (const auto& suffix : suffixes) {
            auto match = sentenceTemplate.processInput(startPosition, true, suffix, tables.variableParsers,
                                                       tables.variableCompletors);
            if (match && match->numberOfKeywordsMatched == sentenceTemplate.numberOfKeywords)
                full.push_back(std::move(*match));
            startPosition += suffix.front().position.length() + 1;
        }
        for (auto& match : consolidateOverlappingResults(full))
            all.push_back(std::move(match));
    }
    return consolidateOverlappingResults(all);
}

CommandRecogniserResult LanguageParse::makeCommands(const SentenceComponents& input)
{
    const auto list = factories();
    const auto parsers = variableParsers();
    const auto completors = variableCompletors();
    return makeCommands(input, {LanguageParseCache::shared().allTemplates(), *list, *parsers, *completors});
}

CommandRecogniserResult LanguageParse::makeCommands(const SentenceComponents& input,
                                                    const LanguageTables& tables)
{
    CommandRecogniserResult made;
    for (const auto& match : matchesFor(input, tables)) {
        const auto factory = findFactory(match.sentenceTemplate.command, tables.factories);
        if (!factory)
            continue;
        auto command =
            factory->create(match.sentenceTemplate.command, match.args(), match.sentenceTemplate.flags);
        if (!command)
            continue;
        const SentenceComponents parts = match.consumedParts();
        command->setCommandConsumedParts(parts);
        made.commands.push_back(std::move(command));
        made.usedParts.insert(made.usedParts.end(), parts.begin(), parts.end());
    }
    // Two matches that make the same command text keep the first command only; their tokens stay used.
    std::vector<std::shared_ptr<Command>> kept;
    std::vector<std::string> texts;
    for (auto& command : made.commands) {
        std::string text = command->commandToString();
        if (std::find(texts.begin(), texts.end(), text) != texts.end())
            continue;
        texts.push_back(std::move(text));
        kept.push_back(std::move(command));
    }
    made.commands = std::move(kept);
    return made;
}

} // namespace tarnivo
