#include "window/ExamplesViewModel.h"

#include "core/DefaultsStore.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Item = ExamplesViewModel::Item;

class ExamplesViewModelTest : public ::testing::Test {
  protected:
    test::ScopedXdg xdg;
    test::ScopedRunLoop run;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    // Reversing keeps the test's order known.
    std::shared_ptr<ExamplesViewModel> model = ExamplesViewModel::make(
        defaults, [](std::vector<std::string>& list) { std::reverse(list.begin(), list.end()); });
    std::vector<Item> shown;

    void SetUp() override
    {
        model->onChange = [this](const Item& item) { shown.push_back(item); };
    }
    void advance(double seconds)
    {
        run.clock->advance(seconds);
        run.loop->runUntilIdle();
    }
};

TEST_F(ExamplesViewModelTest, TipsStayLongerThanExamplesAndTheRotationRepeats)
{
    model->start();
    ASSERT_EQ(model->pool().size(), 29u);
    advance(9.9);
    EXPECT_TRUE(shown.empty());
    advance(0.1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (Item{Item::Kind::tip, ExamplesViewModel::tips().back()}));
    advance(14.9);
    EXPECT_EQ(shown.size(), 1u);
    advance(0.1);
    EXPECT_EQ(shown.size(), 2u);
    // Past the other tips, the examples come every five seconds.
    for (int i = 0; i < 7; ++i)
        advance(15);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown.back(), (Item{Item::Kind::example, ": today is audio"}));
    advance(5);
    EXPECT_EQ(shown.back(), (Item{Item::Kind::example, "summer : is video"}));
    for (int i = 0; i < 20; ++i)
        advance(5);
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown.back(), shown.front());
}

TEST_F(ExamplesViewModelTest, CachingAddsTheCacheViewerTip)
{
    for (const auto* key : {"diskCatalogCaching", "fileContentCaching"}) {
        defaults.set(key, true);
        model->start();
        EXPECT_EQ(model->pool().size(), 30u) << key;
        EXPECT_NE(std::find(model->pool().begin(), model->pool().end(), ExamplesViewModel::cacheViewerTip()),
                  model->pool().end());
        defaults.set(key, false);
    }
}

TEST_F(ExamplesViewModelTest, StoppingDropsThePendingStepAndAGoneModelTakesNone)
{
    model->start();
    advance(5);
    model->stop();
    advance(60);
    EXPECT_TRUE(shown.empty());
    model->start();
    advance(9);
    EXPECT_TRUE(shown.empty());
    advance(1);
    EXPECT_EQ(shown.size(), 1u);
    model.reset();
    advance(60);
    EXPECT_EQ(shown.size(), 1u);
}

TEST(ExamplesCard, TheHiddenFaceTakesEachNewItem)
{
    ExamplesCardFaces faces;
    const Item a{Item::Kind::tip, "a"}, b{Item::Kind::example, "b"};
    faces.show(a);
    EXPECT_FALSE(faces.showFront);
    EXPECT_EQ(faces.back, a);
    faces.show(b);
    EXPECT_TRUE(faces.showFront);
    EXPECT_EQ(faces.front, b);
    EXPECT_EQ(faces.back, a);
}

TEST(ExamplesCard, TipNotes)
{
    const auto note = TipNote::of("Tip:   Put a minus\nbefore");
    EXPECT_EQ(note.head, "Tip:");
    EXPECT_EQ(note.body, "Put a minus\nbefore");
    EXPECT_GE(note.noteAngle, -3.5);
    EXPECT_LE(note.noteAngle, 3.5);
    EXPECT_DOUBLE_EQ(note.tapeAngle, -4 - note.noteAngle);
    const auto plain = TipNote::of("No head here");
    EXPECT_EQ(plain.head, "");
    EXPECT_EQ(plain.body, "No head here");
    EXPECT_EQ(TipNote::of("Tip:").body, "");
}

} // namespace
} // namespace tarnivo
