/*
 * The tests cover how a file is sorted into a content category and which categories the user's
 * settings enable. Classification starts from a type identifier and an extension, from a path on
 * disk, or from a bare name, and gives no value when nothing fits. The settings keep their
 * switches as one dictionary in a DefaultsStore, so a second settings object on the same store
 * sees what the first one stored.
 */
#include "content/search/ContentSearchType.h"

#include "core/DefaultsStore.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {

namespace {

using T = ContentSearchType;

// An empty type means that only the extension is known; an empty expectation means that no
// category applies.
struct Classified {
    std::optional<std::string> type;
    std::string ext;
    std::optional<T> expected;
};

} // namespace

TEST(ContentSearchType, ClassifiesByTypeThenExtension)
{
    // A generic type such as public.data leaves the decision to the extension, so "tsx" is source
    // code. With no type at all, "tar" and "csv" are still recognised, while "tgz" and an empty
    // extension give nothing.
    const std::vector<Classified> cases = {
        {"com.adobe.pdf", "pdf", T::pdf},
        {"public.html", "html", T::richText},
        {"public.rtf", "rtf", T::richText},
        {"com.apple.rtfd", "rtfd", T::richText},
        {"public.json", "json", T::json},
        {"public.xml", "xml", T::xml},
        {"public.zip-archive", "zip", T::zipDirectory},
        {"public.tar-archive", "tar", T::tarDirectory},
        // The database extension is tested before source code and plain text.
        {"public.plain-text", "db", T::sqlite},
        {"public.plain-text", "txt", T::text},
        {"public.data", "tsx", T::sourceCode},
        {std::nullopt, "tar", T::tarDirectory},
        {std::nullopt, "tgz", std::nullopt},
        {std::nullopt, "csv", T::text},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentSearchTypes::classify(c.type, c.ext), c.expected) << c.type.value_or("-") << " " << c.ext;
}

TEST(ContentSearchType, ClassifiesFilesAndMembers)
{
    test::TempFolder folder;
    const auto tar = folder.path / "Backup.TAR";
    // One byte is no real archive: the category follows from the name, here with a capitalised
    // extension, and not from the content.
    std::ofstream(tar) << "x";
    EXPECT_EQ(ContentSearchTypes::classify(tar.string()), T::tarDirectory);
    // An RTFD document is a folder, in any case of its extension.
    for (const char* name : {"notes.rtfd", "Notes.RTFD"}) {
        // On a file system that ignores case both names mean the same folder. The second call then
        // finds it in place, which create_directory does not treat as an error.
        std::filesystem::create_directory(folder.path / name);
        EXPECT_EQ(ContentSearchTypes::classify((folder.path / name).string()), T::richText) << name;
    }
    // None of these paths exists in the test, so the answer can come from the name alone.
    EXPECT_EQ(ContentSearchTypes::classifyByName("docs/Report.PDF"), T::pdf);
    EXPECT_EQ(ContentSearchTypes::classifyByName("docs/notes.txt"), T::text);
    EXPECT_EQ(ContentSearchTypes::classifyByName("docs/noextension"), std::nullopt);
    EXPECT_EQ(ContentSearchTypes::contentsCounterpart(T::zipDirectory), T::zipContents);
    EXPECT_EQ(ContentSearchTypes::contentsCounterpart(T::pdf), std::nullopt);
    EXPECT_EQ(ContentSearchTypes::fromRawValue("tarContents"), T::tarContents);
    EXPECT_EQ(ContentSearchTypes::fromRawValue("Text"), std::nullopt);
}

TEST(ContentSearchTypeSettings, DefaultsStoredSwitchesAndDamage)
{
    test::TempFolder folder;
    DefaultsStore store(folder.path / "defaults.json");
    {
        // The inner scope ends this object before a new one is built on the same store, so the
        // value read back later can only have come from the store.
        ContentSearchTypeSettings settings(store);
        EXPECT_TRUE(settings.isEnabled(T::zipDirectory));
        EXPECT_TRUE(settings.isEnabled(T::tarDirectory));
        EXPECT_FALSE(settings.isEnabled(T::zipContents));
        EXPECT_FALSE(settings.isEnabled(T::tarContents));
        settings.setEnabled(true, T::zipContents);
        settings.setEnabled(true, T::sqlite);
        EXPECT_TRUE(settings.isEnabled(T::zipContents));
        EXPECT_FALSE(settings.isEnabled(T::sqlite)); // stored, but not the user's to switch
    }
    const auto stored = store.object(ContentSearchTypeSettings::defaultsKey);
    ASSERT_TRUE(stored);
    // The raw dictionary does hold true for sqlite, which shows that isEnabled overrules the
    // stored value and that setEnabled does not refuse it.
    EXPECT_EQ((*stored)["sqlite"], true);
    EXPECT_TRUE(ContentSearchTypeSettings(store).isEnabled(T::zipContents)); // read back

    // One value of the wrong kind: the whole dictionary is ignored.
    store.set(ContentSearchTypeSettings::defaultsKey, DefaultsValue{{"zipContents", true}, {"tarDirectory", "no"}});
    // With the dictionary ignored, both categories fall back to their defaults: zipContents is off
    // although its own stored value was valid, and tarDirectory is on.
    ContentSearchTypeSettings damaged(store);
    EXPECT_FALSE(damaged.isEnabled(T::zipContents));
    EXPECT_TRUE(damaged.isEnabled(T::tarDirectory));
}

} // namespace tarnivo
