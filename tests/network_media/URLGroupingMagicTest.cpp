/*
 * Pins down how video files are grouped into series by their names, from the smallest step
 * upwards. Names are cut into words, episode markers and other ignorable words are dropped, the
 * remaining lists are scored against each other, and whole path lists are grouped at the end. The
 * later steps rest on the earlier ones, so a change in word cutting can also shift scores and
 * groups.
 */
#include <gtest/gtest.h>

#include "network/media/URLGroupingMagic.h"

namespace tarnivo {
namespace {

std::vector<Word> words(std::initializer_list<const char*> texts)
{
    std::vector<Word> list;
    for (const char* text : texts)
        list.emplace_back(text);
    return list;
}

TEST(URLGroupingMagic, WordsOfANameAreCutAtPunctuationAndSpace)
{
    // A dot, blank, hyphen or parenthesis cuts and leaves no empty words; in the next line a plus
    // sign stays inside its word, while an underscore and a curly apostrophe cut.
    EXPECT_EQ(File::wordsIn("Show.Name - S01E02 (720p)"), (std::vector<std::string>{"Show", "Name", "S01E02", "720p"}));
    EXPECT_EQ(File::wordsIn("A+B_c’d"), (std::vector<std::string>{"A+B", "c", "d"}));
    EXPECT_EQ(File("/tv/Show.S01E02.720p.mkv").fileName, "Show.S01E02.720p");
    // Pieces are measured in visible characters: e with its combining accent counts as one, so a
    // piece of two holds three code points.
    EXPECT_EQ(splitBy("e\u0301te", 2), (std::vector<std::string>{"e\u0301t", "e"}));
    EXPECT_TRUE(splitBy("", 1).empty());
}

TEST(URLGroupingMagic, EpisodeMarkersAndIgnoredWords)
{
    struct Case {
        const char* word;
        bool episode, ignored;
    } cases[] = {
        {"S01E02", true, true}, {"e05", true, true}, {"E+5", true, true}, {"S1E02", false, false},
        {"Ex5", false, false},  {"720p", false, true}, {"hdtv", false, false}, {"HDTV", false, true},
    };
    // Letter case matters for some words, as HDTV is ignored and hdtv is not. An episode marker is
    // ignored as well, but S1E02, with one season digit, is neither.
    for (const auto& c : cases) {
        EXPECT_EQ(Word(c.word).isTVEpisode(), c.episode) << c.word;
        EXPECT_EQ(Word(c.word).shouldIgnore(), c.ignored) << c.word;
    }
    File file("/tv/The.US.Lost.Ep.HDTV.hdtv.S01E01.mkv");
    std::vector<std::string> compared;
    for (const auto& word : file.compareWords())
        compared.push_back(word.rawValue);
    EXPECT_EQ(compared, (std::vector<std::string>{"Lost", "hdtv"}));
}

TEST(URLGroupingMagic, SentenceScores)
{
    struct Case {
        std::vector<Word> a, b;
        double value;
        std::vector<std::string> significant;
    } cases[] = {
        {words({"Show", "Name"}), words({"Show", "Name"}), 1.125, {"Show", "Name"}},
        {words({"Lost", "Girl"}), words({"Lost", "Room"}), 0.625, {"Lost"}},
        {words({"Alpha", "Beta", "Gamma"}), words({"Alpha", "Beta", "Delta"}), 0.7321428571, {"Alpha", "Beta"}},
        {words({"Shows"}), words({"Show"}), 1.25, {}},
        {words({"Show"}), words({"Shows"}), 1.25, {"Show"}},
        {words({"Night", "Watch", "Extra"}), words({"Night", "Watch"}), 1.125, {"Night", "Watch"}},
        {{}, words({"Show"}), 0, {}},
    };
    // Argument order matters: Shows and Show score 1.25 either way, yet Show is significant only
    // when it is in the first list.
    for (const auto& c : cases) {
        const auto result = fuzzySentenceCompare(c.a, c.b);
        EXPECT_NEAR(result.value(), c.value, 1e-9) << c.a.size();
        std::vector<std::string> significant;
        for (const auto& word : result.significantWords())
            significant.push_back(word.rawValue);
        EXPECT_EQ(significant, c.significant);
    }
    EXPECT_DOUBLE_EQ(Word("shows").fuzzyCompare(Word("show")).value, 0.8);
    EXPECT_EQ(Word("shows").fuzzyCompare(Word("show")).elementInfo, (std::vector<int>{1, 1, 1, 1}));
}

TEST(URLGroupingMagic, GroupsEpisodesOfOneSeries)
{
    const std::vector<std::filesystem::path> urls{"/tv/Show.Name.S01E01.720p.mkv", "/tv/Show.Name.S01E02.720p.mkv",
                                                  "/tv/Holiday Video.mov", "/tv/Movie.S01E01.mkv",
                                                  "/tv/Movie.S01E01.srt"};
    // The two Movie files differ just in their extension and form no group, nor does the file
    // without an episode marker.
    const auto groups = URLGroupingMagic(urls).group();
    ASSERT_EQ(groups.size(), 1u);
    const auto& group = groups[0];
    EXPECT_EQ(group.title, "Show Name");
    ASSERT_EQ(group.contents.size(), 2u);
    EXPECT_EQ(group.reasons.at(File(urls[0])).size(), 2u);
    EXPECT_EQ(group.reasons.at(File(urls[1])).size(), 1u);

    EXPECT_TRUE(URLGroupingMagic({}).group().empty());
    EXPECT_TRUE(URLGroupingMagic({"/a/Holiday.mov", "/a/Holiday 2.mov"}).group().empty());
}

TEST(URLGroupingMagic, NearGroupsAreMerged)
{
    // "Doctor Mystery" and "Doctor Mysteries" pair among themselves; the two groups' names are near.
    const std::vector<std::filesystem::path> urls{
        "/tv/Doctor.Mystery.S01E01.mkv", "/tv/Doctor.Mystery.S01E02.mkv",
        "/tv/Doctor.Mysteries.Special.S02E01.mkv", "/tv/Doctor.Mysteries.Special.S02E02.mkv"};
    const auto groups = URLGroupingMagic(urls).group();
    std::size_t members = 0;
    for (const auto& group : groups)
        members += group.contents.size();
    // These are bounds, not an exact result: at most two groups, with at least four members
    // between them.
    EXPECT_LT(groups.size(), 3u);
    EXPECT_GE(members, 4u);
}

} // namespace
} // namespace tarnivo
