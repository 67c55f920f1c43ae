#include "window/ui/PathBarView.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QVariantAnimation>

#include <optional>

namespace tarnivo {
namespace {

struct PathBarViewTest : test::WidgetsTest {
    PathBarViewTest()
    {
        bar.resize(900, 40);
        bar.show();
    }
    double bubbleOpacity() const { return bar.bubble().opacity(); }
    PathBarView bar;
};

TEST_F(PathBarViewTest, TheFirstNewFolderGetsABubbleOverItsNameThatFadesOut)
{
    struct Step {
        std::optional<std::string> item; // none: the bar is cleared
        bool inWindowResize;
        std::optional<std::string> bubble; // none: no bubble comes up
    };
    const Step steps[] = {
        {"/Users/ann/Documents/report.txt", false, "Users"},
        {"/Users/ann/Pictures/b.png", false, "Pictures"},
        {"/Users/ann/Pictures/c.png", false, std::nullopt}, // the same folder
        {"/Users/ann/x.txt", false, std::nullopt},          // a folder above: nothing is new
        {"/Users/ann/Pictures/c.png", true, std::nullopt},  // a frame change draws the folders again only
        // Runs of white space and a line break stay in the name, on one line.
        {"/Users/ann/two  spaces\nline/f", false, "two\u00a0\u00a0spaces\u00a0line"},
        {"/Users/<i>x&amp;/f", false, "<i>x&amp;"},
        {std::nullopt, false, std::nullopt},
        {"/Users/<i>x&amp;/f", false, "Users"}, // after a clear, the outermost folder is new again
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item.value_or("(clear)"));
        // Each step starts with the last bubble faded out.
        bar.bubbleFade().setCurrentTime(bar.bubbleFade().duration());
        ASSERT_EQ(bubbleOpacity(), 0.0);
        bar.update(step.item, step.inWindowResize);
        if (!step.bubble) {
            EXPECT_NE(bar.bubbleFade().state(), QAbstractAnimation::Running);
            EXPECT_EQ(bubbleOpacity(), 0.0);
            continue;
        }
        EXPECT_TRUE(bar.bubble().isVisible());
        EXPECT_EQ(bar.bubble().text().toStdString(), *step.bubble);
        EXPECT_EQ(bubbleOpacity(), 1.0);
        // It lies over the marked folder's link, and fades out within 2 seconds.
        ASSERT_TRUE(bar.marked());
        const QString link = bar.anchorAt(bar.bubble().geometry().center());
        EXPECT_EQ(link, QString("segment:%1").arg(*bar.marked()));
        EXPECT_EQ(bar.bubbleFade().state(), QAbstractAnimation::Running);
        EXPECT_EQ(bar.bubbleFade().duration(), 2000);
        EXPECT_EQ(bar.bubbleFade().endValue().toDouble(), 0.0);
    }
    // Faded, it stays where it was.
    bar.bubbleFade().setCurrentTime(bar.bubbleFade().duration());
    EXPECT_TRUE(bar.bubble().isVisible());
    EXPECT_EQ(bubbleOpacity(), 0.0);
}

} // namespace
} // namespace tarnivo
