/*
 * Exercises the shared text preview window: loading files and rows, finding the query's words,
 * stepping through the matches and reading large files piece by piece. The window is reached
 * through show, which also brings an open one back, and it is gone once it has been closed and its
 * deferred deletion has run. Loading ends through the run loop, so tests wait until isLoading is
 * false before they look at the text, the selection or the counter. Rows additionally wait for the
 * selection to rest, which the tests control with the clock.
 */
#include "inspector/ui/TextPreviewWindow.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/inspector_ui/InspectorUiTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarnivo {
namespace {

// The window is held by a plain pointer that becomes invalid once the window is closed and
// deleted, so a test that closes it must fetch a new one.
struct TextPreviewTest : test::WidgetsTest {
    test::ScopedRunLoop main;
    test::TempFolder folder;
    // What the extraction answers for a document; set only while no file loads.
    std::optional<std::string> extracted;
    // The callback reads the member at the time of the call, so a test can change the answer
    // between two documents.
    const TextPreviewWindow::Environment environment{
        .extract = [this](const std::string&, const std::atomic<bool>&) { return extracted; }};
    TextPreviewWindow* window = TextPreviewWindow::show(environment);

    // Asks shared() for the window instead of using the member, which may point to a deleted one.
    // This body runs before the members are destroyed, so the window is gone while its environment
    // still exists.
    ~TextPreviewTest() override
    {
        if (auto* open = TextPreviewWindow::shared())
            open->window()->close();
        QApplication::processEvents();
        // processEvents leaves deferred deletions in the queue; they are sent explicitly, or the
        // window would live on into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string file(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder.path / name).string();
        test::writeFile(path, bytes);
        return path;
    }
    // An assertion can end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void showAndWait(const std::string& path, std::vector<std::string> words)
    {
        window->showFile(path, std::move(words));
        ASSERT_TRUE(main.loop->runUntil([&] { return !window->isLoading(); }));
    }
    std::string selected() const { return window->textView().textCursor().selectedText().toStdString(); }
    // A hidden label counts as no counter, even if it still holds an old text.
    std::string counter() const
    {
        return window->statusLabel().isHidden() ? std::string() : window->statusLabel().text().toStdString();
    }
};

TEST_F(TextPreviewTest, OpenedEmptyItSaysWhereItsTextComesFromUntilAFileShows)
{
    EXPECT_EQ(window->textView().placeholderText(),
              "Select a result in a query window whose inspector is hidden to see its text here.");
    ASSERT_NO_FATAL_FAILURE(showAndWait(file("empty.txt", ""), {}));
    EXPECT_EQ(window->textView().placeholderText(), "");
}

TEST_F(TextPreviewTest, ShownAgainPastTheScreensEdgeItComesInside)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The top left corner lands 100 pixels from the bottom right of the usable area, so a larger
    // window reaches past the edge until show moves it back.
    window->window()->move(area.bottomRight() - QPoint(100, 100));
    TextPreviewWindow::show(environment);
    EXPECT_TRUE(area.contains(window->window()->frameGeometry()));
}

TEST_F(TextPreviewTest, TheQuerysWordsAreFoundAndSteppedThroughInTheirOrder)
{
    // The file has 11 + 4 + 3 = 18 units, the shown text 16, as two of the four line feeds are
    // dropped. The match at 4 gives 4 / 18 = 22%; counting the shown text would give 25%.
    ASSERT_NO_FATAL_FAILURE(showAndWait(file("pets.txt", "Dog cat dog\n\n\n\nend"), {"cat", "dog"}));
    EXPECT_EQ(window->window()->windowTitle(), "Text Preview: pets.txt");
    EXPECT_EQ(window->textView().toPlainText(), "Dog cat dog\n\nend") << "at most two line feeds in a row";
    EXPECT_EQ(window->searchField().text(), "cat dog");
    EXPECT_EQ(counter(), "1/3 22%") << "4 of the 18 units loaded";
    EXPECT_EQ(window->textView().textCursor().selectionStart(), 4);
    // The matches are ordered by word first and position second, ignoring case: cat at 4, then dog
    // at 0 and 8. Three steps forward therefore end at cat again, and one step back from there
    // reaches the last dog.
    window->step(TextPreviewFind::Direction::forward);
    EXPECT_EQ(window->textView().textCursor().selectionStart(), 0) << "the second word's matches follow";
    window->step(TextPreviewFind::Direction::forward);
    window->step(TextPreviewFind::Direction::forward);
    EXPECT_EQ(counter().substr(0, 3), "1/3") << "round from the last to the first";
    window->step(TextPreviewFind::Direction::backward);
    EXPECT_EQ(counter().substr(0, 3), "3/3");

    // Typed words: several spaces make no empty word; a word that is not there hides the counter.
    window->searchField().setText("  dog   ");
    window->searchFieldAction();
    // Only dog is left to search for, and its two matches make the total 2.
    EXPECT_EQ(counter().substr(0, 3), "1/2");
    window->searchField().setText("bird");
    window->searchFieldAction();
    EXPECT_EQ(counter(), "");
}

TEST_F(TextPreviewTest, AMovingSelectionIsReadOnlyWhereItRests)
{
    std::vector<UINode::Ptr> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(test::row(test::result(file("row" + std::to_string(i) + ".txt", "dog " + std::to_string(i)))));
    // Each row stays for 0.1 s, less than restDelay, and the next one starts the wait again, so
    // after twenty rows there is still no file.
    for (const auto& row : rows) {
        window->showRow(row, {"dog"});
        EXPECT_FALSE(window->isLoading()) << "nothing is read while the selection moves on";
        main.clock->advance(0.1);
        main.loop->runUntilIdle();
    }
    EXPECT_FALSE(window->file());
    main.clock->advance(TextPreviewWindow::restDelay);
    // Waits for the file as well, because isLoading is also false before the load has begun.
    ASSERT_TRUE(main.loop->runUntil([&] { return window->file() && !window->isLoading(); }));
    EXPECT_EQ(window->file(), rows.back()->fileURL);
    EXPECT_EQ(window->textView().toPlainText(), "dog 19");

    window->showRow(rows.back(), {"19"});
    main.clock->advance(TextPreviewWindow::restDelay);
    // Lets the due search start first; with the loop not yet run, isLoading could still be false
    // from before and the wait would end too early.
    main.loop->runUntilIdle();
    ASSERT_TRUE(main.loop->runUntil([&] { return !window->isLoading(); }));
    EXPECT_EQ(selected(), "19") << "the same row with other words is searched again";
}

TEST_F(TextPreviewTest, AMatchAfterEmojiAndCombiningMarksIsSelectedExactly)
{
    // Each emoji takes two UTF-16 units and the accent one of its own, so cat starts at unit 12,
    // though it is character 10 and byte 17. A cursor set with either of the other counts would
    // select the wrong text.
    ASSERT_NO_FATAL_FAILURE(showAndWait(file("faces.txt", "\U0001F600 cafe\u0301 \U0001F431 cat"), {"cat"}));
    EXPECT_EQ(selected(), "cat");
}

TEST_F(TextPreviewTest, AHugeTextFileOpensAtOnceAndIsReadFurtherOnDemand)
{
    const auto huge = file("huge.log", "needle at the start\n");
    // Lengthening the file this way leaves a hole that reads as zero bytes, so ten billion bytes
    // need not be written.
    ASSERT_EQ(::truncate(huge.c_str(), 10'000'000'000LL), 0);
    const std::string later = "needle in the second piece\n";
    const int fd = ::open(huge.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Ten bytes past chunkBytes puts the second needle wholly into the second piece, out of reach
    // of the first load.
    ASSERT_EQ(::pwrite(fd, later.data(), later.size(), TextPreviewWindow::chunkBytes + 10),
              static_cast<ssize_t>(later.size()));
    ::close(fd);
    ASSERT_NO_FATAL_FAILURE(showAndWait(huge, {"needle"}));
    // A megabyte without a space: wrapped anywhere, or laying it out takes minutes.
    EXPECT_EQ(window->textView().wordWrapMode(), QTextOption::WrapAnywhere);
    ASSERT_TRUE(window->textContent());
    EXPECT_EQ(window->textContent()->size(), TextPreviewWindow::chunkBytes);
    EXPECT_EQ(window->find().foundRanges().size(), 1u);
    // The second piece is added to the first, and the search then covers both: the size doubles
    // and the matches go from one to two.
    window->loadMore();
    ASSERT_TRUE(main.loop->runUntil([&] { return !window->isLoading(); }));
    EXPECT_EQ(window->textContent()->size(), 2 * TextPreviewWindow::chunkBytes);
    EXPECT_EQ(window->find().foundRanges().size(), 2u);
    EXPECT_EQ(window->find().currentRangeIndex(), 0) << "the current match stays";
}

TEST_F(TextPreviewTest, ADocumentWithoutTextLeavesTheViewEmptyAndAClosedWindowComesBackEmpty)
{
    ASSERT_NO_FATAL_FAILURE(showAndWait(file("scan.pdf", "%PDF-1.4\n"), {"cat"}));
    // The extraction has answered nothing so far, so there is no content at all, which is distinct
    // from an empty text.
    EXPECT_FALSE(window->textContent());
    EXPECT_TRUE(window->textView().toPlainText().isEmpty());
    EXPECT_EQ(counter(), "");
    EXPECT_EQ(window->window()->windowTitle(), "Text Preview: scan.pdf");

    extracted = "the cat sat";
    ASSERT_NO_FATAL_FAILURE(showAndWait(file("notes.pdf", "%PDF-1.4\n"), {"cat"}));
    EXPECT_EQ(selected(), "cat");
    // Ordinary text breaks between words where it can; breaking anywhere is kept for long
    // stretches without a space.
    EXPECT_EQ(window->textView().wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    window->window()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TextPreviewWindow::shared());
    // The old pointer is invalid by now, so the member takes the new window, which must not
    // remember the file or text of the closed one.
    window = TextPreviewWindow::show(environment);
    EXPECT_FALSE(window->file());
    EXPECT_TRUE(window->textView().toPlainText().isEmpty());
}

} // namespace
} // namespace tarnivo
