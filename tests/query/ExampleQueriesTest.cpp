/*
 * Runs the example queries through the word parser and the command maker and checks that no word
 * of their command area is left over. unrecognisedWords does this for both tests: without tables
 * it uses the program's own factories and parsers, with tables the ones passed in. The second test
 * passes scripted factories and rough parsers, which also lets it compare the names of the
 * commands made. That comparison goes by position, so its list has to follow the order of
 * exampleQueries().
 */
#include "query/ExampleQueries.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "query/LanguageParse.h"
#include "query/LanguageParseCache.h"
#include "query/PendingCommandFactory.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {

namespace {

// Command words that stay unrecognised until the factory named (with its variable parsers) is built.
// Remove a factory's rows when it lands.
struct Waiting {
    // Compared with the query after strip(), so it has to be written without the quotation marks
    // at the ends.
    std::string query;
    // In the original case, and once per occurrence, since the comparison keeps duplicates.
    std::vector<std::string> words;
    std::string factory;
};
// While this is empty, each example has to be recognised in full by the real factories, and the
// loop that looks for finished factories has nothing to do.
const std::vector<Waiting> waitingForFactories = {};

// The command-area words no command consumed, leaving out structural parentheses and boolean operators.
std::vector<std::string> unrecognisedWords(const std::string& query, const LanguageTables* tables)
{
    // The whole query is parsed first and filtered afterwards, because a word's isAfterAColon
    // depends on the text before it.
    const auto all = SentenceComponent::parseWords(query, std::nullopt, true);
    SentenceComponents commandArea;
    std::copy_if(all.begin(), all.end(), std::back_inserter(commandArea),
                 [](const SentenceComponent& t) { return t.isAfterAColon; });
    const auto made =
        tables ? LanguageParse::makeCommands(commandArea, *tables) : LanguageParse::makeCommands(commandArea);
    // Gathers the parts of all commands before anything is compared, as the words of one query may
    // be spread over several commands.
    SentenceComponents consumed;
    for (const auto& command : made.commands)
        for (const auto& part : command->commandConsumedParts())
            consumed.push_back(part);
    std::vector<std::string> words;
    for (const auto& t : commandArea)
        if (std::find(consumed.begin(), consumed.end(), t) == consumed.end() && !t.isStructuralParen() &&
            !t.isBooleanOperator())
            words.push_back(t.textOriginalCase);
    // Sorted so that callers can compare with a sorted list; the order of the words in the query
    // is lost here.
    std::sort(words.begin(), words.end());
    return words;
}

std::string strip(std::string query)
{
    // The examples card drops a closing quotation mark from both ends.
    const std::string mark = "\xE2\x80\x9D";
    // The mark takes three bytes in UTF-8, so its size is erased and not one character. At most
    // one mark goes from each end, and marks inside the query stay.
    if (query.starts_with(mark))
        query.erase(0, mark.size());
    if (query.ends_with(mark))
        query.erase(query.size() - mark.size());
    return query;
}

// Shared last step of the one-word parsers below: if `accept` holds, the first word is used up and
// its lower-case text becomes the value. Callers work out `accept` before the check for an empty
// view, so their conditions must cope with an empty string.
std::optional<VariableParserResult> takeOne(SentenceComponentsView words, bool accept)
{
    if (words.empty() || !accept)
        return std::nullopt;
    return VariableParserResult{words.front().textLowered, 1};
}

// Rough stand-ins for the parsers other subsystems supply, enough to read the examples.
VariableParsers standInParsers()
{
    // A copy, so the entries replaced below don't change the parsers the rest of the program uses.
    // Variables not replaced here keep their real parser.
    VariableParsers parsers = *LanguageParse::variableParsers();
    auto first = [](SentenceComponentsView w) { return w.empty() ? std::string() : w.front().textLowered; };
    // Takes any word as a type except "folder" and "content", which have to stay free for other
    // phrases. Without the exception this parser would take them as well.
    parsers["~uti"] = [first](SentenceComponentsView w) {
        return takeOne(w, first(w) != "folder" && first(w) != "content");
    };
    // Any four digits will do, with no range check: "0000" passes here.
    parsers["~year"] = [first](SentenceComponentsView w) {
        const std::string t = first(w);
        return takeOne(w, t.size() == 4 && std::all_of(t.begin(), t.end(), ::isdigit));
    };
    parsers["~timeUnit"] = [first](SentenceComponentsView w) {
        const std::string t = first(w);
        return takeOne(w, t == "day" || t == "week" || t == "month" || t == "year");
    };
    parsers["~fixedNamedTimeRange"] = [first](SentenceComponentsView w) {
        const std::string t = first(w);
        return takeOne(w, t == "today" || t == "yesterday" || t == "tomorrow" || t == "recent");
    };
    // Expects number and unit in one word: "10mb" passes, while "mb" fails for want of a leading
    // digit.
    parsers["~file size"] = [first](SentenceComponentsView w) {
        const std::string t = first(w);
        return takeOne(w,
                       t.ends_with("mb") && !t.empty() && ::isdigit(static_cast<unsigned char>(t.front())));
    };
    parsers["~extension"] = [first](SentenceComponentsView w) {
        return takeOne(w, first(w).starts_with("."));
    };
    // Tries each phrase once, in the listed order, starting after the words already taken. "whole
    // words use ocr" is taken in full, but with "use ocr whole words" the first phrase has had its
    // turn before "use ocr" matches, so the last two words are left.
    parsers["~contentSearchFlags"] = [](SentenceComponentsView w) {
        int taken = 0;
        for (const std::string phrase :
             {"whole words", "all words", "all files", "use ocr", "case sensitive"}) {
            const SentenceComponents rest(w.begin() + taken, w.end());
            const auto result = compare(rest, SentenceWords(phrase));
            // A match that covers no words is ignored, so `taken` moves on only for words really
            // read.
            if (result.isMatch() && result.coveredTokens > 0)
                taken += result.coveredTokens;
        }
        // Returns a result even when no flag was found, with zero words used. That makes the flags
        // optional: a template containing them can still match a query without any.
        return std::optional<VariableParserResult>(VariableParserResult{std::vector<std::string>{}, taken});
    };
    return parsers;
}

} // namespace

TEST(ExampleQueries, CommandWordsAreRecognisedOnceTheirFactoriesExist)
{
    // Done before the templates and factories are fetched below, so the engines are in place for
    // those lookups.
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    // Without templates the word checks below would say nothing about the factories, so the test
    // stops here.
    ASSERT_FALSE(LanguageParseCache::shared().allTemplates().empty());
    const auto factories = LanguageParse::factories();
    for (const auto& row : waitingForFactories) {
        const auto it = std::find_if(factories->begin(), factories->end(), [&](const auto& f) {
            // The cast gives null for a finished factory, so only one that is still pending can
            // match. Once the named factory is no longer pending, the search reaches the end and
            // the check fails, which keeps the waiting list up to date.
            const auto* pending = dynamic_cast<const PendingCommandFactory*>(f.get());
            return pending && pending->factoryName == row.factory;
        });
        EXPECT_NE(it, factories->end())
            << row.factory << " is built: remove its rows from waitingForFactories";
    }
    for (const auto& raw : exampleQueries()) {
        const std::string query = strip(raw);
        // One query may have several rows, one for each factory it waits for, so their words are
        // joined and then sorted to match the order unrecognisedWords returns.
        std::vector<std::string> expected;
        for (const auto& row : waitingForFactories)
            if (row.query == query)
                expected.insert(expected.end(), row.words.begin(), row.words.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(unrecognisedWords(query, nullptr), expected) << query;
    }
}

TEST(ExampleQueries, TemplatesReadEveryExample)
{
    // With every factory and rough parsers in place, no command word of an example is left over.
    const auto& templates = LanguageParseCache::shared().allTemplates();
    FactoryList factories;
    // Each scripted factory takes over the command names of a real one, so templates find the same
    // names while the commands themselves do nothing real.
    for (const auto& f : *LanguageParse::factories())
        // A stand-in for every real command; two of them never share a text.
        factories.push_back(
            std::make_shared<testing::ScriptedFactory>(f->commandNames(), [](testing::ScriptedCommand& c) {
                c.text = c.name + " " + std::to_string(reinterpret_cast<std::uintptr_t>(&c));
            }));
    const VariableParsers parsers = standInParsers();
    const VariableCompletors completors;
    const LanguageTables tables{templates, factories, parsers, completors};
    // The queries are passed as they are here, without strip(), so the quotation marks at their
    // ends must not leave a word over either.
    for (const auto& query : exampleQueries())
        EXPECT_EQ(unrecognisedWords(query, &tables), std::vector<std::string>{}) << query;

    // And each example makes the commands it shows, no more.
    const std::vector<std::vector<std::string>> expected = {{"specificDateRange", "uti"},
                                                            {"uti"},
                                                            {"textContent"},
                                                            {"year"},
                                                            {"inside"},
                                                            {"filesBiggerThan"},
                                                            {"label"},
                                                            {"uti", "inside"},
                                                            {"afterYear"},
                                                            {"uti"},
                                                            {"uti"},
                                                            {"thisTimeUnit", "filesBiggerThan"},
                                                            {"label"},
                                                            {"thisTimeUnit"},
                                                            {"extension", "filesSmallerThan"},
                                                            {"textContent"},
                                                            {"uti", "inside"},
                                                            {"ImageVisionAllItems"},
                                                            {"textContent"},
                                                            {"uti"},
                                                            {"ImageVision", "filesSmallerThan"}};
    // Has to stop the test, because the loop uses one index for both lists. A new example needs
    // its entry at the same position here.
    ASSERT_EQ(expected.size(), exampleQueries().size());
    for (std::size_t i = 0; i < exampleQueries().size(); ++i) {
        SentenceComponents commandArea;
        for (const auto& t : SentenceComponent::parseWords(exampleQueries()[i], std::nullopt, true))
            if (t.isAfterAColon)
                commandArea.push_back(t);
        std::vector<std::string> names;
        // Casting to a reference throws if a command isn't a scripted one, so a command from
        // another source can't go unnoticed.
        for (const auto& command : LanguageParse::makeCommands(commandArea, tables).commands)
            names.push_back(dynamic_cast<const testing::ScriptedCommand&>(*command).name);
        // In template-file order; compare as sets.
        std::sort(names.begin(), names.end());
        // A copy, since the table is const and its rows are written in reading order:
        // "thisTimeUnit", "filesBiggerThan" becomes "filesBiggerThan", "thisTimeUnit". Duplicates
        // still count, so a second "uti" where one is expected fails.
        auto wanted = expected[i];
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(names, wanted) << exampleQueries()[i];
    }
}

} // namespace tarnivo
