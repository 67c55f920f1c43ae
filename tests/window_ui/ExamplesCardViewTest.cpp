/*
 * Moves a card through its timed faces by advancing a clock, and checks what each stage shows: a
 * blank side, then a tip on a yellow note, then search examples in a large label. The card has two
 * sides that take turns, so the checks ask first which one is showing. Pictures of the faces can
 * be saved along the way.
 */
#include "window/ui/ExamplesCardView.h"

#include "core/DefaultsStore.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QLabel>

namespace tarnivo {
namespace {

struct ExamplesCardViewTest : test::WidgetsTest {
    test::ScopedXdg xdg;
    test::ScopedRunLoop run;
    DefaultsStore defaults{""};

    void advance(double seconds)
    {
        run.clock->advance(seconds);
        run.loop->runUntilIdle();
    }
    static void keepShot(QWidget& widget, const char* name)
    {
        // Pictures are written only when the variable names a folder; otherwise the call does
        // nothing.
        if (const char* folder = std::getenv("TARNIVO_TEST_SHOTS"))
            widget.grab().save(QString("%1/%2.png").arg(folder, name));
    }
};

TEST_F(ExamplesCardViewTest, TheCardStaysBlankUntilTheFirstStepThenShowsATipNoteAndExamples)
{
    ExamplesCardView card(defaults);
    card.resize(800, 500);
    card.show();
    // The first step falls due between nine and ten seconds: at 9 the blank front still shows, and
    // one second more turns the card.
    advance(9);
    EXPECT_TRUE(card.faces().showFront);
    advance(1);
    ASSERT_FALSE(card.faces().showFront);
    const auto& item = card.faces().back;
    ASSERT_EQ(item.kind, ExamplesViewModel::Item::Kind::tip);
    auto* note = dynamic_cast<PostItNoteView*>(card.shownFace());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->note().head, "Tip:");
    EXPECT_GE(note->sizeHint().width(), 380);
    keepShot(*note, "examples-card-tip");
    // The paper beside the text is yellow.
    const QColor middle = note->grab().toImage().pixelColor(42, note->height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.green(), 180);
    EXPECT_LT(middle.blue(), 190);

    // Past the tips come the examples, highlighted in the large font.
    while (card.faces().showFront ? card.faces().front.kind == ExamplesViewModel::Item::Kind::tip
                                  : card.faces().back.kind == ExamplesViewModel::Item::Kind::tip)
        advance(15);
    // The widget type goes with the kind of item, a note for a tip and a label for an example, so
    // the face is fetched again after the steps.
    auto* example = qobject_cast<QLabel*>(card.shownFace());
    ASSERT_TRUE(example);
    EXPECT_EQ(example->font().pointSize(), 36);
    EXPECT_TRUE(example->text().contains("today"));
    EXPECT_TRUE(example->text().contains("audio"));
    EXPECT_TRUE(example->text().contains("color:"));
    keepShot(*example, "examples-card-example");

    card.hide();
    // The first minute lets a step pending at the moment of hiding run out. The side showing is
    // noted only then and must be the same a minute later.
    advance(60);
    const auto shownBefore = card.faces();
    advance(60);
    EXPECT_EQ(card.faces().showFront, shownBefore.showFront);
}

} // namespace
} // namespace tarnivo
