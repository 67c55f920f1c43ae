#include "platform/tags/FileTags.h"
#include "query/LabelCommand.h"
#include "query/UTICommand.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

namespace tarnivo {
namespace {

using testing::verdict;
constexpr auto accept = CommandApplyResult::accept;
constexpr auto exclude = CommandApplyResult::exclude;

SentenceComponents words(std::string_view text)
{
    return SentenceWords(text);
}

TEST(LabelCommand, VerdictsOverTaggedFiles)
{
    testing::TempTree tree;
    const std::string tagged = tree.file("tagged.txt");
    if (::setxattr(tagged.c_str(), tagsAttributeName, "Red,Work", 8, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here (errno " << errno << ")";
    const std::string reddish = tree.file("reddish.txt");
    ASSERT_FALSE(setTagNames(reddish, {"Reddish"}));
    const std::string plain = tree.file("plain.txt");
    const std::string missing = tree.path("missing.txt");

    struct Case {
        std::string name;
        bool notTag;
        std::string path;
        CommandApplyResult expected;
    };
    const std::vector<Case> cases = {
        {"red", false, tagged, accept},    {"work", false, tagged, accept},   {"blue", false, tagged, exclude},
        {"red", true, tagged, exclude},    {"red", false, reddish, accept},   {"d w", false, tagged, accept},
        {"red", false, plain, exclude},    {"red", true, plain, accept},      {"red", false, missing, exclude},
        {"red", true, missing, accept},
    };
    for (const auto& c : cases) {
        LabelCommand command(c.name, c.notTag);
        EXPECT_EQ(verdict(command, c.path), c.expected) << command.commandToString() << " " << c.path;
    }
}

TEST(LabelCommand, FactoryReplacementAndCompletion)
{
    LabelCommandFactory factory;
    auto token = words("Red").front();
    auto including = std::dynamic_pointer_cast<LabelCommand>(factory.create("label", {token}, {}));
    auto excluding = std::dynamic_pointer_cast<LabelCommand>(factory.create("labelExcluding", {token}, {}));
    ASSERT_TRUE(including && excluding);
    EXPECT_EQ(including->labelName, "red");
    EXPECT_FALSE(including->notTag);
    EXPECT_TRUE(excluding->notTag);
    EXPECT_EQ(factory.create("label", {std::string("red")}, {}), nullptr);
    EXPECT_FALSE(including->isReplaceableWith(*excluding));
    EXPECT_FALSE(LabelCommand("red", false).isReplaceableWith(LabelCommand("Red", false)));
    EXPECT_TRUE(including->isReplaceableWith(*including->copy()));

    DefaultsStore store{""};
    store.set(LabelTagManager::defaultsKey, std::vector<std::string>{"Work", "Red", "reading"});
    LabelTagManager tags(store, tagNames);
    // Candidates are the known tags in display order (upper case first), lower-cased.
    EXPECT_EQ(LabelCommandFactory::autoCompletor(words("re"), tags), "red");
    EXPECT_EQ(LabelCommandFactory::autoCompletor(words("rea"), tags), "reading");
    EXPECT_EQ(LabelCommandFactory::autoCompletor(words("work"), tags), std::nullopt);
    EXPECT_EQ(LabelCommandFactory::autoCompletor({}, tags), std::nullopt);
}

struct KindFixture {
    DefaultsStore store{""};
    UTIAssistant assistant{store, TypeRegistry::shared()};
    testing::TempTree tree;
};

TEST(UTICommand, Verdicts)
{
    KindFixture f;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string jpeg = f.tree.file("a.jpg"), picture = f.tree.file("picture", png),
                      movie = f.tree.file("m.mp4"), notes = f.tree.file("notes.md"), page = f.tree.file("p.html"),
                      folder = f.tree.folder("Folder"), bundle = f.tree.folder("Tool.app"),
                      song = f.tree.file("s.mp3"), blob = f.tree.file("b.qqq7", std::string("\x01\x02", 2));
    struct Case {
        std::string word, path;
        bool isDirectory;
        CommandApplyResult expected;
    };
    const std::vector<Case> cases = {
        {"image", jpeg, false, accept},       // conformance
        {"image", picture, false, accept},    // the type of its bytes
        {"image", movie, false, exclude},
        {"video", movie, false, accept},      // "movie" counts for "video"
        {"movie", movie, false, accept},
        {"text", notes, false, accept},
        {"text", page, false, accept},        // HTML is text...
        {"plain", page, false, exclude},      // ...but not plain text
        {"music", song, false, accept},
        {"app", bundle, true, accept},        // conformance to com.apple.application
        {"app", jpeg, false, exclude},
        {"public.data", blob, false, accept},
        {"public.data", folder, true, exclude},
        {"file", jpeg, false, accept},
        {"file", folder, true, exclude},      // judged as a word: no kind information holds "file"
        {"folder", folder, true, accept},
        {"folder", jpeg, false, exclude},
        {"jpeg", jpeg, false, accept},        // the declaration's description
    };
    for (const auto& c : cases) {
        UTICommand command(c.word, f.assistant);
        EXPECT_EQ(verdict(command, c.path, c.isDirectory), c.expected) << c.word << " " << c.path;
    }
}

TEST(UTICommand, VariableAndCompletion)
{
    struct Case {
        std::string typed;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"image", "image"}, {"IMAGE", "image"}, {"im", std::nullopt},      {"pres", std::nullopt},
        {"presentation", "presentation"},       {"sound", "sound"},        {"music", "music"},
        {"folder", std::nullopt},               {"content", std::nullopt}, {"file", "file"},
    };
    for (const auto& c : cases) {
        auto result = UTICommandFactory::utiVariable(words(c.typed));
        EXPECT_EQ(result.has_value(), c.value.has_value()) << c.typed;
        if (result && c.value) {
            EXPECT_EQ(std::any_cast<std::string>(result->value), *c.value);
            EXPECT_EQ(result->numberOfConsumedWords, 1);
        }
    }
    EXPECT_FALSE(UTICommandFactory::utiVariable({}));

    // The kind table's written order decides: "a" could complete to four words.
    EXPECT_EQ(UTICommandFactory::autoCompletor(words("a")), "alias");
    EXPECT_EQ(UTICommandFactory::autoCompletor(words("s")), "source");
    EXPECT_EQ(UTICommandFactory::autoCompletor(words("pub")), "public.data");
    EXPECT_EQ(UTICommandFactory::autoCompletor(words("image")), std::nullopt);
    EXPECT_EQ(UTICommandFactory::autoCompletor({}), std::nullopt);

    UTICommandFactory factory;
    auto made = factory.create("uti", {std::string("image")}, {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->commandToString(), "is image");
    EXPECT_EQ(made->commandExample(), "is **image**");
    EXPECT_TRUE(made->isReplaceableWith(UTICommand("image")));
    EXPECT_FALSE(made->isReplaceableWith(UTICommand("movie")));
    EXPECT_EQ(factory.create("uti", {}, {}), nullptr);
}

} // namespace
} // namespace tarnivo
