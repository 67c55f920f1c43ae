/*
 * Tests the file preview from its loading function up to the windows that use it. Preview::load
 * turns a path into one kind of content: image, text, media, facts or a message. The view loads in
 * the background and shows the answer for the latest path, and the panel feeds the view from a
 * selection once that has rested. Time is moved by hand and answers arrive through the run loop,
 * so the tests advance the clock first and then run the loop until the content is there. Windows
 * that delete themselves later need their deferred deletions sent explicitly.
 */
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/FilePreviewView.h"
#include "inspector/ui/PreviewPanel.h"

#include "tests/core/UtilsTestSupport.h"
#include "tests/inspector_ui/InspectorUiTestSupport.h"
#include "tests/platform_media/MediaTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnivo {
namespace {

using Preview = FilePreviewView;

struct PreviewTest : test::WidgetsTest {
    // The media backend the program chooses at its start (and the probe for itself).
    PreviewTest() { qputenv("QT_MEDIA_BACKEND", "ffmpeg"); }
    // The loop comes first in the fixture, so it outlives the views and panels that a test
    // creates.
    test::ScopedRunLoop main;
    test::TempFolder folder;
    std::vector<std::string> thumbnailed;
    // A page of a PDF only for "good.pdf"; records what was asked.
    Preview::Thumbnails thumbnails = [this](const std::string& path, int, const std::atomic<bool>&) {
        // Recorded before the name is looked at, so refused files are in the list too.
        thumbnailed.push_back(path);
        if (!path.ends_with("good.pdf"))
            return std::optional<QImage>();
        QImage page(10, 14, QImage::Format_RGB32);
        page.fill(Qt::white);
        return std::optional<QImage>(page);
    };

    std::string path(const std::string& name) const { return (folder.path / name).string(); }
    std::string file(const std::string& name, const std::string& bytes)
    {
        test::writeFile(path(name), bytes);
        return path(name);
    }
    std::string picture(const std::string& name)
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(QImageWriter(QString::fromStdString(path(name)), "png").write(image));
        return path(name);
    }
    // Loads on the calling thread and is never cancelled, so the tests of the content need no
    // loop.
    Preview::Content load(const std::string& file) const
    {
        std::atomic<bool> cancelled{false};
        return Preview::load(file, thumbnails, cancelled);
    }
};

TEST_F(PreviewTest, EachKindOfFileGetsItsPreviewAndBadOnesAClearMessage)
{
    // The placeholder makes a wrong kind of content show up as a failed comparison instead of an
    // exception.
    const auto message = [](const Preview::Content& content) {
        const auto* shown = std::get_if<Preview::Message>(&content);
        return shown ? shown->text.toStdString() : std::string("(no message)");
    };
    const auto image = load(picture("photo.png"));
    ASSERT_TRUE(std::holds_alternative<Preview::Image>(image));
    EXPECT_EQ(std::get<Preview::Image>(image).image.size(), QSize(40, 30));
    EXPECT_TRUE(message(load(file("damaged.png", "\x89PNG\r\n\x1a\n broken"))).starts_with("Can't show this image"));
    // The bytes are only a PDF header. Whether there is a page depends on the stubbed thumbnails,
    // which go by the file's name, so good.pdf and bad.pdf differ in nothing else.
    EXPECT_TRUE(std::holds_alternative<Preview::Image>(load(file("good.pdf", "%PDF-1.4\n"))));
    EXPECT_EQ(message(load(file("bad.pdf", "%PDF-1.4\n"))), "Can't show this document: it is damaged or locked.");
    EXPECT_EQ(message(load(path("gone.txt"))), "The file is no longer there.");

    // The text arrives unchanged, with its markup; the format tells the view how to render it.
    // Short files are neither cut nor wrapped inside words.
    const struct {
        const char* name;
        const char* bytes;
        Preview::Text::Format format;
    } texts[] = {
        {"notes.txt", "plain words", Preview::Text::Format::plain},
        {"page.html", "<html><body><p>rich</p></body></html>", Preview::Text::Format::html},
        {"readme.md", "# Title\n\nbody", Preview::Text::Format::markdown},
    };
    for (const auto& text : texts) {
        const auto content = load(file(text.name, text.bytes));
        const auto* shown = std::get_if<Preview::Text>(&content);
        ASSERT_TRUE(shown) << text.name;
        EXPECT_EQ(shown->text.toStdString(), text.bytes);
        EXPECT_EQ(shown->format, text.format) << text.name;
        EXPECT_FALSE(shown->cut);
        EXPECT_FALSE(shown->wrapAnywhere) << text.name;
    }

    // Anything else, a folder and a FIFO (never opened, so nothing blocks): the facts.
    std::filesystem::create_directory(path("folder"));
    // Opening a FIFO for reading blocks until something opens it for writing, so a preview that
    // tried would hang here.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // The length is explicit because the data begins with a zero byte.
    for (const auto& other : {file("data.bin", std::string("\0\1\2\3", 4)), path("folder"), path("pipe")}) {
        const auto content = load(other);
        ASSERT_TRUE(std::holds_alternative<Preview::Facts>(content)) << other;
        EXPECT_EQ(std::get<Preview::Facts>(content).name.toStdString(), std::filesystem::path(other).filename());
    }
    EXPECT_EQ(std::get<Preview::Facts>(load(path("folder"))).kind, "Folder");
    EXPECT_FALSE(std::ranges::count(thumbnailed, path("pipe"))) << "a FIFO is never read";
}

TEST_F(PreviewTest, AHugeTextFileShowsItsBeginningAtOnce)
{
    // 10 GB, sparse: only the beginning is ever read.
    const auto huge = file("huge.txt", std::string(1000, 'a') + "\xC3\xA9");
    // Grows the file without writing: the new part is a hole that takes no space and reads as
    // zeros.
    ASSERT_EQ(::truncate(huge.c_str(), 10'000'000'000LL), 0);
    // Opened without O_TRUNC, which would throw away the size just set.
    const int fd = ::open(huge.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // A two-byte character across the cut is left out whole.
    const std::string around = std::string(Preview::textPreviewBytes - 1 - 1002, 'b') + "\xC3\xA9";
    // The file begins with 1000 + 2 = 1002 bytes, and the filler goes on from there up to
    // textPreviewBytes - 1. The two-byte character therefore starts on the last byte of the
    // preview and ends just past it.
    ASSERT_EQ(::pwrite(fd, around.data(), around.size(), 1002), static_cast<ssize_t>(around.size()));
    ::close(fd);
    const auto content = load(huge);
    const auto* text = std::get_if<Preview::Text>(&content);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->cut);
    // One byte less than the limit: the half character is dropped.
    EXPECT_EQ(text->text.toUtf8().size(), static_cast<qsizetype>(Preview::textPreviewBytes - 1));
    // A character cut in half would be decoded as a replacement character.
    EXPECT_FALSE(text->text.contains(QChar::ReplacementCharacter));
    // Half a megabyte without a space is wrapped anywhere, or laying it out would hold the window.
    EXPECT_TRUE(text->wrapAnywhere);
}

TEST_F(PreviewTest, TheViewShowsTheLatestFileAndTellsOfAFileRemovedMeanwhile)
{
    Preview view(nullptr, thumbnails);
    // The second call comes before the loop has run, so the answer for a.txt is already out of
    // date when it could arrive.
    view.show(file("a.txt", "first"));
    view.show(file("b.txt", "second"));
    ASSERT_TRUE(main.loop->runUntil([&] { return view.content().has_value(); }));
    EXPECT_EQ(std::get<Preview::Text>(*view.content()).text, "second") << "the older answer is dropped";
    std::filesystem::remove(path("b.txt"));
    view.show(path("b.txt"));
    ASSERT_TRUE(main.loop->runUntil([&] { return std::holds_alternative<Preview::Message>(*view.content()); }));
    // Clears the view at once, without a run of the loop.
    view.show(std::nullopt);
    EXPECT_FALSE(view.content());
}

TEST_F(PreviewTest, SoundPlaysAndDamagedMediaEndsInAMessage)
{
    const auto sound = load(file("tone.wav", test::wave()));
    // The message is fetched only if the assertion fails; for media content the get would throw.
    ASSERT_TRUE(std::holds_alternative<Preview::Media>(sound)) << std::get<Preview::Message>(sound).text.toStdString();
    EXPECT_FALSE(std::get<Preview::Media>(sound).video);

    Preview view(nullptr, thumbnails);
    view.show(path("tone.wav"));
    ASSERT_TRUE(main.loop->runUntil([&] { return view.content().has_value(); }));
    EXPECT_TRUE(std::holds_alternative<Preview::Media>(*view.content()));
    // Without a sound output the view says why Play would bring nothing.
    const auto* note = view.findChild<QLabel*>("filePreviewSoundNote");
    const auto* play = view.findChild<QToolButton*>();
    ASSERT_TRUE(note && play);
    // Whether there is a sound output depends on the machine, so the test asks Qt and expects the
    // matching state: a hidden note and an enabled Play button, or the reverse.
    const bool silent = QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(note->isHidden(), !silent);
    EXPECT_EQ(play->isEnabled(), !silent);
    if (silent)
        EXPECT_EQ(note->text(), "No sound output is available, so this sound can't be played.");
    // The player would fall over this one: it never gets it.
    view.show(file("broken.mp4", test::damagedMp4()));
    ASSERT_TRUE(main.loop->runUntil([&] { return std::holds_alternative<Preview::Message>(*view.content()); }));
    EXPECT_TRUE(std::get<Preview::Message>(*view.content()).text.startsWith("Can't play this file"));
}

TEST_F(PreviewTest, AdvancedInfoIsOneWindowPerPathWithEveryDigestOfTheFile)
{
    const auto empty = file("empty", "");
    // Needs a file system that supports user extended attributes. The window lists their names,
    // not their values.
    ASSERT_EQ(::setxattr(empty.c_str(), "user.a", "1", 1, 0), 0);
    ASSERT_EQ(::setxattr(empty.c_str(), "user.b", "2", 1, 0), 0);
    auto* window = AdvancedInfoWindow::show(empty);
    EXPECT_EQ(AdvancedInfoWindow::show(empty), window);
    EXPECT_NE(AdvancedInfoWindow::show(path("./empty")), window) << "paths compare as written";
    EXPECT_EQ(AdvancedInfoWindow::all().size(), 2u);
    EXPECT_EQ(window->attributesField().text(), "user.a, user.b");

    // The click hides the button and starts the calculation in the background.
    window->calculateButton().click();
    EXPECT_TRUE(window->calculateButton().isHidden());
    ASSERT_TRUE(main.loop->runUntil([&] { return !window->isCalculating(); }));
    QStringList digests;
    for (auto* field : window->digestFields())
        digests << field->text();
    // The file is empty, so these are the digests of no input at all, in the order of the window's
    // fields. The last one is split over two literals.
    EXPECT_EQ(digests, QStringList({
                           "31d6cfe0d16ae931b73c59d7e0c089c0",
                           "d41d8cd98f00b204e9800998ecf8427e",
                           "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                           "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
                           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                           "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
                           "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
                           "63b931bd47417a81a538327af927da3e",
                       }));
    EXPECT_TRUE(window->readTimeField().text().endsWith(" seconds."));

    std::filesystem::create_directory(path("folder"));
    auto* folderWindow = AdvancedInfoWindow::show(path("folder"));
    EXPECT_TRUE(folderWindow->calculateButton().isHidden()) << "folders get no digests";
    EXPECT_EQ(folderWindow->typeField().text(), "inode/directory"); // the MIME type a Linux user knows
    std::ofstream(path("notes.md")) << "# Notes\n";
    auto* markdownWindow = AdvancedInfoWindow::show(path("notes.md"));
    EXPECT_EQ(markdownWindow->typeField().text(), "text/markdown");
    // The Close key closes it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(markdownWindow->window(), 60'000));
    // Sent only after the window has become active, since shortcuts are matched against the active
    // window.
    QTest::keyClick(markdownWindow->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(markdownWindow->window()->isVisible());

    for (const auto& open : std::vector<AdvancedInfoWindow*>{window, folderWindow})
        open->window()->close();
    QApplication::processEvents();
    // processEvents leaves deferred deletions alone when no event loop is running, so they are
    // sent here; until then the closed windows would still be listed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Four windows were opened and three closed, so the one for "./empty" is left.
    EXPECT_EQ(AdvancedInfoWindow::all().size(), 1u);
    EXPECT_NE(AdvancedInfoWindow::show(empty), nullptr) << "a closed window's path gets a new one";
    // Takes both pointers before closing, so that the list isn't indexed while it shrinks.
    for (const auto& open : std::vector<AdvancedInfoWindow*>{AdvancedInfoWindow::all()[0].get(),
                                                             AdvancedInfoWindow::all()[1].get()})
        open->window()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is shared by the whole process: a window left over would be counted by whatever
    // runs next.
    EXPECT_TRUE(AdvancedInfoWindow::all().empty());
}

TEST_F(PreviewTest, ThePanelFollowsTheSelectionItsKeysMoveOnceItRests)
{
    QWidget window;
    std::vector<UINode::Ptr> rows;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        rows.push_back(test::row(test::result(file(name, name))));
    std::size_t selected = 0;
    std::vector<int> forwarded;
    // The panel gets its owner, a function that returns the selection and one that takes the keys
    // it doesn't use. The last stands in for a results list: whichever key comes, it selects the
    // next row and stops at the last.
    PreviewPanel::toggle({&window, [&] { return std::vector<UINode::Ptr>{rows[selected]}; },
                          [&](QKeyEvent& key) {
                              forwarded.push_back(key.key());
                              selected = std::min(selected + 1, rows.size() - 1);
                          }});
    auto* panel = PreviewPanel::shown();
    ASSERT_TRUE(panel);
    std::vector<std::string> shown;
    // Records each path whose content was shown, which is how the test sees that a row was
    // skipped.
    panel->preview().contentShown = [&] { shown.push_back(*panel->preview().path()); };
    // Moves the clock by the whole delay, then waits for the background load of the selected row.
    const auto rest = [&] {
        main.clock->advance(PreviewPanel::restDelay);
        ASSERT_TRUE(main.loop->runUntil([&] { return !shown.empty() && shown.back() == rows[selected]->fileURL; }));
    };
    // An ASSERT inside a lambda leaves only the lambda, so the test itself has to stop here.
    ASSERT_NO_FATAL_FAILURE(rest());

    // A click into the text shown leaves the keys to the panel; they reach the focus, as typed keys do.
    auto* text = panel->findChild<QWidget*>("filePreviewText");
    ASSERT_TRUE(text && text->isVisibleTo(panel));
    if (text->focusPolicy() & Qt::ClickFocus) // what a click does to the focus
        text->setFocus(Qt::MouseFocusReason);
    // Goes to the focused child if there is one, as typing would, and otherwise to the panel.
    const auto type = [&](QKeyEvent key) {
        QApplication::sendEvent(panel->focusWidget() ? panel->focusWidget() : panel, &key);
    };
    // Every key but Space and Escape is the results view's: an arrow, or a letter that finds a row.
    for (const auto& [key, text] : {std::pair(Qt::Key_Down, QString()), std::pair(Qt::Key_T, QString("t"))}) {
        type(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        // Too short for the selection to come to rest: Down moves from row 0 to row 1, and T moves
        // on to row 2 before row 1 is loaded.
        main.clock->advance(0.1);
        main.loop->runUntilIdle();
    }
    EXPECT_EQ(forwarded, (std::vector<int>{Qt::Key_Down, Qt::Key_T}));
    ASSERT_NO_FATAL_FAILURE(rest());
    EXPECT_EQ(shown, (std::vector<std::string>{rows[0]->fileURL, rows[2]->fileURL})) << "the row passed over is not read";

    type(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    // Closing only schedules the deletion; sending it now lets shown() report that the panel is
    // gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PreviewPanel::shown()) << "Space closes it";
}

TEST_F(PreviewTest, WithSeveralRowsSelectedThePanelStepsThroughThem)
{
    QWidget window;
    std::vector<UINode::Ptr> rows;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        rows.push_back(test::row(test::result(file(name, name))));
    std::vector<UINode::Ptr> selection = rows;
    // The selection is captured by reference, so a later assignment to it is what the panel reads
    // on its next reload.
    PreviewPanel::toggle({&window, [&] { return selection; }, [](QKeyEvent&) {}});
    auto* panel = PreviewPanel::shown();
    ASSERT_TRUE(panel);
    // No object name is given, so the counter has to be the label that findChild meets first.
    auto* counter = panel->findChild<QLabel*>();
    auto* previous = panel->findChild<QToolButton*>("previewPrevious");
    auto* next = panel->findChild<QToolButton*>("previewNext");
    ASSERT_TRUE(counter && previous && next);
    // Lets the delay pass, then waits until the panel shows the row's file.
    const auto showsRow = [&](std::size_t index) {
        main.clock->advance(PreviewPanel::restDelay);
        return main.loop->runUntil([&] { return panel->shownPath() == rows[index]->fileURL; });
    };
    ASSERT_TRUE(showsRow(0));
    EXPECT_EQ(counter->text(), "1 of 3");
    EXPECT_FALSE(previous->isEnabled());
    // Two clicks without a rest between them go straight from the first row to the third, where
    // Next has nowhere left to go.
    next->click();
    next->click();
    ASSERT_TRUE(showsRow(2));
    EXPECT_EQ(counter->text(), "3 of 3");
    EXPECT_FALSE(next->isEnabled());
    previous->click();
    ASSERT_TRUE(showsRow(1));
    EXPECT_EQ(counter->text(), "2 of 3");

    // The selection changes: the row shown stays while it is still selected, else the first one.
    selection = {rows[1], rows[2]};
    PreviewPanel::reloadIfVisible(&window);
    // The second row was showing and is still selected, now as the first of two.
    EXPECT_EQ(counter->text(), "1 of 2");
    selection = {rows[0]};
    PreviewPanel::reloadIfVisible(&window);
    // The row that was showing is no longer selected, so the panel falls back to the first of the
    // new selection.
    ASSERT_TRUE(showsRow(0));
    // A single row needs neither counter nor buttons.
    EXPECT_EQ(counter->text(), "");
    EXPECT_FALSE(next->isVisibleTo(panel));
    // The panel's functions refer to variables of this test, so it has to be closed and deleted
    // before they go.
    panel->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tarnivo
