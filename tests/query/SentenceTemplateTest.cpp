/*
 * Follows command templates from resource file to lookup tables. A file's bytes are unscrambled
 * and cut into lines, and each usable line becomes a template of words, variable slots, a command
 * name and flags. The small tests feed single lines or temporary files, including damaged ones, to
 * pin down what is dropped. The last test loads the program's own resource and checks it against
 * the command registry in both directions.
 */
#include "query/SentenceTemplate.h"
#include "query/LanguageParse.h"
#include "query/LanguageParseCache.h"
#include "query/Munge.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarnivo {

namespace {

using test::TempFolder;

std::filesystem::path write(const TempFolder& folder, const std::string& name, const std::string& bytes)
{
    const auto file = folder.path / name;
    // Binary mode keeps the scrambled bytes from being altered on the way to disk. The stream is a
    // temporary that closes at the end of the statement, so the file is complete when its path is
    // returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string scrambled(const std::string& text)
{
    // The same call scrambles and unscrambles, so the output is what the cache expects to find in
    // a file.
    return Munge::munge(text, std::nullopt, Munge::templateMultiplier);
}

} // namespace

TEST(SentenceTemplate, ReadsTheResourceLines)
{
    // Four lines of which one becomes a template: the comment, the blank line and the line with
    // the symbol are all left out.
    const std::string text = "// comment\n\nis \xE2\x9C\x8F\xEF\xB8\x8F pencil\nis ~uti uti\n";
    const auto templates = LanguageParseCache::parseTemplates(text);
    ASSERT_EQ(templates.size(), 1u);
    const auto& t = templates.front();
    EXPECT_EQ(t.words, (std::vector<std::string>{"is", "~uti"}));
    EXPECT_EQ(t.components.size(), 2u);
    EXPECT_EQ(t.command, "uti");
    // A variable slot counts as a keyword too, so "is" and "~uti" make two.
    EXPECT_EQ(t.numberOfKeywords, 2);
    EXPECT_TRUE(t.flags.empty());
    EXPECT_EQ(t.debugTemplate, "is ~uti uti");
}

TEST(SentenceTemplate, TakesCommandAndFlagsFromTheLastToken)
{
    struct Case {
        std::string line;
        std::string command;
        std::map<std::string, std::string> flags;
        std::vector<std::string> words;
    };
    // The last token is cut at its slashes. Empty pieces are skipped, the first piece is the
    // command and only the last one is read as flags, so "to=x" is lost in
    // "mailSearch/to=x/from=y". A flag needs one equals sign and a value on both sides: of
    // "a=1,b,c=" only a remains, and "a=1=2" is dropped. If a key repeats, the later value wins. A
    // line with a single token, such as "apps", is a command without words.
    const std::vector<Case> cases = {
        {"from ~string mailSearch/from=1", "mailSearch", {{"from", "1"}}, {"from", "~string"}},
        {"x cmd/a=1,b,c=", "cmd", {{"a", "1"}}, {"x"}},
        {"x mailSearch/to=x/from=y", "mailSearch", {{"from", "y"}}, {"x"}},
        {"x cmd/a=1,a=2", "cmd", {{"a", "2"}}, {"x"}},
        {"x cmd/a=1=2", "cmd", {}, {"x"}},
        {"\"all files\" showAllFiles", "showAllFiles", {}, {"all files"}},
        {"apps", "apps", {}, {}},
        {"x //cmd/", "cmd", {}, {"x"}},
    };
    for (const auto& c : cases) {
        const auto t = SentenceTemplate::fromLine(c.line);
        ASSERT_TRUE(t) << c.line;
        EXPECT_EQ(t->command, c.command) << c.line;
        EXPECT_EQ(t->flags, c.flags) << c.line;
        EXPECT_EQ(t->words, c.words) << c.line;
        EXPECT_EQ(t->numberOfKeywords, static_cast<int>(c.words.size())) << c.line;
    }
    // Lines that cannot be templates.
    for (const std::string line : {"   ", "x ///", ""})
        EXPECT_FALSE(SentenceTemplate::fromLine(line)) << '"' << line << '"';
}

TEST(SentenceTemplate, SplitsVariableKeys)
{
    struct Case {
        std::string word;
        std::string parser;
        std::string completor;
    };
    // A word is split only if one slash separates two non-empty parts: "~string/~tagCompletor" has
    // a parser and a completor. In every other form, with more slashes or an empty side, both keys
    // are the whole word.
    const std::vector<Case> cases = {
        {"~integer", "~integer", "~integer"},
        {"~string/~tagCompletor", "~string", "~tagCompletor"},
        {"~a/~b/~c", "~a/~b/~c", "~a/~b/~c"},
        {"~a/", "~a/", "~a/"},
        {"/~b", "/~b", "/~b"},
        {"~a//~b", "~a//~b", "~a//~b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variableKey(c.word), c.parser) << c.word;
        EXPECT_EQ(completorKey(c.word), c.completor) << c.word;
    }
}

TEST(Munge, IsItsOwnInverseAndLeavesTheTail)
{
    const std::string text = "is ~uti uti\nmax depth ~integer maxDepth\n\xC3\xA9";
    const std::string once = Munge::munge(text, std::nullopt, Munge::templateMultiplier);
    // Without this check, a function that returned its input unchanged would pass the inverse test
    // below.
    EXPECT_NE(once, text);
    EXPECT_EQ(Munge::munge(once, std::nullopt, Munge::templateMultiplier), text);
    // Another multiplier scrambles differently.
    EXPECT_NE(Munge::munge(text, std::nullopt, 3), once);

    // Thirteen bytes hold one whole word of 8, which changes, and a tail of 5, which is left as it
    // is.
    const std::string thirteen = "0123456789abc";
    const std::string m = Munge::munge(thirteen, std::nullopt, Munge::templateMultiplier);
    ASSERT_EQ(m.size(), 13u);
    EXPECT_NE(m.substr(0, 8), thirteen.substr(0, 8));
    EXPECT_EQ(m.substr(8), thirteen.substr(8));

    // A byte limit processes whole words within it only.
    const std::string limited = Munge::munge(text, 12, Munge::templateMultiplier);
    EXPECT_EQ(limited.substr(0, 8), once.substr(0, 8));
    EXPECT_EQ(limited.substr(8), text.substr(8));
    EXPECT_EQ(Munge::munge("", std::nullopt, Munge::templateMultiplier), "");
}

TEST(LanguageParseCache, LoadsAScrambledResource)
{
    TempFolder folder;
    const auto file = write(folder, "Script",
                            scrambled("// c\nmax depth ~integer maxDepth\ncase sensitive caseSensitive\n"));
    const LanguageParseCache cache(file);
    // The comment line adds nothing, and the templates keep the order of the file.
    ASSERT_EQ(cache.allTemplates().size(), 2u);
    EXPECT_EQ(cache.allTemplates()[0].command, "maxDepth");
    EXPECT_EQ(cache.allTemplates()[1].command, "caseSensitive");
}

TEST(LanguageParseCache, MissingOrCorruptResourceGivesNoTemplates)
{
    TempFolder folder;
    const auto plain =
        write(folder, "plain", "max depth ~integer maxDepth\n"); // not scrambled: not UTF-8 once unscrambled
    // Unscrambling works here, but the second line is not valid UTF-8. The whole resource is then
    // rejected, including its good first line.
    const auto corrupt = write(folder, "corrupt", scrambled("case sensitive caseSensitive\n\xFF\xFE bad\n"));
    // Besides the bad contents this covers an empty file, a file that does not exist and an empty
    // path. The file "x" is written only to get at the folder's path.
    for (const auto& path :
         {write(folder, "empty", ""), plain, corrupt,
          std::filesystem::path(write(folder, "x", "")).parent_path() / "missing", std::filesystem::path()}) {
        const LanguageParseCache cache(path);
        EXPECT_TRUE(cache.allTemplates().empty()) << path;
        // With no templates every command word stays unrecognised, and nothing is reported.
        const auto made = LanguageParse::makeCommands(SentenceWords(": case sensitive"),
                                                      {cache.allTemplates(), *LanguageParse::factories(),
                                                       *LanguageParse::variableParsers(),
                                                       *LanguageParse::variableCompletors()});
        EXPECT_TRUE(made.commands.empty());
        EXPECT_TRUE(made.usedParts.empty());
    }
}

TEST(LanguageParseCache, ProgramResourceCoversTheRegistry)
{
    EXPECT_EQ(LanguageParseCache::resourcePath().filename(), "Script");
    const auto& templates = LanguageParseCache::shared().allTemplates();
    // Stops here if nothing was loaded, since the checks on each template would pass without
    // having looked at any.
    ASSERT_FALSE(templates.empty()) << "no template resource beside " << LanguageParseCache::resourcePath();
    const auto factories = LanguageParse::factories();
    const auto parsers = LanguageParse::variableParsers();
    const auto completors = LanguageParse::variableCompletors();

    // Every template names a command of the registry, and every slot a parser (and completor) of the tables.
    std::set<std::string> used;
    for (const auto& t : templates) {
        EXPECT_TRUE(LanguageParse::findFactory(t.command)) << t.debugTemplate;
        // Collected for the reverse check at the end, which looks for registered names that no
        // template mentions.
        used.insert(t.command);
        for (const auto& w : t.words) {
            // Plain keywords are matched as text and need no entry in the tables.
            if (!w.starts_with("~"))
                continue;
            EXPECT_TRUE(parsers->count(variableKey(w))) << t.debugTemplate << ": " << w;
            // The two keys differ only for a word split into parser and completor. Otherwise the
            // completor key repeats the parser's, and no entry is required for it.
            if (completorKey(w) != variableKey(w)) {
                EXPECT_TRUE(completors->count(completorKey(w))) << t.debugTemplate << ": " << w;
            }
        }
        for (const auto& [key, value] : t.flags)
            EXPECT_EQ(value.empty(), false) << t.debugTemplate;
    }
    // Every command name of the registry has a template.
    for (const auto& factory : *factories)
        for (const auto& name : factory->commandNames())
            EXPECT_TRUE(used.count(name)) << "no template for " << name;
}

} // namespace tarnivo
