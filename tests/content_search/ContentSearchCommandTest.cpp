/*
 * These tests check how a content search command is read from query text, built by its factory,
 * written back to text, copied and compared. A query string goes through the registered engines
 * into a QueryContainer, from which the command is fetched and reduced to a Fields value for
 * comparison. The text round trip runs the other way first: fields are set on a command, printed,
 * and parsed again. One test writes to the shared ScrivletCommunications channel, and so has to
 * put it back afterwards.
 */
#include "content/search/ContentSearchCommand.h"

#include "content/ScrivletCommunications.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "query/QueryContainer.h"

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

// The engines are registered before the query is built from the text. The query is local and dies
// on return, but the shared pointer keeps the found command alive for the caller. It is empty when
// the text holds no such command, so callers assert it before use.
std::shared_ptr<ContentSearchCommand> parsed(const std::string& text)
{
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    const QueryContainer query(text);
    return query.findCommand<ContentSearchCommand>();
}

// The part of a command that its text form carries, so two commands can be compared in one step.
// The id and removeCommand are left out and need checks of their own.
struct Fields {
    std::string search;
    std::string exclude;
    bool wholeWord, allWords, allFiles, useOCR, caseSensitive;
};

Fields fieldsOf(const ContentSearchCommand& c)
{
    // Initialisation goes by position: this order must match the members of Fields. The five flags
    // are all bool, so two swapped entries would still compile. The member allFiles is filled from
    // searchBinaryFiles.
    return {c.wordsToSearchForString, c.wordsToExcludeString, c.wholeWord,    c.allWords,
            c.searchBinaryFiles,     c.useOCR,               c.caseSensitive};
}

bool operator==(const Fields& a, const Fields& b)
{
    return a.search == b.search && a.exclude == b.exclude && a.wholeWord == b.wholeWord && a.allWords == b.allWords &&
           a.allFiles == b.allFiles && a.useOCR == b.useOCR && a.caseSensitive == b.caseSensitive;
}

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    // Failure messages print the flags as five digits in member order: the first query case below
    // reads [Q4 forecast||01000], where the 1 is allWords.
    return out << "[" << f.search << "|" << f.exclude << "|" << f.wholeWord << f.allWords << f.allFiles << f.useOCR
               << f.caseSensitive << "]";
}

} // namespace

TEST(ContentSearchCommand, ReadsQueryText)
{
    // The excluded "Draft" is expected back in lower case, while the searched "Q4 forecast" keeps
    // its capital. The third case sets all five flags in their fixed order, and the last shows
    // that a flag after the excluded word is still read as a flag.
    const std::vector<std::pair<std::string, Fields>> cases = {
        {"budget : content \"Q4 forecast\" all words", {"Q4 forecast", "", false, true, false, false, false}},
        {"receipts : content \"total\" without \"Draft\"", {"total", "draft", false, false, false, false, false}},
        {": content \"x\" whole words all words all files use OCR case sensitive",
         {"x", "", true, true, true, true, true}},
        {": content \"x\" without \"y\" all files", {"x", "y", false, false, true, false, false}},
    };
    for (const auto& [text, expected] : cases) {
        const auto command = parsed(text);
        ASSERT_TRUE(command) << text;
        EXPECT_EQ(fieldsOf(*command), expected) << text;
    }
}

TEST(ContentSearchCommand, FlagsAreReadOnceInTheirFixedOrder)
{
    const auto read = [](const std::string& text) {
        const auto words = SentenceWords(text);
        return ContentSearchFactory::contentSearchVariable(words);
    };
    using F = ContentSearchFactory::Flag;
    // Text without flags still gives a result, one that consumes no words, so having no flags is
    // not a failed read.
    const auto empty = read("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->numberOfConsumedWords, 0);
    // Case sensitive is the last flag in the order. Once it is read, the earlier "whole words" can
    // no longer match, so two of the four words are consumed and the rest stay unread.
    const auto outOfOrder = read("case sensitive whole words");
    EXPECT_EQ(std::any_cast<ContentSearchFactory::Flags>(outOfOrder->value), ContentSearchFactory::Flags{F::caseSensitive});
    EXPECT_EQ(outOfOrder->numberOfConsumedWords, 2);
    // Flags may be left out as long as the order holds: all files, which lies between these two,
    // is passed over, and all four words are consumed.
    const auto skipping = read("all words use OCR");
    EXPECT_EQ(std::any_cast<ContentSearchFactory::Flags>(skipping->value),
              (ContentSearchFactory::Flags{F::allWords, F::useOCR}));
    EXPECT_EQ(skipping->numberOfConsumedWords, 4);
}

TEST(ContentSearchCommand, FactoryReadsFlagsAndArguments)
{
    const auto extraction = std::make_shared<ScrivletXPC>();
    const ContentSearchFactory factory(
        extraction, std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    const auto token = SentenceWords("Total").front();
    // Without an argument, or with a plain string in place of a word token, the factory returns
    // null and not a command with empty text.
    EXPECT_EQ(factory.create("textContent", {}, {}), nullptr);
    EXPECT_EQ(factory.create("textContent", {std::string("text")}, {}), nullptr);
    // A flag needs both the exact key and the value "1": "useOCR" with "0" stays off, and
    // "AllFiles" with a capital A does not switch on allFiles.
    const auto command = std::dynamic_pointer_cast<ContentSearchCommand>(
        factory.create("textContent", {token}, {{"allWords", "1"}, {"useOCR", "0"}, {"AllFiles", "1"}}));
    ASSERT_TRUE(command);
    EXPECT_EQ(fieldsOf(*command), (Fields{"Total", "", false, true, false, false, false}));
    // Its commands and their copies read text through the factory's client.
    EXPECT_EQ(&command->extractionClient(), extraction.get());
    EXPECT_EQ(&std::static_pointer_cast<ContentSearchCommand>(command->copy())->extractionClient(), extraction.get());
}

TEST(ContentSearchCommand, TextFormsParseBackToAnEqualCommand)
{
    DefaultsStore store{""};
    const ContentSearchTypeSettings types{store};
    // The texts hold quotes and words that look like query syntax. The last one contains a whole
    // size condition between quotes, which would become a second command if printing did not
    // protect the inner quotes.
    const std::vector<Fields> cases = {
        {"Q4 forecast", "", false, true, false, false, false},
        {"say \"hi\"", "", true, false, false, false, true},
        {"\"quoted\"", "a \"b\" all files", false, false, false, false, false},
        {"a\" : size > 1mb \"b", "x", false, false, true, true, false},
    };
    for (const auto& fields : cases) {
        ContentSearchCommand command(types, nullptr);
        command.wordsToSearchForString = fields.search;
        command.wordsToExcludeString = fields.exclude;
        command.wholeWord = fields.wholeWord;
        command.allWords = fields.allWords;
        command.searchBinaryFiles = fields.allFiles;
        command.useOCR = fields.useOCR;
        command.caseSensitive = fields.caseSensitive;
        // The colon opens the command part of a query, here with no file name text in front of it.
        const std::string text = ": " + command.commandToString();
        ContentSearchEngines::registerAll(
            std::make_shared<ScrivletXPC>(),
            std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
        const QueryContainer query(text);
        // Counting comes first: a search text that broke out of its quotes could still yield a
        // content command, but not as the only one.
        ASSERT_EQ(query.commandsFoundInQuery().size(), 1u) << text;
        const auto back = query.findCommand<ContentSearchCommand>();
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(fieldsOf(*back), fields) << text;
    }
    ContentSearchCommand example(types, nullptr);
    example.wordsToSearchForString = "total";
    EXPECT_EQ(example.commandExample(), "content \"**total**\"");
}

TEST(ContentSearchCommand, WordsReplacementAndCopies)
{
    DefaultsStore store{""};
    const ContentSearchTypeSettings types{store};
    EXPECT_EQ(searchWordParts("\"Q4 forecast\", budget,, plan"),
              (std::vector<std::string>{"Q4 forecast", "budget", "plan"}));
    // Quotes keep blanks together but do not protect a comma, so this phrase is split in two.
    EXPECT_EQ(searchWordParts("\"a,b\""), (std::vector<std::string>{"a", "b"}));
    // A part made only of a blank survives as an empty string, whereas the doubled comma in the
    // first example yields no part at all.
    EXPECT_EQ(searchWordParts("a, ,b"), (std::vector<std::string>{"a", "", "b"}));

    const QueryContainer plain(": ");
    ContentSearchCommand command(types, nullptr);
    command.wordsToSearchForString = "Total, Sum";
    // Without case sensitivity the words to search are lower-cased; with it they keep their
    // spelling.
    EXPECT_EQ(command.searchWords(plain), (std::vector<std::string>{"total", "sum"}));
    command.caseSensitive = true;
    EXPECT_EQ(command.searchWords(plain), (std::vector<std::string>{"Total", "Sum"}));
    command.caseSensitive = false;
    EXPECT_EQ(command.wordsToSearchFor(), (std::vector<std::string>{"Total", "Sum"})); // as written
    command.caseSensitive = true;

    ContentSearchCommand without(types, nullptr);
    without.wordsToExcludeString = "draft";
    // Different search words and a different case flag do not stop a replacement, but an excluded
    // word present on one side only does.
    EXPECT_TRUE(command.isReplaceableWith(ContentSearchCommand(types, nullptr)));
    EXPECT_FALSE(command.isReplaceableWith(without));

    // Set before copying, so that the copy has a value other than the default to carry over.
    command.removeCommand = true;
    const auto copy = std::dynamic_pointer_cast<ContentSearchCommand>(command.copy());
    EXPECT_NE(copy->id(), command.id());
    EXPECT_EQ(fieldsOf(*copy), fieldsOf(command));
    EXPECT_TRUE(copy->removeCommand);
}

TEST(ContentSearchCommand, SeesACancelOfTheTextExtractionWhileItIsPending)
{
    DefaultsStore store{""};
    const ContentSearchTypeSettings types{store};
    using Message = ScrivletCommunications::PackedCancel::Message;
    // The channel is shared by the whole process. The command is const and is told nothing, so
    // each call has to read the current state of the channel.
    auto& channel = ScrivletCommunications::shared();
    const ContentSearchCommand command(types, nullptr);
    channel.setCancel(Message::cancelFile, "/x/a.txt");
    EXPECT_TRUE(command.isTextExtractionCancelPending());
    // Besides checking the other answer, this clears the cancel, which would otherwise stay
    // pending for tests that run later in the same process.
    channel.setCancel(Message::none, std::nullopt);
    EXPECT_FALSE(command.isTextExtractionCancelPending());
}

TEST(ContentSearchCommand, DisabledCategoriesComeFromTheSettings)
{
    DefaultsStore store{std::filesystem::path()};
    ContentSearchTypeSettings settings(store);
    // The switch is set before the command is built from the settings. SQLite is disabled without
    // being switched off here, and the tar category stays out of the set because it is on by
    // default.
    settings.setEnabled(false, ContentSearchType::zipDirectory);
    const ContentSearchCommand command(settings, nullptr);
    EXPECT_TRUE(command.disabledContentTypes.contains(ContentSearchType::zipDirectory));
    EXPECT_TRUE(command.disabledContentTypes.contains(ContentSearchType::sqlite));
    EXPECT_FALSE(command.disabledContentTypes.contains(ContentSearchType::tarDirectory));
}

} // namespace tarnivo
