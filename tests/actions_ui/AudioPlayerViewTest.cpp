/*
 * Drives an AudioPlayerView through its item model, its buttons and key events, with generated
 * files in a temporary folder and a DefaultsStore on disk. What is known of a file arrives later
 * through the main queue, which the fixture binds to Qt's loop. The test therefore counts the
 * factsChanged calls for each path and runs the loop until the expected count is reached. Rows are
 * addressed by number, so the later steps depend on the order in which the drops built the list.
 */
#include "actions/ui/AudioPlayerView.h"

#include "core/DefaultsStore.h"
#include "core/ui/QtMainQueue.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/platform_media/MediaTestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {
namespace {

struct AudioPlayerViewTest : test::WidgetsTest {
    AudioPlayerViewTest()
    {
        // The backend the program chooses at its start (and the probe for itself).
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        MainQueue::bind(std::make_shared<QtMainQueue>());
    }
    // Runs after the test body has ended, so the view local to it is already gone when the queue
    // is unbound.
    ~AudioPlayerViewTest() override { MainQueue::unbind(); }

    test::TempFolder folder;
    // Initialised from folder, which must stay declared before it.
    DefaultsStore store{folder.path / "defaults.json"};

    std::string file(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder.path / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The caller owns the result. The order of the paths is kept, and it matters, because the
    // first file decides whether a drop is taken.
    static QMimeData* drag(const std::vector<std::string>& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data->setUrls(urls);
        return data;
    }
    // sendEvent calls the widget's handler before it returns, so the event can live on the stack
    // and direct effects can be checked on the next line.
    static void press(QWidget* widget, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(widget, &event);
    }
};

// Audio files dropped from outside join the list with their tags; other files are refused; the keys
// play, pause and remove; a damaged file gets a player that never sees it.
TEST_F(AudioPlayerViewTest, PlaysDroppedFilesFromTheKeysAndSurvivesADamagedOne)
{
    const auto tone = file("tone.wav", test::wave());
    // INAM, IPRD and IART are the RIFF INFO tags for title, product (shown as the album) and
    // artist.
    const auto tagged = file("tagged.wav", test::wave({{"INAM", "Tune"}, {"IPRD", "Best of"}, {"IART", "Ana"}}));
    const auto broken = file("broken.m4a", test::damagedMp4());
    const auto notes = file("notes.txt", "text");
    AudioPlayerView view(nullptr, &store);
    view.resize(400, 300);
    view.show();
    std::vector<std::string> answered;
    // The capture copies the view's own handler before the assignment replaces it. It is called
    // first, so the view has taken in the facts by the time the path is counted.
    view.vc().factsChanged = [&, shown = view.vc().factsChanged](const std::string& path) {
        shown(path);
        answered.push_back(path);
    };
    const auto answers = [&](const std::string& path) { return std::count(answered.begin(), answered.end(), path); };
    for (auto* button : {view.previousButton(), view.playPauseButton(), view.nextButton()})
        EXPECT_FALSE(button->isEnabled()) << "an empty list";

    auto* items = view.outlineView()->model();
    // The tone alone would be accepted, but the text file comes first and the whole drop is
    // refused.
    const std::unique_ptr<QMimeData> refused(drag({notes, tone}));
    EXPECT_FALSE(items->canDropMimeData(refused.get(), Qt::LinkAction, -1, -1, {})) << "the first file decides";
    EXPECT_FALSE(items->dropMimeData(refused.get(), Qt::LinkAction, -1, -1, {}));
    const std::unique_ptr<QMimeData> two(drag({tone, tagged}));
    ASSERT_TRUE(items->canDropMimeData(two.get(), Qt::LinkAction, -1, -1, {}));
    ASSERT_TRUE(items->dropMimeData(two.get(), Qt::LinkAction, -1, -1, {}));
    const std::unique_ptr<QMimeData> damaged(drag({broken}));
    // Dropped at row 0, the damaged file goes before the two already there, so the rows are broken
    // 0, tone 1, tagged 2.
    ASSERT_TRUE(items->dropMimeData(damaged.get(), Qt::LinkAction, 0, 0, {}));
    EXPECT_EQ(view.vc().musicFiles(), (std::vector<std::string>{broken, tone, tagged}));
    EXPECT_EQ(test::readBack(store).array(AudioPlayerVC::audioFilesKey)->size(), 3u);
    for (auto* button : {view.previousButton(), view.playPauseButton(), view.nextButton()})
        EXPECT_TRUE(button->isEnabled());

    // The damaged file is answered too, only without facts, so all three counts reach 1.
    runUntil([&] { return answers(tagged) == 1 && answers(tone) == 1 && answers(broken) == 1; });
    const auto cell = [&](int row, int column) { return items->index(row, column).data().toString(); };
    EXPECT_EQ(items->headerData(1, Qt::Horizontal, Qt::UserRole).toString(), "duration");
    EXPECT_EQ(cell(2, 0), "tagged");
    EXPECT_EQ(cell(2, 1), "0.00");
    EXPECT_EQ(cell(2, 2), "Ana");
    EXPECT_EQ(cell(0, 1), "") << "nothing known of the damaged file";
    EXPECT_FALSE(items->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    const std::unique_ptr<QMimeData> out(items->mimeData({items->index(1, 0)}));
    EXPECT_EQ(out->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(tone))}) << "rows drag out as files";

    view.outlineView()->setFocus();
    view.outlineView()->setCurrentIndex(items->index(0, 0));
    press(view.outlineView(), Qt::Key_Return);
    // The list of answers is never cleared: the first came from the drop, the second follows the
    // Return key.
    runUntil([&] { return answers(broken) == 2; });
    ASSERT_NE(view.mediaPlayer(), nullptr) << "a player all the same";
    EXPECT_TRUE(view.mediaPlayer()->source().isEmpty());
    EXPECT_EQ(view.titleText()->text(), "broken");

    view.outlineView()->setCurrentIndex(items->index(2, 0));
    press(view.outlineView(), Qt::Key_Return);
    // The player may be null while the loop runs, so it is tested before its source is read.
    runUntil([&] {
        return view.mediaPlayer() && view.mediaPlayer()->source() == QUrl::fromLocalFile(QString::fromStdString(tagged));
    });
    EXPECT_EQ(view.titleText()->text(), "\"Tune\", Best of\nAna");

    // The button is named for what it would do next: "Pause" after the first Space means playing,
    // "Play" after the second means paused.
    press(view.outlineView(), Qt::Key_Space);
    EXPECT_EQ(view.playPauseButton()->accessibleName(), "Pause");
    press(view.outlineView(), Qt::Key_Space);
    EXPECT_EQ(view.playPauseButton()->accessibleName(), "Play");

    view.outlineView()->setCurrentIndex(items->index(0, 0));
    press(view.outlineView(), Qt::Key_Delete);
    EXPECT_EQ(view.vc().musicFiles(), (std::vector<std::string>{tone, tagged}));
    EXPECT_EQ(items->rowCount(), 2);
    // Deleting the current row must not leave a neighbour selected, or a second Delete would
    // remove that one too.
    EXPECT_TRUE(view.outlineView()->selectionModel()->selectedRows().isEmpty());
}

TEST(AudioPlayerTimecode, ShowsMinutesOrHours)
{
    // 187'900 ms is 187 whole seconds, 3 minutes and 7 seconds, with the last 900 ms cut off and
    // not rounded up. The hour appears from 3'600'000 ms on, and then the minutes get two digits.
    // A negative position counts as 0.
    const std::pair<qint64, QString> cases[] = {
        {0, "0:00"}, {187'900, "3:07"}, {3'599'000, "59:59"}, {3'600'000, "1:00:00"}, {-5, "0:00"},
    };
    for (const auto& [milliseconds, text] : cases)
        EXPECT_EQ(AudioPlayerView::timecode(milliseconds), text) << milliseconds;
}

} // namespace
} // namespace tarnivo
