/*
 * Gives the placard view a model of the browsed place and checks that its picker lists the levels
 * innermost first, while choices are reported by their position in the model, outermost first. It
 * also covers the close button and a model without levels.
 */
#include "window/ui/BrowsePlacardView.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QComboBox>
#include <QToolButton>

namespace tarnivo {
namespace {

struct BrowsePlacardViewTest : test::WidgetsTest {};

TEST_F(BrowsePlacardViewTest, TheBrowsedLevelComesFirstAndEachEntryLeadsToItsLevel)
{
    std::vector<std::size_t> chosen;
    int closes = 0;
    BrowsePlacardModel model{.iconFile = std::nullopt,
                             .title = "Docs",
                             .ancestorTitles = {"pack.zip", "a", "b", "Docs"},
                             .itemCount = 3,
                             .onSelectAncestor = [&](std::size_t i) { chosen.push_back(i); },
                             .onClose = [&] { ++closes; }};
    BrowsePlacardView view;
    view.showModel(model);
    auto& picker = view.picker();
    ASSERT_EQ(picker.count(), 4);
    EXPECT_EQ(picker.currentText(), "Docs");
    EXPECT_EQ(picker.itemText(3), "pack.zip");
    EXPECT_EQ(picker.iconSize(), QSize(15, 15));
    // The rows read Docs, b, a, pack.zip, so row 2 is model index 4 - 1 - 2 = 1. The signal is
    // emitted by hand because setting the current row in code does not emit activated.
    emit picker.activated(2); // "a"
    EXPECT_EQ(chosen, std::vector<std::size_t>{1});
    view.closeButton().click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(view.closeButton().toolTip(), "Close and return to your results");

    model.ancestorTitles.clear();
    view.showModel(model);
    EXPECT_EQ(picker.count(), 0);
}

} // namespace
} // namespace tarnivo
