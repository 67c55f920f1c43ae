#include "query/LanguageParse.h"

#include "core/Locked.h"

#include "query/FactoryRegistry.h"
#include "query/LanguageParseCache.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <unordered_map>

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

// Over points 0 ..< size: raise(a, b, v) lifts every point of [a, b] to at least v; maximum(a, b) is the
// largest value raised onto any point of [a, b]. Both in log time. (A match spanning fewer than two
// characters has an empty interior, which overlaps nothing and is never laid on the tree.)
class IntervalMaxima {
  public:
    explicit IntervalMaxima(std::size_t size) : size_(size), cover_(4 * size + 4, INT_MIN), best_(cover_) {}

    void raise(std::size_t a, std::size_t b, int value) { raise(1, 0, size_ - 1, a, b, value); }
    int maximum(std::size_t a, std::size_t b) const { return maximum(1, 0, size_ - 1, a, b); }

  private:
    void raise(std::size_t node, std::size_t low, std::size_t high, std::size_t a, std::size_t b, int value)
    {
        if (b < low || high < a)
            return;
        best_[node] = std::max(best_[node], value);
        if (a <= low && high <= b) {
            cover_[node] = std::max(cover_[node], value);
            return;
        }
        const std::size_t middle = low + (high - low) / 2;
        raise(2 * node, low, middle, a, b, value);
        raise(2 * node + 1, middle + 1, high, a, b, value);
    }

    int maximum(std::size_t node, std::size_t low, std::size_t high, std::size_t a, std::size_t b) const
    {
        if (b < low || high < a)
            return INT_MIN;
        if (a <= low && high <= b)
            return best_[node];
        const std::size_t middle = low + (high - low) / 2;
        // Whatever covers this whole node covers the part of [a, b] inside it.
        return std::max({cover_[node], maximum(2 * node, low, middle, a, b),
                         maximum(2 * node + 1, middle + 1, high, a, b)});
    }

    std::size_t size_;
    std::vector<int> cover_; // the largest value raised onto the whole node
    std::vector<int> best_;  // the largest value raised onto any point below the node
};

} // namespace

SharedLanguageTables::SharedLanguageTables()
    : factories_(LanguageParse::factories()), parsers_(LanguageParse::variableParsers()),
      completors_(LanguageParse::variableCompletors())
{
}

LanguageTables SharedLanguageTables::tables() const
{
    return {LanguageParseCache::shared().allTemplates(), *factories_, *parsers_, *completors_};
}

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

std::vector<SentenceComponentsView> LanguageParse::expand(SentenceComponentsView input)
{
    std::vector<SentenceComponentsView> suffixes;
    suffixes.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        suffixes.push_back(input.subspan(i));
    return suffixes;
}

std::vector<TemplateWordStatsResult>
LanguageParse::consolidateOverlappingResults(const std::vector<TemplateWordStatsResult>& input)
{
    // A match is dropped when any match, kept or dropped, overlaps its interior with more characters, so
    // each match needs only the largest count among the interiors that meet its own. The interiors are
    // laid on a tree of interval maxima over their end points.
    std::vector<int> points;
    for (const auto& m : input) {
        points.push_back(m.position.lowerBound + 1);
        points.push_back(m.position.upperBound - 1);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const auto index = [&](int p) {
        return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), p) - points.begin());
    };
    IntervalMaxima tree(points.size());
    for (const auto& m : input)
        if (m.position.lowerBound + 1 <= m.position.upperBound - 1)
            tree.raise(index(m.position.lowerBound + 1), index(m.position.upperBound - 1),
                       m.numberOfCharactersMatched);
    std::vector<bool> kept(input.size(), true);
    for (std::size_t j = 0; j < input.size(); ++j) {
        const auto& y = input[j];
        if (y.position.lowerBound + 1 <= y.position.upperBound - 1)
            kept[j] = tree.maximum(index(y.position.lowerBound + 1), index(y.position.upperBound - 1)) <=
                      y.numberOfCharactersMatched;
    }
    std::vector<TemplateWordStatsResult> result;
    for (std::size_t j = 0; j < input.size(); ++j)
        if (kept[j])
            result.push_back(input[j]);
    return result;
}

std::vector<TemplateWordStatsResult> LanguageParse::matchesFor(const SentenceComponents& input)
{
    return matchesFor(input, SharedLanguageTables().tables());
}

std::vector<TemplateWordStatsResult> LanguageParse::matchesFor(const SentenceComponents& input,
                                                               const LanguageTables& tables)
{
    // One text serves every template and every suffix: a suffix is where its first token starts in it.
    const TemplateScanText text(input);
    const auto suffixes = expand(input);
    std::vector<TemplateWordStatsResult> all;
    for (const auto& sentenceTemplate : tables.templates) {
        std::vector<TemplateWordStatsResult> full;
        int startPosition = 0;
        for (const auto& suffix : suffixes) {
            if (auto match = sentenceTemplate.fullMatch(startPosition, text, input.size() - suffix.size(),
                                                        tables.variableParsers, tables.variableCompletors))
                full.push_back(std::move(*match));
            startPosition += suffix.front().position.length() + 1;
        }
        for (auto& match : consolidateOverlappingResults(full))
            all.push_back(std::move(match));
    }
    return consolidateOverlappingResults(all);
}

std::vector<TemplateWordStatsResult> LanguageParse::completionsFor(SentenceComponentsView input)
{
    return completionsFor(input, SharedLanguageTables().tables());
}

std::vector<TemplateWordStatsResult> LanguageParse::completionsFor(SentenceComponentsView input,
                                                                   const LanguageTables& tables)
{
    // Many templates share a slot: whether it could be the last token is asked once per slot name.
    std::map<std::string, bool> slotAnswers;
    const auto slotCouldBeLast = [&](const SentenceComponent& slot) {
        const auto [at, isNew] = slotAnswers.try_emplace(slot.textOriginalCase, false);
        if (isNew)
            at->second = SentenceTemplate::slotAccepts(slot, input.last(1), tables.variableParsers,
                                                       tables.variableCompletors);
        return at->second;
    };
    std::vector<TemplateWordStatsResult> completions;
    for (const auto& sentenceTemplate : tables.templates)
        if (auto completion = sentenceTemplate.completor(input, slotCouldBeLast, tables.variableParsers,
                                                         tables.variableCompletors))
            completions.push_back(std::move(*completion));
    std::vector<TemplateWordStatsResult> result;
    for (auto& completion : bestCompletions(completions))
        if (!completion.prediction.empty())
            result.push_back(std::move(completion));
    return result;
}

std::vector<TemplateWordStatsResult>
LanguageParse::bestCompletions(const std::vector<TemplateWordStatsResult>& input)
{
    // A completion goes when any other matches two words more, or as many words with more characters.
    int mostWords = INT_MIN;
    std::map<int, int> mostCharacters; // by words matched
    for (const auto& c : input) {
        mostWords = std::max(mostWords, c.numberOfKeywordsMatched);
        auto& most = mostCharacters.try_emplace(c.numberOfKeywordsMatched, INT_MIN).first->second;
        most = std::max(most, c.numberOfCharactersMatched);
    }
    std::vector<TemplateWordStatsResult> kept;
    for (const auto& c : input)
        if (c.numberOfKeywordsMatched >= mostWords - 1 &&
            c.numberOfCharactersMatched >= mostCharacters[c.numberOfKeywordsMatched])
            kept.push_back(c);
    return kept;
}

std::optional<std::string> LanguageParse::possibleCompletion(const std::vector<std::string>& candidates,
                                                             const std::optional<std::string>& target)
{
    if (!target)
        return std::nullopt;
    for (const auto& candidate : candidates)
        if (candidate != *target && lowercased(candidate).starts_with(*target))
            return candidate;
    return std::nullopt;
}

CommandRecogniserResult LanguageParse::makeCommands(const SentenceComponents& input)
{
    return makeCommands(input, SharedLanguageTables().tables());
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
    // Two matches that make the same command text keep the first command only. It takes the tokens of
    // the other too, so a command written twice reads both copies.
    std::vector<std::shared_ptr<Command>> kept;
    std::unordered_map<std::string, std::size_t> keptByText;
    for (auto& command : made.commands) {
        const auto [at, isNew] = keptByText.try_emplace(command->commandToString(), kept.size());
        if (isNew) {
            kept.push_back(std::move(command));
            continue;
        }
        SentenceComponents parts = kept[at->second]->commandConsumedParts();
        for (const auto& part : command->commandConsumedParts())
            if (std::find(parts.begin(), parts.end(), part) == parts.end())
                parts.push_back(part);
        kept[at->second]->setCommandConsumedParts(std::move(parts));
    }
    made.commands = std::move(kept);
    return made;
}

} // namespace tarnivo
