/*
 * Tests how a file's kind is put into words and how a query word is matched against a file's type.
 * An answer can come from the extension, from the contents or from a text recorded earlier for the
 * same extension, so the order of the calls within a test matters. Each test builds its own store
 * and assistant and so starts with nothing recorded by another test.
 */
#include "core/Preferences.h"
#include "query/UTIAssistant.h"
#include "platform/fs/PathText.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// Members are built from top to bottom, so the store has to stay above the assistant, whose
// constructor takes it.
struct AssistantFixture {
    DefaultsStore store{""};
    UTIAssistant assistant{store, TypeRegistry::shared()};
    testing::TempTree tree;
    // The explicit length of 16 keeps the zero bytes and what follows them; without it the string
    // would end at the first zero.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
};

TEST(UTIAssistant, KindTexts)
{
    AssistantFixture f;
    struct Case {
        std::string path;
        std::string kind;
    };
    // The order counts: the file c.qqq7 leaves a text behind that the checks after the loop rely
    // on.
    const std::vector<Case> cases = {
        {f.tree.file("a.txt"), "Plain text"},
        {f.tree.file("b.JPG"), "JPEG image"},
        {f.tree.file("picture", f.png), "PNG image"}, // no extension: the item's own type
        {f.tree.file("c.qqq7", "\x01\x02\xff"), "Data"}, // unknown extension, unknown contents
        {f.tree.file("d.qqq8", "words"), "Plain text"},
        {f.tree.path("missing.zzq9"), "Document"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.assistant.kindStringForFile(c.path), c.kind) << c.path;
    EXPECT_EQ(f.assistant.kindStringForExtension(""), std::nullopt);
    EXPECT_EQ(f.assistant.kindStringForExtension("qqq7"), "Data"); // recorded from the file above
    // The general "Document" given for the missing file was not recorded, so it does not stick to
    // the extension.
    EXPECT_EQ(f.assistant.kindStringForExtension("zzq9"), std::nullopt);
    EXPECT_EQ(f.assistant.kindStringForFile(f.tree.path("missing.qqq7")), "Data"); // the cached text
}

TEST(UTIAssistant, FinderKindIsRecordedForTheExtension)
{
    AssistantFixture f;
    // The folder's kind is now the recorded text for "pdf", and the next line gets it back
    // although it names no file.
    EXPECT_EQ(f.assistant.finderKindStringForFile(f.tree.folder("photos.pdf")), "Folder");
    EXPECT_EQ(f.assistant.kindStringForExtension("pdf"), "Folder");
    EXPECT_EQ(f.assistant.kindStringForExtension("PDF"), "PDF document"); // the cache counts letter case

    f.store.set(Preferences::keyText(Preferences::Keys::useFinderKindField), true);
    EXPECT_EQ(f.assistant.kindStringForFile(f.tree.file("notes.md")), "Markdown document");
    // With the preference on, a missing file gets the general text even though another md file was
    // answered just before. In the test above, where the preference is not set, missing.qqq7 got
    // the recorded text.
    EXPECT_EQ(f.assistant.kindStringForFile(f.tree.path("gone.md")), "Document");
}

TEST(UTIAssistant, KindWords)
{
    AssistantFixture f;
    struct Case {
        std::string name, word;
        bool matches;
    };
    // Letter case of the extension counts for "app": a.app has the word and a.App does not.
    const std::vector<Case> cases = {
        {"a.jpg", "image", true},          // the declaration conforms to public.image
        {"a.jpg", "jpeg", true},           // the description
        {"a.jpg", "movie", false},
        {"a.mp4", "video", true},          // through "movie"
        {"a.mp3", "music", true},          // through "audio"
        {"a.pdf", "pdf", true},
        {"a.pdf", "application/pdf", true}, // the MIME type
        {"a.md", "plain-text", true},      // "public." dropped from the parent
        {"a.html", "plain", false},
        {"a.blend", "blender", true},      // a dynamic type's description
        {"a.app", "app", true},
        {"a.App", "app", false},
        {"a.pdf", "app", false},
        {"a.app", "application", true},
        {"picture", "image", true},        // no extension: the kind text of the contents
        {"a.qqq7", "image", false},
    };
    for (const auto& c : cases) {
        // Only "picture" needs real contents, as it has no extension to go by; the other files are
        // judged by their names.
        std::string path = c.name == "picture" ? f.tree.file(c.name, f.png) : f.tree.file(c.name);
        EXPECT_EQ(f.assistant.utiInformationIncludesWord(pathExtension(path), path, c.word), c.matches)
            << c.name << " / " << c.word;
    }
}

} // namespace
} // namespace tarnivo
