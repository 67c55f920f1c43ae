/*
 * Checks that probing a media file yields its tags and duration if it can be played, and nothing
 * if it is damaged, noise or missing. The fixture writes generated bytes into a temporary folder
 * and passes the path on, so each probe reads a real path. The parser of the JSON facts is tested
 * apart, on text alone.
 */
#include "platform/media/MediaProbe.h"

#include "tests/core/TempFolder.h"
#include "tests/platform_media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {
namespace {

struct MediaProbeTest : ::testing::Test {
    // The backend the program chooses at its start.
    MediaProbeTest() { setenv("QT_MEDIA_BACKEND", "ffmpeg", 1); }
    test::TempFolder folder;
    std::string file(const std::string& name, const std::string& bytes)
    {
        const auto path = (folder.path / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// The probe answers the tags and the duration of a file the player opens, nothing for one it refuses
// or that isn't there, and the player in our process never sees either.
TEST_F(MediaProbeTest, AnswersTheFactsOfPlayableFilesOnly)
{
    const auto tagged = MediaProbe::open(file("tagged.wav", test::wave({{"INAM", "Morning \"Tune\""},
                                                                        {"IPRD", "Best of"},
                                                                        {"IART", "Ana Ri"}})));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->title, "Morning \"Tune\"");
    EXPECT_EQ(tagged->album, "Best of");
    EXPECT_EQ(tagged->authors, std::vector<std::string>{"Ana Ri"});
    ASSERT_TRUE(tagged->durationSeconds);
    // 800 samples at 8000 per second last 0.1 s; the tolerance allows for rounding.
    EXPECT_NEAR(*tagged->durationSeconds, 0.1, 0.02);

    const auto plain = MediaProbe::open(file("plain.wav", test::wave()));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->title);
    EXPECT_TRUE(plain->authors.empty());

    EXPECT_FALSE(MediaProbe::open(file("broken.mp4", test::damagedMp4())));
    // Without a RIFF header the .wav name alone does not make a file playable.
    EXPECT_FALSE(MediaProbe::open(file("noise.wav", std::string(100, '\x13'))));
    EXPECT_FALSE(MediaProbe::open((folder.path / "missing.wav").string()));
}

TEST(MediaProbeFacts, TakesOnlyFieldsOfTheirType)
{
    // A field of the wrong type is dropped alone and the others stay: [1,"B"] keeps "B". Text that
    // is not a complete JSON object gives no facts at all.
    const struct {
        std::string text;
        std::optional<MediaFacts> facts;
    } cases[] = {
        {R"({"title":"T","album":"A","authors":["B","C"],"duration":187.9})", MediaFacts{"T", "A", {"B", "C"}, 187.9}},
        {R"({})", MediaFacts{}},
        {R"({"title":5,"album":null,"authors":"B","duration":"3"})", MediaFacts{}},
        {R"({"authors":[1,"B"],"duration":-1})", MediaFacts{{}, {}, {"B"}, {}}},
        {R"(["T"])", std::nullopt},
        {"{\"title\":", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaProbe::parseFacts(c.text), c.facts) << c.text;
}

} // namespace
} // namespace tarnivo
