/*
 * Tests the window that lists the categories an image classifier knows, first its content without
 * any window and then the Qt window itself. The content turns labels into sorted rows and narrows
 * them by a search text. There is one window at a time: show() opens it or brings it forward, and
 * shown() returns it until it has been closed and deleted. It gets its classifier from the static
 * makeClassifier, so a test that replaces this does so before show() and puts the old one back at
 * the end.
 */
#include "query/ui/AppleMLShowCategoriesVC.h"

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/ui/QtMainQueue.h"
#include "platform/vision/ImageClassifier.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// A classifier that only names its labels.
struct Labels : ImageClassifier {
    std::optional<ImageClassification> classify(const std::string&) const override { return {}; }
    // The labels are unsorted and have underscores, so the rows can show both changes: "cat_face"
    // comes third here but is listed first, as "cat face".
    std::vector<std::string> knownLabels() const override { return {"palm_tree", "dog", "cat_face", "hot_dog"}; }
};

TEST(AppleMLShowCategoriesVCContent, SortedLabelsAndTheFilter)
{
    // The content gets a bare pointer, so the labels are declared first and outlive it.
    const Labels labels;
    AppleMLShowCategoriesVCContent content(&labels);
    const auto strings = [](const std::vector<StringID>& rows) {
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.string);
        return texts;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(strings(content.rows()), (V{"cat face", "dog", "hot dog", "palm tree"})); // by identifier
    // The filter ignores case and looks anywhere in the text, so "DOG" finds "hot dog" too, and
    // the rows stay in order.
    content.searchText = "DOG";
    EXPECT_EQ(strings(content.indexContentFiltered()), (V{"dog", "hot dog"}));
    content.searchText = "";
    EXPECT_EQ(strings(content.indexContentFiltered()), strings(content.rows()));
    // A null classifier gives one row with a message, not an empty list.
    EXPECT_EQ(strings(AppleMLShowCategoriesVCContent(nullptr).rows()),
              V{AppleMLShowCategoriesVCContent::unavailableRow});
}

TEST(AppleMLShowCategoriesVC, OneWindowWhoseFilterNarrowsTheList)
{
    // QApplication keeps using argc and argv for as long as it lives, so both are locals declared
    // before it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AppleMLShowCategoriesVC::show();
    auto* window = AppleMLShowCategoriesVC::shown();
    ASSERT_TRUE(window);
    AppleMLShowCategoriesVC::show();
    EXPECT_EQ(AppleMLShowCategoriesVC::shown(), window); // brought forward, not opened again
    EXPECT_EQ(window->windowTitle(), "Image Recognition Categories");
    // Its title bar closes and maximises it, and has no minimize button.
    const auto flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // The number depends on the classifier that the unchanged makeClassifier gives, so it is kept
    // as a baseline and not written out.
    const int all = window->table()->topLevelItemCount();
    EXPECT_GT(all, 0);
    window->filterField()->setText("FACE");
    // QString::indexOf respects case by default, so the rows are searched for the lower-case form
    // of what was typed.
    for (int i = 0; i < window->table()->topLevelItemCount(); ++i)
        EXPECT_NE(window->table()->topLevelItem(i)->text(0).indexOf("face"), -1);
    window->filterField()->clear();
    EXPECT_EQ(window->table()->topLevelItemCount(), all);
    window->close();
    // No event loop runs in this test, so the deletion that follows the close has to be delivered
    // by hand before shown() is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(AppleMLShowCategoriesVC::shown());
}

using CategoriesWindowTest = test::WidgetsTest;

// With no classifier to ask, the error alert tells so and the window's one row says it.
TEST_F(CategoriesWindowTest, WithoutAClassifierTheErrorAlertTellsAndTheWindowSaysSo)
{
    // Bound before show(), so that work sent to the main queue has Qt's event loop to run in.
    MainQueue::bind(std::make_shared<QtMainQueue>());
    const auto settings = AppleMLShowCategoriesVC::makeClassifier;
    AppleMLShowCategoriesVC::makeClassifier = [] { return std::shared_ptr<ImageClassifier>(); };
    // Has to be in place before show(), as it answers the alert and keeps its text in seen.
    test::AlertAnswerer answerer("OK");
    AppleMLShowCategoriesVC::show();
    // The alert need not be up when show() returns, so the test lets events run until it has been
    // seen.
    runUntil([&] { return !answerer.seen.empty(); });
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_NE(answerer.seen[0].find("cannot list its categories"), std::string::npos);
    auto* window = AppleMLShowCategoriesVC::shown();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->table()->topLevelItemCount(), 1);
    EXPECT_EQ(window->table()->topLevelItem(0)->text(0).toStdString(),
              AppleMLShowCategoriesVCContent::unavailableRow);
    window->close();
    AppleMLShowCategoriesVC::makeClassifier = settings;
    MainQueue::unbind();
}

// The frame is kept under the window's key and a new window opens where the last one was left.
TEST_F(CategoriesWindowTest, TheFrameIsRememberedBetweenWindows)
{
    // Drops a frame left by an earlier window, so that the one found below can only come from this
    // test.
    DefaultsStore::standard().removeObject(AppleMLShowCategoriesVC::frameAutosaveName);
    const auto settings = AppleMLShowCategoriesVC::makeClassifier;
    AppleMLShowCategoriesVC::makeClassifier = [] { return std::make_shared<Labels>(); };
    AppleMLShowCategoriesVC::show();
    AppleMLShowCategoriesVC::shown()->resize(530, 410);
    AppleMLShowCategoriesVC::shown()->close();
    // The first window has to be gone before the next show(). Otherwise that call would bring the
    // old window forward, and its size would match without anything having been restored.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(DefaultsStore::standard().data(AppleMLShowCategoriesVC::frameAutosaveName));
    AppleMLShowCategoriesVC::show();
    EXPECT_EQ(AppleMLShowCategoriesVC::shown()->size(), QSize(530, 410));
    AppleMLShowCategoriesVC::shown()->close();
    AppleMLShowCategoriesVC::makeClassifier = settings;
}

// The first window opens in the middle of the screen, and its frame is kept while it is open, so that a
// window still open at quit is remembered.
TEST_F(CategoriesWindowTest, TheFirstWindowIsCentredAndItsFrameIsKeptWhileItIsOpen)
{
    MainQueue::bind(std::make_shared<QtMainQueue>());
    DefaultsStore::standard().removeObject(AppleMLShowCategoriesVC::frameAutosaveName);
    const auto settings = AppleMLShowCategoriesVC::makeClassifier;
    AppleMLShowCategoriesVC::makeClassifier = [] { return std::make_shared<Labels>(); };
    AppleMLShowCategoriesVC::show();
    auto* window = AppleMLShowCategoriesVC::shown();
    ASSERT_TRUE(window);
    // The available geometry leaves out areas such as a task bar, so this can differ from the
    // middle of the whole screen.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the frame's border, which is known only once the window shows.
    const QPoint border = window->geometry().topLeft() - window->frameGeometry().topLeft();
    // The tolerance grows with the border: one of 4 by 28 pixels gives 2 * 32 + 2 = 66. With no
    // border, 2 pixels remain for the rounding of the two centres.
    EXPECT_LE((window->frameGeometry().center() - middle).manhattanLength(), 2 * border.manhattanLength() + 2);

    window->resize(330, 310);
    // The stored bytes are in Qt's own geometry format, so they are restored into a hidden widget
    // and its size is compared. A frame that is not stored yet ends the check before the pointer
    // is used.
    const auto kept = [] {
        const auto frame = DefaultsStore::standard().data(AppleMLShowCategoriesVC::frameAutosaveName);
        QWidget probe;
        return frame && probe.restoreGeometry(QByteArray(reinterpret_cast<const char*>(frame->data()),
                                                          qsizetype(frame->size()))) &&
               probe.size() == QSize(330, 310);
    };
    runUntil(kept);
    // Checked again because the result of the wait above is not used.
    EXPECT_TRUE(kept());
    // Closes only now, since closing stores the frame as well and would hide a missing save during
    // the resize.
    window->close();
    AppleMLShowCategoriesVC::makeClassifier = settings;
    MainQueue::unbind();
}

} // namespace
} // namespace tarnivo
