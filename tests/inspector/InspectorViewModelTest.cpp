/*
 * Follows InspectorViewModel from a selection to the state it displays, with files in a temporary
 * folder, fixed tags and a fake image measurer. An update sets the basic details immediately,
 * while tags and pixel dimensions arrive later, once the selection has rested for the load delay.
 * Digests are a separate state, started by request and tied to the file shown. Tests therefore
 * check immediate state directly and use waitFor for the rest. The last tests call the static
 * digest and text functions without a selection.
 */
#include "inspector/InspectorViewModel.h"

#include "core/ByteCountFormatter.h"
#include "platform/tags/LabelTagManager.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/DateTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace tarnivo {
namespace {

using Model = InspectorViewModel;
using testing::DateEnvironment;

// The model holds a pointer to the tag manager, which in turn is built on the defaults, so the
// declaration order has to stay defaults, tags, model.
struct InspectorFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder folder;
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    // Every file carries the tags "Red" and "project".
    LabelTagManager tags{*defaults, [](const std::string&) {
                             return Result<std::vector<std::string>>(std::vector<std::string>{"Red", "project"});
                         }};
    // Counts how many files were measured, so a test can prove that rows passed over were not
    // read.
    std::atomic<int> measured{0};
    std::shared_ptr<Model> model = Model::create(
        {.tags = &tags, .imagePixelSize = [this](const std::string& path) -> std::optional<std::string> {
             ++measured;
             return path.ends_with(".jpg") ? std::optional<std::string>("640 × 480") : std::nullopt;
         }});

    // The result carries the real length of the bytes written, so the sizes shown can be compared
    // with the strings given here.
    UINode::Ptr file(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder.path / name).string();
        std::ofstream(path) << bytes;
        return test::row(test::result(path, false, bytes.size()));
    }
    // Lets the selection rest, then runs the main queue until the background work the model started has
    // reported.
    template <typename Done> void waitFor(Done done)
    {
        // The load starts only when the clock has passed the delay; running the loop alone would
        // wait in vain for tags or dimensions.
        main.clock->advance(Model::loadDelay);
        ASSERT_TRUE(main.loop->runUntil(done, test::safetyLimit));
    }
};

TEST_F(InspectorFixture, TheSelectionBecomesOneOfFourDisplays)
{
    const auto a = file("a.txt", std::string(300, 'x')), b = file("b.txt", std::string(200, 'y'));
    // The second argument says whether the inspector is visible.
    model->update({a, b}, false);
    EXPECT_EQ(model->state(), Model::State(Model::Empty{})) << "a hidden inspector changes nothing";

    model->update({a, b}, true);
    // The sizes are summed: 300 + 200 = 500.
    EXPECT_EQ(model->state(), Model::State(Model::Multiple{2, byteCountFileText(500)}));

    model->update({a}, true);
    const auto* item = std::get_if<Model::Item>(&model->state());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "a.txt");
    EXPECT_EQ(item->byteCountText, "300 bytes");
    EXPECT_TRUE(item->isFile);
    waitFor([&] { return !std::get<Model::Item>(model->state()).tags.empty(); });
    // The state is fetched again because the load has changed it since the item pointer above was
    // taken.
    const auto& loaded = std::get<Model::Item>(model->state());
    ASSERT_EQ(loaded.tags.size(), 2u);
    EXPECT_EQ(loaded.tags[0].color, Model::tagColor("Red"));
    EXPECT_TRUE(loaded.tags[0].color);
    EXPECT_FALSE(loaded.tags[1].color) << "not a label name";
    EXPECT_FALSE(loaded.dimensions) << "not an image";

    const auto photo = file("photo.jpg", "jpeg");
    model->update({photo}, true);
    waitFor([&] { return std::get<Model::Item>(model->state()).dimensions.has_value(); });
    EXPECT_EQ(std::get<Model::Item>(model->state()).dimensions, "640 × 480");

    // A match inside a file is shown as its own kind of display. Its container name comes from the
    // file's path, here that of the photo.
    FoundItem match;
    match.type = FoundItem::Category::summary;
    match.title = "the quarterly figures";
    match.crc32 = 0x1A2B;
    const auto found = std::make_shared<UINode>(match, std::vector<std::string>{}, photo->fileURL, EnvironmentWindow{},
                                                nullptr);
    model->update({found}, true);
    const auto* info = std::get_if<Model::FoundItemInfo>(&model->state());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isSummary);
    EXPECT_EQ(info->category, "Text Match");
    EXPECT_EQ(info->symbolName, "text.quote");
    EXPECT_EQ(info->containerName, "photo.jpg");
    // The checksum is padded to eight uppercase hex digits, so 0x1A2B becomes 00001A2B.
    EXPECT_EQ(info->crcText, "00001A2B");
    // The match was given neither a size nor a date, so both texts are absent instead of showing a
    // zero.
    EXPECT_FALSE(info->sizeText);
    EXPECT_FALSE(info->modifiedText);

    model->update({}, true);
    EXPECT_EQ(model->state(), Model::State(Model::Empty{}));
}

TEST_F(InspectorFixture, ASelectionMovingEveryTenthOfASecondReadsOnlyTheFileItRestsOn)
{
    std::vector<UINode::Ptr> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(file("photo" + std::to_string(i) + ".jpg", "jpeg"));
    // Each step of 0.1 s is shorter than the load delay, so every update replaces a load that has
    // not started yet.
    for (const auto& row : rows) {
        model->update({row}, true);
        main.clock->advance(0.1);
        main.loop->runUntilIdle();
    }
    EXPECT_EQ(std::get<Model::Item>(model->state()).name, "photo49.jpg") << "the details follow at once";
    EXPECT_EQ(measured, 0) << "no file passed over is read";
    // Only now does the selection rest long enough. Of the 50 photos, just the last is measured.
    waitFor([&] { return std::get<Model::Item>(model->state()).dimensions.has_value(); });
    EXPECT_EQ(measured, 1);
}

TEST_F(InspectorFixture, DigestsOfTheShownFileSurviveItsReselectionOnly)
{
    const auto empty = file("empty", ""), other = file("other", "abc");
    // With no file shown, the request is ignored and the state does not become Computing.
    model->computeHashes();
    EXPECT_EQ(model->hashState(), Model::HashState(Model::Idle{})) << "nothing shows";

    model->update({empty}, true);
    model->computeHashes();
    EXPECT_EQ(model->hashState(), Model::HashState(Model::Computing{}));
    waitFor([&] { return std::holds_alternative<std::vector<Model::HashRow>>(model->hashState()); });
    // These are the well-known digests of zero bytes, so an empty file is digested like any other
    // and is not an error.
    const std::vector<Model::HashRow> known{
        {"MD5", "d41d8cd98f00b204e9800998ecf8427e"},
        {"SHA-1", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"SHA-256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}};
    EXPECT_EQ(model->hashState(), Model::HashState(known));
    model->update({empty}, true);
    EXPECT_EQ(model->hashState(), Model::HashState(known)) << "the same file again";

    // Asked for one file, another shown before they arrive: they are dropped, and the other's show.
    model->computeHashes();
    // Showing another file resets the digests to Idle at once, though those of the empty file were
    // just requested.
    model->update({other}, true);
    EXPECT_EQ(model->hashState(), Model::HashState(Model::Idle{}));
    model->computeHashes();
    // The wait ends on any set of rows, so the value below decides whose they are: it is the MD5
    // of "abc", and a late result for the empty file would begin with d41d8cd9.
    waitFor([&] { return std::holds_alternative<std::vector<Model::HashRow>>(model->hashState()); });
    EXPECT_EQ(std::get<std::vector<Model::HashRow>>(model->hashState())[0].value,
              "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(InspectorFixture, WhatCannotBeDigestedSaysWhy)
{
    // Nothing ever writes to this pipe, so a digest that simply opened and read it would wait
    // forever.
    const auto fifo = (folder.path / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
    } cases[] = {{fifo}, {(folder.path / "missing").string()}, {folder.path.string()}};
    for (const auto& c : cases) {
        // Moving to a different path clears the previous failure, so the one awaited below belongs
        // to this path.
        model->update({test::row(test::result(c.path))}, true);
        model->computeHashes();
        waitFor([&] { return std::holds_alternative<Model::Failed>(model->hashState()); });
        EXPECT_FALSE(std::get<Model::Failed>(model->hashState()).message.empty()) << c.path;
    }
}

TEST_F(InspectorFixture, ADigestStopsWhenAsked)
{
    const auto path = file("some", "bytes")->fileURL;
    // The flag is set before the call and the file is readable, so ECANCELED can come only from
    // the flag.
    const std::atomic<bool> stop{true};
    const auto result = Model::computeCommonHashes(path, stop);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, ECANCELED);
}

TEST(InspectorTexts, DatesAndByteCounts)
{
    // Locale, time zone and current time are fixed, since the texts below depend on all three.
    DateEnvironment environment("en_US", "UTC", "2026-02-11 10:00");
    EXPECT_FALSE(Model::dateText(0));
    EXPECT_FALSE(Model::dateText(-5));
    // The date falls on the fixed current day, hence "Today". The space before AM is U+202F, a
    // narrow no-break space, and a plain space would not match.
    EXPECT_EQ(Model::dateText(static_cast<std::int64_t>(DateEnvironment::local("2026-02-11 08:05"))),
              "Today at 8:05\u202fAM");
    // Zero gives no text at all, not "0 bytes".
    EXPECT_FALSE(Model::byteCountText(0));
    EXPECT_EQ(Model::byteCountText(512), "512 bytes");
    const auto large = Model::byteCountText(1'234'567);
    ASSERT_TRUE(large);
    EXPECT_EQ(*large, "1,234,567 bytes") << "the locale's grouping";
    // UINT64_MAX does not fit a signed 64-bit integer. Only the presence of a text is checked, not
    // its wording.
    EXPECT_TRUE(Model::byteCountText(UINT64_MAX)) << "beyond the formatter's range it still shows";
}

} // namespace
} // namespace tarnivo
