/*
 * Runs whole files through the Scrivlet engine and checks which ones it accepts and what text or
 * word counts come back. Apart from the page-size test, which only computes, each test fills its
 * own temporary folder, so the name and bytes given there decide how a file is treated. The
 * answers of canScrivletFrom and canScrivletFromName are held against what importFileText then
 * delivers, and wordsInFile is checked for the counts made from such files.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "content/Scrivlet.h"
#include "content/ScrivletImporters.h"
#include "content/VisionTextCollector.h"
#include "platform/vision/text/TextRecognizer.h"
#include "tests/content/ContentFixtures.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

// A small real document kept in tests/content/documents.
std::filesystem::path documentFixture(const std::string& name)
{
    return std::filesystem::path(TARNIVO_CONTENT_DOCUMENTS) / name;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(Scrivlet, ImporterChoiceForEveryRule)
{
    test::TempFolder folder;
    const std::string png = test::pngOfWords("HELLO");
    struct Case {
        const char* name;
        std::string content;
        bool useOCR;
        bool canImport;             // canScrivletFrom
        bool readWithoutRaw;        // importFileText gives a result with raw import off
        bool readWithRaw;           // ... and with it on
    };
    // The two picture.png rows hold the same bytes and differ only in useOCR, which alone gives
    // the picture an importer. The unknown.qqq9 content begins with a NUL, so its string needs the
    // explicit length of 10; as a plain literal it would be empty.
    const Case cases[] = {
        {"notes.txt", "plain words", false, true, true, true},
        {"NOTES.TXT", "plain words", false, true, true, true},
        // Always-raw extensions in any case, whatever the type table says.
        {"data.JSON", "{\"k\": 1}", false, true, true, true},
        {"page.html", "<p>web page</p>", false, true, true, true},
        {"doc.pdf", test::pdfWithPages({"pdf words"}), false, true, true, true},
        {"letter.rtf", "{\\rtf1 rich}", false, true, true, true},
        {"report.docx", test::docxWithParagraphs("<w:p><w:r><w:t>docx</w:t></w:r></w:p>"), false, true, true, true},
        {"essay.odt", test::odtWithBody("<text:p>odt</text:p>"), false, true, true, true},
        {"memo.doc", test::readFile(documentFixture("words.doc")), false, true, true, true},
        // A Word name on what no reader takes: it has an importer, which gives no text.
        {"junk.doc", "not a document", false, true, false, false},
        // A precompiled header conforms to plain text but is read only raw.
        {"prefix.pch", "header bytes", false, false, false, true},
        // Web archives get no importer.
        {"saved.webarchive", "archive bytes", false, false, false, true},
        {"picture.png", png, true, true, true, true},
        {"picture.png", png, false, false, false, true},
        {"unknown.qqq9", std::string("\x00\x01\x02 binary", 10), false, false, false, true},
    };
    Scrivlet engine;
    for (const auto& c : cases) {
        const auto file = folder.path / c.name;
        test::writeFile(file, c.content);
        EXPECT_EQ(engine.canScrivletFrom(file, c.useOCR), c.canImport) << c.name;
        EXPECT_EQ(engine.canScrivletFromName(c.name, c.useOCR), c.canImport) << c.name;
        // The second argument switches raw import. With it off, four rows besides junk.doc give no
        // result; with it on, as below, those four do and junk.doc still doesn't.
        EXPECT_EQ(engine.importFileText(file, false, Scrivlet::noLimit, c.useOCR).has_value(), c.readWithoutRaw)
            << c.name;
        EXPECT_EQ(engine.importFileText(file, true, Scrivlet::noLimit, c.useOCR).has_value(), c.readWithRaw)
            << c.name;
        // Removed before the next row, because picture.png comes twice and notes.txt and NOTES.TXT
        // are one file wherever names ignore case.
        std::filesystem::remove(file);
    }
    EXPECT_FALSE(engine.canScrivletFrom(folder.path / "missing.txt", false));
    // An empty file read raw yields nothing at all.
    test::writeFile(folder.path / "empty.txt", "");
    EXPECT_FALSE(engine.importFileText(folder.path / "empty.txt", false, Scrivlet::noLimit, false));
}

// Word 97–2003 documents and RTFD folders are read as the other rich-text documents are, their length
// limit included.
TEST(Scrivlet, WordDocumentsAndRTFDFoldersGiveTheirText)
{
    test::TempFolder folder;
    std::filesystem::copy_file(documentFixture("words.doc"), folder.path / "memo.doc");
    const auto rtfd = folder.path / "notes.rtfd";
    std::filesystem::create_directory(rtfd);
    test::writeFile(rtfd / "TXT.rtf", "{\\rtf1\\ansi Folder \\u233? text\\par}");
    // maxLength counts characters from the start: 4 keeps "Word" and 6 keeps "Folder".
    const struct {
        std::filesystem::path file;
        std::int64_t maxLength;
        std::string text;
    } cases[] = {
        {folder.path / "memo.doc", Scrivlet::noLimit, "Word words caf\u00E9 notes\nSecond paragraph"},
        {folder.path / "memo.doc", 4, "Word"},
        {rtfd, Scrivlet::noLimit, "Folder \u00E9 text"},
        {rtfd, 6, "Folder"},
    };
    Scrivlet engine;
    for (const auto& c : cases) {
        EXPECT_TRUE(engine.canScrivletFrom(c.file, false)) << c.file;
        const auto result = engine.importFileText(c.file, false, c.maxLength, false);
        ASSERT_TRUE(result && result->text && result->text->size() == 1u) << c.file;
        std::string text = result->text->at(0).text;
        // Line feeds at the end are dropped before comparing, so the expected strings leave open
        // whether a reader closes its last paragraph with one. The line feed between the two
        // paragraphs of memo.doc is still checked.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        EXPECT_EQ(text, c.text) << c.file;
    }
    EXPECT_TRUE(engine.canScrivletFromName("memo.DOC", false));
    // A damaged document fails its reader and gives no text.
    test::writeFile(folder.path / "damaged.doc",
                    test::readFile(folder.path / "memo.doc").substr(0, 3000) + std::string(500, '\xFF'));
    EXPECT_FALSE(engine.importFileText(folder.path / "damaged.doc", false, Scrivlet::noLimit, false));
    // An RTFD folder without its text gives none.
    std::filesystem::remove(rtfd / "TXT.rtf");
    EXPECT_FALSE(engine.importFileText(rtfd, false, Scrivlet::noLimit, false));
}

TEST(Scrivlet, RecognisesPicturesAndPairsPDFPages)
{
    test::TempFolder folder;
    test::writeFile(folder.path / "words.png", test::pngOfWords("PRINTED WORDS"));
    Scrivlet engine;
    auto picture = engine.importFileText(folder.path / "words.png", false, Scrivlet::noLimit, true);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->text);
    ASSERT_TRUE(picture->ocrText);
    EXPECT_TRUE(contains(picture->ocrText->at(0).text, "PRINTED")) << picture->ocrText->at(0).text;

    test::writeFile(folder.path / "two.pdf", test::pdfWithPages({"FIRST PAGE", "SECOND PAGE"}, 36));
    // With OCR on, a PDF gives both its stored text and the recognised text, one entry per page in
    // each list, so page i of one can be matched with page i of the other.
    auto pdf = engine.importFileText(folder.path / "two.pdf", false, Scrivlet::noLimit, true);
    ASSERT_TRUE(pdf && pdf->text && pdf->ocrText);
    ASSERT_EQ(pdf->text->size(), 2u);
    ASSERT_EQ(pdf->ocrText->size(), 2u);
    EXPECT_TRUE(contains(pdf->ocrText->at(1).text, "SECOND")) << pdf->ocrText->at(1).text;

    // Each page counts the better of its two readings, not their sum.
    auto counts = engine.wordsInFile(folder.path / "two.pdf", true);
    // PAGE stands once on each of the two pages, which makes 2; adding both readings would give 4,
    // and 2 instead of 1 for FIRST.
    EXPECT_EQ(counts["page"], 2u);
    EXPECT_EQ(counts["first"], 1u);
    auto textOnly = engine.wordsInFile(folder.path / "two.pdf", false);
    EXPECT_EQ(textOnly["page"], 2u);
}

TEST(Scrivlet, PagesForRecognitionAreRenderedWithinThePixelLimit)
{
    EXPECT_EQ(VisionTextCollector::renderResolution(612, 792), 72.0);
    for (auto [width, height] : {std::pair{14400.0, 14400.0}, {200.0, 1e6}, {9000.0, 9000.0}}) {
        const double scale = VisionTextCollector::renderResolution(width, height) / 72.0;
        EXPECT_LT(scale, 1.0);
        // A bitmap has whole pixels, so both sides are rounded up before multiplying. This matters
        // most for the page of 200 by 1,000,000 points, where one more pixel across adds a whole
        // column along the long side.
        EXPECT_LE(std::ceil(width * scale) * std::ceil(height * scale), double(TextRecognizer::maxPixels));
    }
}

TEST(Scrivlet, WordsInFileCountsTextAndLeavesUnsupportedFilesEmpty)
{
    test::TempFolder folder;
    test::writeFile(folder.path / "a.txt", "The cat, the CAT; the end. " + std::string(33, 'x'));
    Scrivlet engine;
    // Case is ignored and punctuation cut off, so The, the and the make 3. The run of 33 letters
    // is over the 32 a word may have and is left out.
    const Scrivlet::WordCounts expected{{"the", 3}, {"cat", 2}, {"end", 1}};
    EXPECT_EQ(engine.wordsInFile(folder.path / "a.txt", false), expected);
    // No importer takes this name, and wordsInFile doesn't fall back to raw text, so the readable
    // words in the file aren't counted.
    test::writeFile(folder.path / "b.qqq9", std::string("\x00\x01 words here", 13));
    EXPECT_TRUE(engine.wordsInFile(folder.path / "b.qqq9", false).empty());
    // A cancelled count adds nothing for the pieces after the cancel.
    EXPECT_TRUE(engine.wordsInFile(folder.path / "a.txt", false, {}, [] { return true; }).empty());
}

} // namespace
} // namespace tarnivo
