/*
 * Drives the importers and readers beneath the Scrivlet engine one by one and compares their text,
 * pages and progress with exact expectations. The import functions take a path and push pieces to
 * callbacks, so the raw-text and PDF tests write a file, pass in the handlers of Collected and
 * look at what it gathered. RTFReader, OfficeDocumentReader and HTMLReader work on bytes or an
 * archive and return an optional string, without a value for input they refuse. The nesting, part
 * and text limits come from the readers' own constants, so these tests follow when those change.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "content/OfficeDocumentReader.h"
#include "content/RTFReader.h"
#include "content/ScrivletImporters.h"
#include "content/ZipArchive.h"
#include "platform/html/reader/HTMLReader.h"
#include "tests/content/ContentFixtures.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

// Gathers what an importer hands to its callbacks, in order of arrival. Both handlers capture
// this, so the object must stay in place and outlive the import. Nothing clears the lists, hence a
// fresh object for each run.
struct Collected {
    std::vector<std::string> text;
    std::vector<std::string> recognised;
    std::vector<float> progress;
    Scrivlet::ResultHandler handler(int stopAfter = -1)
    {
        return [this, stopAfter](const ScrivletResult& piece) {
            if (piece.text)
                for (const auto& p : *piece.text)
                    text.push_back(p.text);
            if (piece.ocrText)
                for (const auto& p : *piece.ocrText)
                    recognised.push_back(p.text);
            // True asks for more. With stopAfter 1 the first page makes the size 1, and 1 < 1 is
            // false, so the import is told to stop; a negative value lets it run on. Recognised
            // pages don't count.
            return stopAfter < 0 || int(text.size()) < stopAfter;
        };
    }
    Scrivlet::ProgressHandler progressHandler()
    {
        return [this](float p) { progress.push_back(p); };
    }
    std::string joined() const
    {
        std::string all;
        for (const auto& t : text)
            all += t;
        return all;
    }
};

TEST(RawText, ChunkBoundariesInsideCharactersLoseNothing)
{
    test::TempFolder folder;
    // Characters of 1, 2, 3 and 4 bytes, then b and é, 13 bytes in all. Chunks of 4 end after the
    // first byte of €, then halfway through U+1D11E, then after the first byte of the last é.
    const std::string text = "a\u00E9\u20AC\U0001D11Eb\u00E9";
    test::writeFile(folder.path / "t.txt", text);
    for (std::size_t chunk : {1, 2, 3, 4, 5, 7, 64}) {
        Collected c;
        ScrivletImporters::readRawText(folder.path / "t.txt", chunk, c.progressHandler(), {}, c.handler());
        EXPECT_EQ(c.joined(), text) << chunk;
        ASSERT_FALSE(c.progress.empty());
        EXPECT_EQ(c.progress.front(), 0);
        EXPECT_EQ(c.progress.back(), 100);
    }
}

TEST(RawText, DecodingFallbacksEmptyAndUnreadableFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"UTF-8", "caf\u00E9", {"caf\u00E9"}},
        {"ASCII", "plain", {"plain"}},
        // Not UTF-8: Mac OS Roman takes any byte (0x8E is é there).
        {"Mac OS Roman", "caf\x8E", {"caf\u00E9"}},
        {"empty", "", {}},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        test::writeFile(folder.path / "f", c.bytes);
        Collected collected;
        ScrivletImporters::importRawText(folder.path / "f", Scrivlet::noLimit, false,
                                         collected.progressHandler(), {}, collected.handler());
        EXPECT_EQ(collected.text, c.pages) << c.what;
    }
    Collected empty;
    test::writeFile(folder.path / "empty", "");
    ScrivletImporters::importRawText(folder.path / "empty", Scrivlet::noLimit, false, empty.progressHandler(),
                                     {}, empty.handler());
    // An empty file reports the starting 0 and no 100 after it.
    EXPECT_EQ(empty.progress, std::vector<float>{0});

    // What can't be read, or is no regular file (never opened, so the FIFO holds nothing up): one empty page.
    ASSERT_EQ(::mkfifo((folder.path / "pipe.txt").c_str(), 0600), 0);
    // The device gives zeros without end, so reading it would not finish. The kind of the link's
    // target has to count, not the link or its .txt name.
    std::filesystem::create_symlink("/dev/zero", folder.path / "zero.txt");
    for (const char* name : {"missing", "pipe.txt", "zero.txt", "."}) {
        Collected unread;
        ScrivletImporters::importRawText(folder.path / name, Scrivlet::noLimit, false, {}, {},
                                         unread.handler());
        // This differs from an empty file, which hands over no page at all.
        EXPECT_EQ(unread.text, std::vector<std::string>{""}) << name;
    }
}

TEST(RawText, ALimitedLengthReadsOnlyTheBeginning)
{
    // One line of 16 MiB; a limited import hands over its first characters as one page.
    test::TempFolder folder;
    // Eight characters as the limit counts them, but nine code points and 14 bytes, so a limit
    // counted in either of those would cut at another place.
    const std::string opening = "caf\u00E9 e\u0301\U0001D11E ";
    test::writeFile(folder.path / "line.txt", opening + std::string(16u << 20, 'x'));
    struct Case {
        std::int64_t maxLength;
        std::string page;
    };
    // Limit 7 ends just before the last space of the opening, and 4096 leaves room for 4088 x
    // after its eight characters. Even limit 0 hands over one page, an empty one.
    const Case cases[] = {
        {0, ""},
        {5, "caf\u00E9 "},
        // e and its combining accent are one character.
        {7, "caf\u00E9 e\u0301\U0001D11E"},
        {4096, opening + std::string(4096 - 8, 'x')},
    };
    for (const auto& c : cases) {
        Collected collected;
        ScrivletImporters::importRawText(folder.path / "line.txt", c.maxLength, false,
                                         collected.progressHandler(), {}, collected.handler());
        EXPECT_EQ(collected.text, std::vector<std::string>{c.page}) << c.maxLength;
        // Read no further than the beginning: progress stays below one percent of the file.
        ASSERT_FALSE(collected.progress.empty());
        // One percent of 16 MiB is about 168,000 bytes, so reading the whole line and cutting it
        // afterwards would fail here.
        EXPECT_LT(collected.progress.back(), 1) << c.maxLength;
    }
    // A file shorter than the limit is read whole; what can't be read is still one empty page.
    test::writeFile(folder.path / "short.txt", opening);
    for (const auto& [name, page] : {std::pair{"short.txt", opening}, {"missing.txt", std::string()}}) {
        Collected collected;
        ScrivletImporters::importRawText(folder.path / name, 4096, false, {}, {}, collected.handler());
        EXPECT_EQ(collected.text, std::vector<std::string>{page}) << name;
    }
}

TEST(RawText, TrimIncompleteUTF8Suffix)
{
    struct Case {
        std::string data, kept, cut;
    };
    // The lead byte tells how long a character is: 0xC3 two bytes, 0xE2 three, 0xF0 four. An end
    // with too few is cut off, as E2 82 is. The 0x80 bytes have no lead byte, so nothing that
    // follows could complete them and they stay.
    const Case cases[] = {
        {"ab", "ab", ""},
        {"a\xC3", "a", "\xC3"},
        {"a\xC3\xA9", "a\xC3\xA9", ""},
        {"a\xE2\x82", "a", "\xE2\x82"},
        {"\xF0\x9D\x84", "", "\xF0\x9D\x84"},
        {"\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E", ""},
        {"\x80\x80\x80", "\x80\x80\x80", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // A copy, because the call shortens its argument in place and returns what it cut.
        std::string data = c.data;
        EXPECT_EQ(ScrivletImporters::trimIncompleteUTF8Suffix(data), c.cut);
        EXPECT_EQ(data, c.kept);
    }
}

TEST(PDF, ProgressPerPageWholePagesAndItsOutputLine)
{
    test::TempFolder folder;
    test::writeFile(folder.path / "three.pdf", test::pdfWithPages({"alpha one", "beta two", "gamma three"}));
    struct Case {
        std::int64_t maxLength;
        std::vector<std::string> pages;
        std::vector<float> progress;
    };
    // Pages come whole, and the limit only decides whether another one follows: limit 1 still
    // gives all of "alpha one", limit 0 gives none. Progress after page i of 3 is i * 100 / 3, and
    // a closing 100 is added in each case, so the unlimited run ends with 100 twice.
    const Case cases[] = {
        {Scrivlet::noLimit, {"alpha one", "beta two", "gamma three"}, {0, 33.333332f, 66.666664f, 100, 100}},
        {1, {"alpha one"}, {0, 33.333332f, 100}},
        {0, {}, {0, 100}},
    };
    for (const auto& c : cases) {
        Collected collected;
        // googletest allows one stdout capture at a time, so each round must end its own. The
        // assertion that can leave the test comes after GetCapturedStdout for that reason.
        testing::internal::CaptureStdout();
        ScrivletImporters::importPDF(folder.path / "three.pdf", c.maxLength, false, collected.progressHandler(), {},
                                     collected.handler());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(collected.text.size(), c.pages.size()) << c.maxLength;
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_NE(collected.text[i].find(c.pages[i]), std::string::npos) << collected.text[i];
        EXPECT_EQ(collected.progress, c.progress) << c.maxLength;
        if (c.maxLength == Scrivlet::noLimit) {
            EXPECT_NE(out.find("importPDF: three.pdf 33.333332%\n"), std::string::npos) << out;
        }
    }
    // A handler that answers false stops after its page, with progress 100.
    Collected stopped;
    ScrivletImporters::importPDF(folder.path / "three.pdf", Scrivlet::noLimit, false, stopped.progressHandler(), {},
                                 stopped.handler(1));
    EXPECT_EQ(stopped.text.size(), 1u);
    EXPECT_EQ(stopped.progress, (std::vector<float>{0, 33.333332f, 100}));

    // The fewest digits that read back as the same float, with at least one after the point. The
    // output line checked above shows its percentage in this form.
    for (auto [value, text] : {std::pair{50.0f, "50.0"}, {33.333332f, "33.333332"}, {100.0f, "100.0"}, {0.5f, "0.5"}})
        EXPECT_EQ(ScrivletImporters::shortestFloat(value), text);
}

TEST(RTF, ControlWordsUnicodeCodePagesAndSkippedDestinations)
{
    struct Case {
        std::string rtf;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;}\f0 Hello\par World})",
         "Hello\nWorld"},
        {R"({\rtf1 a\tab b\line c\~d\{e\}\\})", "a\tb\nc\u00A0d{e}\\"},
        {R"({\rtf1 caf\'e9 \u8364? euro\uc2\u8364xy!})", "caf\u00E9 \u20AC euro\u20AC!"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "\u041F\u0440\u0438"},
        {R"({\rtf1\mac caf\'8e})", "caf\u00E9"},
        {R"({\rtf1{\*\generator Writer;}{\info{\title T}}Body{\*\unknown hidden} text})", "Body text"},
        {R"({\rtf1 a\bin3 {}}b})", "ab"},
        {"plain text", std::nullopt},
        {"{\\rtf1 " + std::string(RTFReader::maxNesting + 1, '{') + "deep", std::nullopt},
        {"{\\rtf1 " + std::string(RTFReader::maxNesting - 1, '{') + "deep", "deep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RTFReader::plainText(c.rtf), c.text) << c.rtf;
}

TEST(OfficeDocuments, ParagraphsTabsAndBreaks)
{
    struct Case {
        const char* what;
        std::string archive;
        std::optional<std::string> text;
    };
    // Each paragraph or heading ends with a line feed, even an empty one. Deleted text (w:delText)
    // and field codes (w:instrText) are left out, and text:c="3" turns one element into three
    // spaces. An archive with neither document part, or with markup that breaks off, gives no
    // value rather than an empty text.
    const Case cases[] = {
        {"docx",
         test::docxWithParagraphs("<w:p><w:r><w:t>One</w:t><w:tab/><w:t xml:space=\"preserve\"> two</w:t></w:r></w:p>"
                                  "<w:p><w:r><w:t>Three</w:t><w:br/><w:t>four</w:t><w:delText>gone</w:delText>"
                                  "<w:instrText>HYPERLINK</w:instrText></w:r></w:p>"),
         "One\t two\nThree\nfour\n"},
        {"odt",
         test::odtWithBody("<text:h>Title</text:h><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>"
                           "d</text:p>"),
         "Title\na   b\tc\nd\n"},
        // No entity is substituted and nothing outside the archive is read.
        {"external entity",
         test::zipWith({{"word/document.xml",
                         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:body><w:p><w:r><w:t>x&e;y</w:t></w:r></w:p></w:body></w:document>"}}),
         "xy\n"},
        // An entity reference leads out of the element tree: it is left out, and reading ends.
        {"odt entity",
         test::zipWith({{"content.xml",
                         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"loop\">]><office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                         "<text:p>a&e;b</text:p><text:p>c</text:p>&e;</office:text></office:body>"
                         "</office:document-content>"}}),
         "ab\nc\n"},
        {"docx entity outside text",
         test::zipWith({{"word/document.xml",
                         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"<w:p><w:r><w:t>in</w:t></w:r></w:p>\">]>"
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:body>&e;<w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>"}}),
         "x\n"},
        {"empty elements", test::odtWithBody("<text:p/><text:h>t<text:tab/></text:h>"), "\nt\t\n"},
        {"other zip", test::zipWith({{"a.txt", "a"}}), std::nullopt},
        {"broken xml", test::zipWith({{"content.xml", "<office:document"}}), std::nullopt},
    };
    for (const auto& c : cases) {
        ZipArchive archive(ZipArchive::Bytes(c.archive.begin(), c.archive.end()));
        EXPECT_EQ(OfficeDocumentReader::plainText(archive), c.text) << c.what;
    }
}

// A bomb costs no more than the limits: a part that inflates past its limit is refused before any
// work, and text that grows faster than the markup (a run of spaces per element) stops at its own.
TEST(OfficeDocuments, PartAndTextLimits)
{
    const std::string open = "<w:p><w:r><w:t>";
    const std::string close = "</w:t></w:r></w:p>";
    const std::string body(OfficeDocumentReader::maxPartSize, ' ');
    const auto zipOf = [](const std::string& bytes) { return ZipArchive(ZipArchive::Bytes(bytes.begin(), bytes.end())); };
    const auto bomb = zipOf(test::docxWithParagraphs(open + body + close));
    EXPECT_EQ(OfficeDocumentReader::plainText(bomb), std::nullopt);

    std::string spaces;
    // Each element takes 23 bytes and stands for 1000 spaces. The division rounds down and the + 1
    // makes up for it: with a limit of 2500, three elements would give 3000.
    for (std::size_t i = 0; i < OfficeDocumentReader::maxTextSize / 1000 + 1; ++i)
        spaces += "<text:s text:c=\"1000\"/>";
    const auto wide = zipOf(test::odtWithBody("<text:p>" + spaces + "</text:p>"));
    const auto text = OfficeDocumentReader::plainText(wide);
    ASSERT_TRUE(text);
    // Text is cut at exactly its limit, without the paragraph's line feed, whereas a part over its
    // limit gives no value at all.
    EXPECT_EQ(text->size(), OfficeDocumentReader::maxTextSize);
}

TEST(HTML, TextWhitespaceAndDeclaredEncoding)
{
    struct Case {
        std::string html;
        std::optional<std::string> text;
    };
    // The title is kept while style and script are dropped. The inline b element joins its
    // neighbour as "ab", but title and paragraphs are set apart by one space. Either form of meta
    // decides the decoding: E9 is é in windows-1252, and BF E0 D8 is Cyrillic in iso-8859-5.
    const Case cases[] = {
        {"<p>two  words</p>", "two words"},
        {"<html><head><title>T</title><style>p{}</style><script>var x;</script></head>"
         "<body><p>a<b>b</b></p><p>c</p></body></html>",
         "T ab c"},
        {"<html><head><meta charset=\"windows-1252\"></head><body>caf\xE9</body></html>", "caf\u00E9"},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-5\"></head>"
         "<body>\xBF\xE0\xD8</body></html>",
         "\u041F\u0440\u0438"},
        {"<p>caf\xC3\xA9</p>", "caf\u00E9"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLReader::text({reinterpret_cast<const std::uint8_t*>(c.html.data()), c.html.size()}), c.text)
            << c.html;
}

// What the readers' parser meets in a page (bytes its declared encoding can't convert) is no output of
// the service's: nothing reaches standard error.
TEST(HTML, DamagedEncodingsWriteNothingToStandardError)
{
    // In Shift JIS 0x81 opens a two-byte character, and 0xFF can't be its second byte.
    const std::string bad = "\x81\xFF\x82 words";
    const std::string html = "<html><head><meta charset=\"shift_jis\"></head><body>" + bad + "</body></html>";
    const std::string docx = test::zipWith(
        {{"word/document.xml", "<?xml version=\"1.0\" encoding=\"shift_jis\"?><w:document "
                               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                               "<w:p><w:r><w:t>" + bad + "</w:t></w:r></w:p></w:body></w:document>"}});
    test::TempFolder folder;
    const auto captured = folder.path / "stderr";
    std::fflush(stderr);
    // Standard error is replaced at the descriptor, so writes that bypass the stderr stream are
    // caught too. The duplicate keeps the original for putting it back.
    const int saved = ::dup(STDERR_FILENO);
    const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, STDERR_FILENO);
    ::close(into);
    (void)HTMLReader::text({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
    (void)OfficeDocumentReader::plainText(ZipArchive(ZipArchive::Bytes(docx.begin(), docx.end())));
    // Flushed while the descriptor still leads to the file; buffered text would otherwise go to
    // the restored standard error and be missed below.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(test::readFile(captured), "");
}

// Only the source has a limit: one paragraph of 12 million characters is read to its last word.
TEST(HTML, ALongPageIsReadToItsEnd)
{
    std::string words;
    for (int i = 0; i < 4'000'000; ++i)
        words += "ab ";
    const std::string html = "<html><body><p>" + words + "zebra</p></body></html>";
    const auto text = HTMLReader::text({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
    ASSERT_TRUE(text);
    // 4,000,000 times 3 characters plus the 5 of zebra make 12,000,005. The words stand one space
    // apart, so collapsing white space takes nothing away.
    EXPECT_EQ(text->size(), words.size() + 5);
    EXPECT_TRUE(text->ends_with("ab zebra"));
}

} // namespace
} // namespace tarnivo
