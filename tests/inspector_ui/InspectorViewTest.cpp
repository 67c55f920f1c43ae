/*
 * Drives one inspector column through its model and reads back what a user would meet: visible
 * texts, buttons, the clipboard and the revealed paths. A test hands rows to the model with update
 * and then checks the widgets, at once for what needs no loading, or after the run loop has
 * delivered the rest. Delays pass by advancing the fixture's clock, so a test decides exactly how
 * long a selection has rested. Tests about wrapping also show the view at its narrow width,
 * because sizes mean something only after a layout.
 */
#include "inspector/ui/FilePeekView.h"
#include "inspector/ui/InspectorView.h"

#include "core/ByteCountFormatter.h"
#include "platform/tags/LabelTagManager.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/inspector_ui/InspectorUiTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnivo {
namespace {

using Model = InspectorViewModel;

// The order of the members is a rule: tags borrows the defaults, the model keeps a pointer to
// tags, and the view is built on the model. Destruction runs the other way, so the view goes first
// and the run loop last.
struct InspectorViewTest : test::WidgetsTest {
    test::ScopedRunLoop main;
    test::TempFolder folder;
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    // The reader answers the same two tag names whatever it is asked about, so tag rows can be
    // expected without tags on the disk.
    LabelTagManager tags{*defaults, [](const std::string&) {
                             return Result<std::vector<std::string>>(std::vector<std::string>{"Red", "draft"});
                         }};
    std::shared_ptr<Model> model = Model::create({.tags = &tags});
    std::vector<std::string> revealed;
    // The image callback answers with no picture, and the reveal callback only records the path,
    // so no file manager opens during a test.
    InspectorView view{model, nullptr,
                       [](const std::string&, int, const std::atomic<bool>&) { return std::optional<QImage>(); },
                       [this](const std::string& path) { revealed.push_back(path); }};

    // Writes the bytes to disk as well as giving their count to the row, so the size shown agrees
    // with the file that previews and digests read.
    UINode::Ptr file(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder.path / name).string();
        test::writeFile(path, bytes);
        return test::row(test::result(path, false, bytes.size()));
    }
    QStringList texts() const { return test::shownTexts(view); }
    // Advancing comes first: the loop can then run what has just fallen due, and it returns when
    // nothing is left to do.
    void wait(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
    // A missing button ends this helper but not the calling test, so the message lists the texts
    // shown to explain the failures that follow.
    void click(const QString& name)
    {
        auto* button = test::shownButton(view, name);
        ASSERT_TRUE(button) << name.toStdString() << " in " << texts().join(" | ").toStdString();
        button->click();
    }
};

TEST_F(InspectorViewTest, EachStateOfTheModelHasItsView)
{
    EXPECT_TRUE(texts().isEmpty()) << "an empty selection shows an empty column";
    const auto a = file("a.txt", std::string(300, 'x')), b = file("b.txt", std::string(200, 'y'));
    model->update({a, b}, true);
    EXPECT_TRUE(texts().contains("2 items selected"));
    // The two sizes are added, 300 + 200 = 500, and formatted by the same function as the
    // expectation.
    EXPECT_TRUE(texts().contains(QString::fromStdString(byteCountFileText(500))));

    model->update({a}, true);
    // The details are held back by loadDelay, so the clock has to pass it before the loop can
    // bring the Tags heading.
    main.clock->advance(Model::loadDelay);
    ASSERT_TRUE(main.loop->runUntil([&] { return texts().contains("Tags"); }));
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("a.txt"));
    // std::get throws if the model holds another state than a single item, so this line checks the
    // state too.
    const auto& item = std::get<Model::Item>(model->state());
    EXPECT_TRUE(shown.contains(QString::fromStdString(item.kind + " - " + item.sizeText)));
    EXPECT_TRUE(shown.contains("Information"));
    EXPECT_FALSE(shown.contains("Where")) << "only with Show More";
    EXPECT_TRUE(shown.contains("Red") && shown.contains("draft")) << "one row per tag, in order";
    EXPECT_TRUE(shown.contains("Hashes") && shown.contains("Show Hashes"));
    EXPECT_TRUE(test::shownButton(view, "Show hex")) << "the peek toggle of a file";

    click("Show More");
    EXPECT_TRUE(texts().contains("Where"));
    EXPECT_TRUE(texts().contains(QString::fromStdString(a->fileURL)));
    EXPECT_TRUE(texts().contains("300 bytes"));
    EXPECT_TRUE(texts().contains("Show Less"));
    // Going straight from a to b keeps the column expanded, while passing through the selection of
    // two items below collapses it.
    model->update({b}, true);
    EXPECT_TRUE(view.showsMore()) << "kept from one single item to the next";
    model->update({a, b}, true);
    model->update({a}, true);
    EXPECT_FALSE(view.showsMore()) << "starts again after another state";

    std::filesystem::create_directory(folder.path / "sub");
    // The second argument of the result marks a folder. No time passes after this update, so the
    // checks see what the column shows right away.
    model->update({test::row(test::result((folder.path / "sub").string(), true))}, true);
    EXPECT_FALSE(texts().contains("Hashes")) << "folders get no digests";
    EXPECT_FALSE(test::shownButton(view, "Show hex"));
}

TEST_F(InspectorViewTest, ShowMoreNamesTheTypeByItsMimeType)
{
    // One identifier has a known MIME type and the other has none, which covers both outcomes:
    // public.mp3 becomes audio/mpeg, and com.example.unlisted is shown as it stands.
    auto typed = Model::create({.tags = &tags, .typeIdentifier = [](const std::string& path) {
                                    return std::optional<std::string>(path.ends_with(".mp3") ? "public.mp3"
                                                                                             : "com.example.unlisted");
                                }});
    InspectorView typedView{typed, nullptr,
                            [](const std::string&, int, const std::atomic<bool>&) { return std::optional<QImage>(); },
                            [](const std::string&) {}};
    for (const auto& [name, shown] :
         {std::pair{"song.mp3", "audio/mpeg"}, std::pair{"other.odd", "com.example.unlisted"}}) {
        typed->update({file(name, "ID3")}, true);
        main.clock->advance(Model::loadDelay);
        ASSERT_TRUE(main.loop->runUntil([&] { return test::shownTexts(typedView).contains("Information"); }));
        // The expansion survives the change to the second file, where the button reads Show Less;
        // looking for Show More there would give null.
        if (!typedView.showsMore())
            test::shownButton(typedView, "Show More")->click();
        const auto texts = test::shownTexts(typedView);
        EXPECT_TRUE(texts.contains(shown)) << name << ": " << texts.join(" | ").toStdString();
        EXPECT_FALSE(texts.contains("public.mp3")) << name;
    }
}

TEST_F(InspectorViewTest, HashesComeOnRequestAndCopyExactlyTheDigest)
{
    model->update({file("empty", "")}, true);
    click("Show Hashes");
    // Checked before the loop runs again: the click itself brings only the placeholder, and the
    // digests arrive later.
    EXPECT_TRUE(texts().contains("Calculating\u2026"));
    ASSERT_TRUE(main.loop->runUntil([&] { return texts().contains("MD5"); }));
    EXPECT_TRUE(texts().contains("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_TRUE(texts().contains("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    click("Copy SHA-1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    // In the narrowest column the longest digest breaks into lines inside it, and a selection of all
    // of it copies the digest alone.
    view.resize(280, 900);
    // Positions and heights are settled only for a shown widget, so the geometry checks wait for a
    // visible digest and for the pending layout events.
    view.show();
    auto* sha256 = view.findChild<QTextEdit*>("hashSHA-256");
    ASSERT_TRUE(sha256);
    ASSERT_TRUE(main.loop->runUntil([&] { return sha256->isVisible() && sha256->height() > 0; }));
    QApplication::processEvents();
    // The digest sits inside nested widgets; its corner is mapped into the view's coordinates so
    // that its right edge can be compared with the view's width.
    const QRect inView(sha256->mapTo(&view, QPoint(0, 0)), sha256->size());
    EXPECT_LE(inView.right(), view.width()) << "the digest goes past the column";
    for (auto* page : view.findChildren<QScrollArea*>())
        if (page->isVisible())
            EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "the column scrolls sideways";
    // These three checks belong together: the text is no wider than its viewport, takes at least
    // two lines, and fits the widget's height, with one pixel allowed for rounding.
    EXPECT_LE(sha256->document()->size().width(), sha256->viewport()->width());
    EXPECT_GE(sha256->document()->size().height(), sha256->fontMetrics().lineSpacing() * 2) << "wraps";
    EXPECT_LE(sha256->document()->size().height(), sha256->height() + 1) << "all its lines shown";
    // Breaks made by wrapping are not characters of the document, so the copy must hold 64 digits
    // without a line feed. The clipboard still has the SHA-1 digest until then, so a copy that
    // does nothing fails.
    sha256->selectAll();
    sha256->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(InspectorViewTest, InformationTextsTooLongForTheNarrowestColumnWrapWithAllTheirLinesShown)
{
    // An old date is written whole ("Dec 19, 2026, 12:47 AM"), wider than the values' column of the
    // narrowest inspector.
    auto r =
        test::result((folder.path / "a-file-with-a-long-name-in-the-narrow-column.txt").string(), false, 4);
    test::writeFile(r.path, "text");
    r.creationDate = r.modDate = r.lastAccessDate = 1'500'000'000;
    model->update({test::row(r)}, true);
    view.resize(280, 900);
    view.show();
    ASSERT_TRUE(main.loop->runUntil([&] { return texts().contains("Last opened"); }));
    click("Show More");
    QApplication::processEvents();
    // Counts the labels that really broke, since the loop would also pass if none of them had to.
    int wrapped = 0;
    for (auto* label : view.findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap())
            continue;
        // Integer division turns the needed height into whole lines: 34 pixels at a spacing of 16
        // give 2, which counts as wrapped.
        const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
        wrapped += lines > 1;
        // A label lower than the height its text needs at its present width would cut off the last
        // lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString() << " loses lines";
        EXPECT_LE(label->mapTo(&view, QPoint(label->width(), 0)).x(), view.width())
            << label->text().toStdString();
    }
    EXPECT_GT(wrapped, 0) << "the fixture has a text that needs more than one line";
}

TEST_F(InspectorViewTest, ThePreviewLoadsOnlyOnceTheSelectionRests)
{
    std::vector<UINode::Ptr> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(file("f" + std::to_string(i) + ".txt", "text " + std::to_string(i)));
    for (const auto& row : rows) {
        model->update({row}, true);
        // Twenty steps of 0.1 s make two seconds in all, yet nothing loads, because each update
        // starts the wait anew.
        wait(0.1);
        EXPECT_FALSE(view.preview().path()) << "nothing loads for a row passed over";
    }
    // The last row has already rested for 0.1 s; these 0.05 s bring it to 0.15 s, when its path
    // reaches the preview.
    wait(0.05);
    EXPECT_EQ(view.preview().path(), rows.back()->fileURL);
    ASSERT_TRUE(main.loop->runUntil([&] { return view.preview().content().has_value(); }));
    // The content is one of several kinds; get_if gives null for any other kind, which the
    // assertion catches before the text is read.
    const auto* text = std::get_if<FilePreviewView::Text>(&*view.preview().content());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "text 19");

    // The hex peek instead, for the same file; then a file removed meanwhile.
    click("Show hex");
    EXPECT_TRUE(view.showsPeek());
    EXPECT_TRUE(test::shownButton(view, "Show preview"));
    ASSERT_TRUE(main.loop->runUntil([&] { return view.peek().content().has_value(); }));
    // The peek shows bytes as hex digits, two for each: 74 65 78 74 is "text", the start of "text
    // 19".
    EXPECT_EQ(view.peek().shownText().substr(0, 8), "74657874");
    // The file goes before its row is selected, so the peek, still chosen from the previous item,
    // meets a path that no longer exists.
    std::filesystem::remove(rows.front()->fileURL);
    model->update({rows.front()}, true);
    wait(0.15);
    ASSERT_TRUE(main.loop->runUntil([&] { return view.peek().shownText() == "Can't read file"; }));
}

TEST_F(InspectorViewTest, AFoundItemShowsItsMatchAndRevealsItsContainer)
{
    const auto archive = file("notes.zip", "PK");
    FoundItem match;
    match.type = FoundItem::Category::summary;
    match.title = "the quarterly figures";
    // The node carries the match and, as its container, the archive's path; the checks and the
    // reveal below expect that path, not a place inside the archive.
    model->update({std::make_shared<UINode>(match, std::vector<std::string>{}, archive->fileURL, EnvironmentWindow{},
                                            nullptr)},
                  true);
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Text Match"));
    EXPECT_TRUE(shown.contains("the quarterly figures"));
    EXPECT_TRUE(shown.contains("Inside"));
    EXPECT_TRUE(shown.contains(QString::fromStdString(archive->fileURL)));
    EXPECT_FALSE(shown.contains("Location")) << "an empty location has no row";
    click("Reveal Container in File Manager");
    EXPECT_EQ(revealed, std::vector<std::string>{archive->fileURL});
}

} // namespace
} // namespace tarnivo
