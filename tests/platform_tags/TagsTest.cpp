/*
 * Checks how tag names are read from and written to a file's extended attribute, how
 * LabelTagManager keeps its list of known tags, and which label colors a file's tags give. The
 * FileTags tests use real files in a temporary tree and can skip where user attributes are not
 * kept; the others use ManagerFixture, whose table stands in for the files. There labels() merges
 * a file's tags into the manager's list, save() writes the list to the store, and another make()
 * shows what was stored.
 */
#include "platform/fs/FSUtilities.h"
#include "platform/tags/FileLabels.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/xattr.h>

namespace tarnivo {
namespace {

using Names = std::vector<std::string>;

// A file with the raw attribute value; skips the test where the file system keeps no user attributes.
#define WRITE_RAW_TAGS(path, raw)                                                                            \
    do {                                                                                                     \
        const std::string value_(raw);                                                                       \
        if (::setxattr((path).c_str(), tagsAttributeName, value_.data(), value_.size(), 0) != 0)             \
            GTEST_SKIP() << "no user extended attributes here: " << errnoText(errno);                        \
    } while (0)

// The macro above may name this function before its declaration, since it is expanded only in the
// tests below.
std::string errnoText(int code) { return Error::posix(code, "setxattr").message; }

TEST(FileTags, ReadsTheStoredNames)
{
    testing::TempTree tree;
    struct Case {
        std::string raw;
        Names names;
    };
    // Empty parts are dropped, so "Work,,Red," gives two names. The explicit length 5 keeps the
    // zero byte after "Blue" in the stored value, and the reader has to strip it.
    const std::vector<Case> cases = {
        {"Red", {"Red"}},
        {"Red,Work", {"Red", "Work"}},
        {"Work,,Red,", {"Work", "Red"}},
        {std::string("Blue\0", 5), {"Blue"}},
        {"with space,Grün", {"with space", "Grün"}},
    };
    for (const auto& c : cases) {
        std::string file = tree.file("f.txt");
        WRITE_RAW_TAGS(file, c.raw);
        auto read = tagNames(file);
        ASSERT_TRUE(read) << c.raw;
        EXPECT_EQ(read.value(), c.names) << c.raw;
    }
}

TEST(FileTags, NoTagsMissingItemsAndWriting)
{
    testing::TempTree tree;
    std::string file = tree.file("plain.txt");
    // A file without the attribute is a success with no names; a missing file is an error.
    auto none = tagNames(file);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
    EXPECT_FALSE(tagNames(tree.path("missing.txt")));

    // The comma separates names in the attribute, so "a,b" would read back as two tags. The result
    // is an optional error: empty means success, and value_or makes the code readable in either
    // case.
    EXPECT_EQ(setTagNames(file, {"a,b"}).value_or(Error{}).code, EINVAL);
    WRITE_RAW_TAGS(file, "Keep");
    EXPECT_FALSE(setTagNames(file, {"Red", "My Tag"}));
    EXPECT_EQ(tagNames(file).value(), (Names{"Red", "My Tag"}));
    // One empty name rejects the whole list: "Red" is not written either, and the next line still
    // finds the former names.
    EXPECT_EQ(setTagNames(file, {"Red", ""}).value_or(Error{}).code, EINVAL);
    EXPECT_EQ(tagNames(file).value(), (Names{"Red", "My Tag"}));
    EXPECT_FALSE(setTagNames(file, {}));
    EXPECT_TRUE(tagNames(file).value().empty());
    EXPECT_FALSE(setTagNames(file, {})); // removing what is not there is no error
}

// A manager over an in-memory store whose files are a table of names; a path not in the table fails.
struct ManagerFixture {
    DefaultsStore store{""};
    std::map<std::string, Names> files;
    // The reader captures `this`, so the fixture must outlive the managers made from it. Managers
    // from repeated calls share one store.
    LabelTagManager make()
    {
        return LabelTagManager(store, [this](const std::string& path) -> Result<Names> {
            if (auto it = files.find(path); it != files.end())
                return it->second;
            return Error::posix(EACCES, path);
        });
    }
};

Names numbered(const std::string& prefix, int count)
{
    Names names;
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

TEST(LabelTagManager, MergesMostRecentFirst)
{
    struct Case {
        const char* what;
        Names known, item, after;
    };
    // The full list is old0 to old49; with "new" in front, old49 falls out and the length stays
    // 50.
    Names fifty = numbered("old", 50);
    Names fiftyWithNew = numbered("old", 49);
    fiftyWithNew.insert(fiftyWithNew.begin(), "new");
    const std::vector<Case> cases = {
        {"empty list", {}, {"Work", "Urgent"}, {"Work", "Urgent"}},
        {"reorders", {"A", "B", "C"}, {"C", "D"}, {"C", "D", "A", "B"}},
        {"full list drops the oldest", fifty, {"new"}, fiftyWithNew},
        {"untagged item keeps the list", fifty, {}, fifty},
        {"case counts", {"red"}, {"Red"}, {"Red", "red"}},
        {"long item alone", {}, numbered("t", 60), numbered("t", 60)},
        {"long item replaces all", {"A"}, numbered("t", 60), numbered("t", 60)},
    };
    // The item's tags come first in their own order, then the known ones it lacks: A, B, C with C,
    // D gives C, D, A, B. The limit of 50 cuts known tags, not the item's: 60 tags of one item all
    // stay, and the known "A" goes.
    for (const auto& c : cases) {
        ManagerFixture fixture;
        fixture.store.set(LabelTagManager::defaultsKey, c.known);
        fixture.files["/item"] = c.item;
        auto manager = fixture.make();
        EXPECT_EQ(manager.labels("/item"), c.item) << c.what;
        manager.save();
        EXPECT_EQ(fixture.store.array(LabelTagManager::defaultsKey), DefaultsValue(c.after)) << c.what;
    }
}

TEST(LabelTagManager, FailedReadsLoadingSortingAndClearing)
{
    ManagerFixture fixture;
    fixture.store.set(LabelTagManager::defaultsKey, DefaultsValue::array({"beta", 3}));
    EXPECT_TRUE(fixture.make().tagsForDisplay().empty()); // not all strings: nothing loaded

    fixture.store.set(LabelTagManager::defaultsKey, Names{"beta", "Alpha", "alpha"});
    auto manager = fixture.make();
    EXPECT_EQ(manager.tagsForDisplay(), (Names{"Alpha", "alpha", "beta"}));
    // A failed read gives no labels and leaves the known list as it was.
    EXPECT_TRUE(manager.labels("/unreadable").empty());
    EXPECT_EQ(manager.tagsForDisplay(), (Names{"Alpha", "alpha", "beta"}));

    manager.clearCache();
    EXPECT_TRUE(manager.tagsForDisplay().empty());
    EXPECT_EQ(fixture.make().tagsForDisplay().size(), 3u); // cleared without saving: the stored list stays
    manager.save();
    EXPECT_TRUE(fixture.make().tagsForDisplay().empty());
}

TEST(FileLabels, ColorsForFileFollowTagOrder)
{
    const auto& names = fileLabelNames();
    const auto& colors = fileLabelColors();
    ASSERT_EQ(names.size(), 8u);
    ASSERT_EQ(colors.size(), 8u);
    // Names and colors are parallel lists, so a name's index finds its color. An unknown name
    // would index past the end; only label names may be passed.
    auto colorOf = [&](const std::string& name) {
        return colors[std::ranges::find(names, name) - names.begin()];
    };

    ManagerFixture fixture;
    // "Work" and the lower-case "green" give no color, which leaves Red and Blue in the order of
    // the tags.
    fixture.files["/item"] = {"Work", "Red", "green", "Blue"};
    auto manager = fixture.make();
    EXPECT_EQ(FSUtilities::colorsForFile("/item", manager), (std::vector<LabelColor>{colorOf("Red"), colorOf("Blue")}));
    // Asking for colors also fed all four tags to the manager. The order is by character code, so
    // capitals precede "green".
    EXPECT_EQ(manager.tagsForDisplay(), (Names{"Blue", "Red", "Work", "green"}));
    EXPECT_TRUE(FSUtilities::colorsForFile("/unreadable", manager).empty());
}

} // namespace
} // namespace tarnivo
