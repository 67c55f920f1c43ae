/*
 * Damages five small documents in repeatable ways and checks that reading them still comes to an
 * end. One test calls the in-process readers directly, the other sends each damaged file through
 * ScrivletXPC. Both draw on the same fixtures and the same 31 variants of each, and neither checks
 * what text comes out of a damaged file.
 */
#include <random>

#include <gtest/gtest.h>

#include "content/OfficeDocumentReader.h"
#include "content/RTFReader.h"
#include "content/client/ScrivletXPC.h"
#include "core/RunLoop.h"
#include "platform/html/reader/HTMLReader.h"
#include "tests/content/ContentFixtures.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

struct Fixture {
    // The extension picks the reader in the first test; the second test uses the whole name for
    // the file on disk.
    const char* name;
    std::string bytes;
};

std::vector<Fixture> fixtures()
{
    return {
        {"doc.pdf", test::pdfWithPages({"first page words", "second page"})},
        {"doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Hello \\'e9\\u8364? {\\b bold}\\par end}"},
        {"doc.docx", test::docxWithParagraphs("<w:p><w:r><w:t>docx words</w:t><w:tab/></w:r></w:p>")},
        {"doc.odt", test::odtWithBody("<text:p>odt<text:s text:c=\"2\"/>words</text:p>")},
        {"doc.html", "<html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>html words</p></body>"},
    };
}

// Truncations, zero fills and seeded byte mutations of one fixture.
std::vector<std::string> damaged(const std::string& good)
{
    std::vector<std::string> variants;
    // Needs a non-empty document, because of the size - 1 here and in the distribution below. A
    // document of 90 bytes is cut to 0, 1, 30, 45 and 89.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), good.size() / 3, good.size() / 2, good.size() - 1})
        variants.push_back(good.substr(0, cut));
    variants.push_back(std::string(good.size(), '\0'));
    std::string zeroTail = good;
    // The length stays the same and the first half intact, so a reader gets past the opening bytes
    // before it meets the damage.
    std::fill(zeroTail.begin() + static_cast<long>(good.size() / 2), zeroTail.end(), '\0');
    variants.push_back(zeroTail);
    // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
    std::mt19937 random(20);
    for (int i = 0; i < 24; ++i) {
        std::string mutated = good;
        std::uniform_int_distribution<std::size_t> at(0, mutated.size() - 1);
        // Changes one to six bytes: i = 0 draws one position, i = 5 six, and i = 6 one again. The
        // same position may be drawn twice.
        for (int k = 0; k <= i % 6; ++k)
            mutated[at(random)] = static_cast<char>(random());
        variants.push_back(mutated);
    }
    return variants;
}

// Our own readers in process: damage gives no text or some text, never a fault (run under the
// sanitizers in CI).
TEST(DamagedDocuments, OurReadersSurviveDamage)
{
    for (const auto& fixture : fixtures()) {
        for (const auto& bytes : damaged(fixture.bytes)) {
            // PDF matches none of the branches and is read only in the service test. What is
            // neither RTF, HTML nor PDF is opened as a zip archive.
            const std::string_view name = fixture.name;
            if (name.ends_with(".rtf"))
                (void)RTFReader::plainText(bytes);
            else if (name.ends_with(".html"))
                (void)HTMLReader::text({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            else if (!name.ends_with(".pdf"))
                (void)OfficeDocumentReader::plainText(ZipArchive(ZipArchive::Bytes(bytes.begin(), bytes.end())));
        }
    }
}

// Every reader behind the real service: each damaged file answers (text, nothing or an error) and
// the application side goes on.
TEST(DamagedDocuments, TheServiceAnswersEveryDamagedFile)
{
    auto runLoop = std::make_shared<RunLoop>();
    MainQueue::bind(runLoop);
    {
        ScrivletCommunications comms(NotifyChannel::create(ScrivletCommunications::names()));
        ScrivletXPC::Options options;
        options.comms = &comms;
        options.activities = ActivityController::make();
        options.silentCallLimit = std::chrono::seconds(60);
        ScrivletXPC xpc(options);
        test::TempFolder folder;
        int answered = 0;
        for (const auto& fixture : fixtures()) {
            const auto file = folder.path / fixture.name;
            test::writeFile(file, fixture.bytes);
            // The undamaged file has to give a result first; otherwise the answers for its
            // variants would say nothing about damage.
            auto good = xpc.scrivlet(file, false, Scrivlet::noLimit, false);
            ASSERT_TRUE(good.result) << fixture.name;
            for (const auto& bytes : damaged(fixture.bytes)) {
                test::writeFile(file, bytes);
                auto answer = xpc.scrivlet(file, false, Scrivlet::noLimit, false);
                // An error only when the service itself broke; then the next call starts another.
                if (answer.error) {
                    EXPECT_EQ(answer.error->domain, ScrivletXPC::errorDomain) << fixture.name;
                }
                ++answered;
            }
            runLoop->runUntilIdle();
        }
        // Each fixture has 5 cuts, 1 all-zero copy, 1 with a zeroed tail and 24 mutations, so 31
        // variants and 155 answers in all.
        EXPECT_EQ(answered, 5 * 31);
    }
    // The inner scope has destroyed the service objects by now. Work still queued on the loop runs
    // here, before the main queue is unbound.
    runLoop->runUntilIdle();
    MainQueue::unbind();
}

} // namespace
} // namespace tarnivo
