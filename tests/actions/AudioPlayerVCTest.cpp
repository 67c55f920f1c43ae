/*
 * Checks an audio player controller against fake players and a fake file probe, with a playlist
 * kept in a temporary store. make() writes the list and builds the controller; its first callback
 * hands out a FakePlayer and records a PlayerLog in `players`, its second answers probes. Answers
 * arrive through the run loop, so tests call settle() or playing() before they look at a source or
 * a duration. Log entries survive their player, which lets a test see what was asked of it and
 * whether it has been released.
 */
#include "actions/AudioPlayerVC.h"

#include "core/DefaultsStore.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnivo {
namespace {

using Status = AudioPlayerVC::TimeControlStatus;

// What a player was asked; it outlives the player, which sets `released` when it goes.
struct PlayerLog {
    // Unset until setSource() is called, which for a refused file does not happen.
    std::optional<std::string> source;
    int plays = 0;
    int pauses = 0;
    // The value a player starts with, so a test can tell an untouched volume from a restored one.
    float volume = 1;
    Status status = Status::paused;
    bool released = false;
};

struct FakePlayer final : AudioPlayerVC::Player {
    explicit FakePlayer(std::shared_ptr<PlayerLog> log) : log(std::move(log)) {}
    ~FakePlayer() override { log->released = true; }
    void setSource(const std::string& path) override { log->source = path; }
    void play() override { ++log->plays; }
    void pause() override { ++log->pauses; }
    Status timeControlStatus() const override { return log->status; }
    float volume() const override { return log->volume; }
    void setVolume(float volume) override { log->volume = volume; }
    std::shared_ptr<PlayerLog> log;
};

struct AudioPlayerVCTest : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    std::vector<std::shared_ptr<PlayerLog>> players;
    // Files the player refuses; the others have a duration of 187 s and no tags.
    std::set<std::string> unplayable;
    std::size_t listed = 0; // distinct files of the list made
    std::size_t factsTold = 0;
    // Declared last, so it is destroyed first, while the store it points to and the logs its
    // callbacks use still exist.
    std::unique_ptr<AudioPlayerVC> vc;

    // settle() relies on one make() per test: `listed` is replaced here, while `factsTold` and
    // `players` run on.
    void make(const std::vector<std::string>& files)
    {
        store.set(AudioPlayerVC::audioFilesKey, DefaultsValue(files));
        listed = std::set(files.begin(), files.end()).size();
        vc = std::make_unique<AudioPlayerVC>(AudioPlayerVC::Environment{
            [this] {
                players.push_back(std::make_shared<PlayerLog>());
                return std::make_unique<FakePlayer>(players.back());
            },
            [this](const std::string& path) {
                // The extra 0.9 s shows whether a duration is cut or rounded: 3.07 against 3.08.
                return unplayable.contains(path) ? std::nullopt : std::optional(MediaFacts{{}, {}, {}, 187.9});
            },
            &store});
        vc->factsChanged = [this](const std::string&) { ++factsTold; };
    }
    // Waits for the answers of the probes asked so far: one per listed file, one per start.
    void settle()
    {
        // Two files listed and one player started make 2 + 1 = 3 answers. A file listed twice
        // counts once.
        ASSERT_TRUE(main.loop->runUntil([this] { return factsTold == listed + players.size(); }));
    }
    // The file the current player plays, once its probe answered.
    std::optional<std::string> playing()
    {
        // An ASSERT cannot be used in a function that returns a value, so a timeout is reported
        // here and the test goes on.
        EXPECT_NO_FATAL_FAILURE(settle());
        return vc->urlPlayer() ? players.back()->source : std::nullopt;
    }
    std::vector<std::string> stored()
    {
        // "(none)" tells a missing list from a stored empty one.
        const auto list = test::readBack(store).array(AudioPlayerVC::audioFilesKey);
        return list ? list->get<std::vector<std::string>>() : std::vector<std::string>{"(none)"};
    }
};

TEST_F(AudioPlayerVCTest, LoadsOnlyAStoredListOfStrings)
{
    // One element that is no string discards the whole list, so "/m/a.mp3" goes along with the 3.
    const struct {
        DefaultsValue stored;
        std::vector<std::string> files;
    } cases[] = {
        {DefaultsValue::array({"/m/a.mp3", "/m/b.mp3"}), {"/m/a.mp3", "/m/b.mp3"}},
        {DefaultsValue::array({"/m/a.mp3", 3}), {}},
        {DefaultsValue("/m/a.mp3"), {}},
        {DefaultsValue::array(), {}},
    };
    for (const auto& c : cases) {
        store.set(AudioPlayerVC::audioFilesKey, c.stored);
        // Neither a player factory nor a probe is given: loading has to work without them.
        AudioPlayerVC loaded({nullptr, nullptr, &store});
        EXPECT_EQ(loaded.musicFiles(), c.files) << c.stored.dump();
        EXPECT_EQ(loaded.buttonsEnabled(), !c.files.empty()) << "an empty playlist disables the buttons";
    }
}

// Every file of a drop goes in at the drop's index, in turn: between rows several end up in reverse
// order and one already listed moves there; at the end a listed one stays where it was.
TEST_F(AudioPlayerVCTest, DropsInsertAtTheIndexAndMoveFilesAlreadyListed)
{
    // For {x, y} at 1, x gives a x b c, then y at 1 gives a y x b c. The index refers to the list
    // before a listed file is taken out: a at 2 goes in front of c, giving b a c.
    const struct {
        std::vector<std::string> dropped;
        int index;
        std::vector<std::string> files;
    } cases[] = {
        {{"x", "y"}, -1, {"a", "b", "c", "x", "y"}},
        {{"x", "y"}, 3, {"a", "b", "c", "y", "x"}},
        {{"x", "y"}, 1, {"a", "y", "x", "b", "c"}},
        {{"c"}, 0, {"c", "a", "b"}},
        {{"a"}, 2, {"b", "a", "c"}},
        {{"b"}, 1, {"a", "b", "c"}},
        {{"a", "x"}, -1, {"a", "b", "c", "x"}},
        {{"a", "a"}, 2, {"b", "a", "c"}},
        {{}, 1, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        make({"a", "b", "c"});
        vc->acceptDrop(c.dropped, c.index);
        EXPECT_EQ(vc->musicFiles(), c.files) << c.index;
        EXPECT_EQ(stored(), c.files) << "saved after the drop";
    }
}

TEST_F(AudioPlayerVCTest, DurationsShowWholeMinutesAFullStopAndTwoDigitSeconds)
{
    // 187 s is 3 * 60 + 7, hence 3.07; hours are not split off, so 3600 s reads 60.00.
    const std::pair<std::int64_t, std::string> cases[] = {
        {187, "3.07"}, {59, "0.59"}, {600, "10.00"}, {0, "0.00"}, {3600, "60.00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(AudioPlayerVC::durationText(seconds), text) << seconds;

    unplayable = {"/m/broken.mp3"};
    make({"/m/a.song.mp3", "/m/broken.mp3"});
    EXPECT_EQ(vc->durationDisplayString("/m/a.song.mp3"), std::nullopt) << "unknown until read";
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(vc->durationDisplayString("/m/a.song.mp3"), "3.07") << "cut to whole seconds";
    EXPECT_EQ(vc->durationDisplayString("/m/broken.mp3"), std::nullopt);
    EXPECT_EQ(vc->artistOf("/m/a.song.mp3"), std::nullopt);
    // Only the last extension is cut, and a leading dot does not begin one.
    EXPECT_EQ(AudioPlayerVC::nameOf("/m/a.song.mp3"), "a.song");
    EXPECT_EQ(AudioPlayerVC::nameOf("/m/.hidden"), ".hidden");
}

// Play with nothing selected starts the first file; pause and play keep the player; a file reaches its
// player only after a probe of its own, and one the player refuses keeps a player without a source.
TEST_F(AudioPlayerVCTest, PlayStartsTheFirstFileOnceItsProbeAnswers)
{
    unplayable = {"/m/b.wav"};
    make({"/m/a.wav", "/m/b.wav"});
    vc->playPauseAction();
    EXPECT_TRUE(vc->keepPlaying());
    EXPECT_TRUE(vc->showsPause());
    EXPECT_EQ(vc->selectedRow(), 0u);
    EXPECT_EQ(vc->titleText(), "a");
    ASSERT_EQ(players.size(), 1u);
    // play() is called before the probe has answered; the source comes later, which playing()
    // waits for.
    EXPECT_EQ(players[0]->plays, 1);
    EXPECT_EQ(playing(), "/m/a.wav");

    vc->playPauseAction();
    EXPECT_FALSE(vc->showsPause());
    EXPECT_EQ(players[0]->pauses, 1);
    vc->playPauseAction();
    EXPECT_EQ(players[0]->plays, 2);
    EXPECT_EQ(players.size(), 1u) << "resumed, not replaced";

    vc->nextAction();
    // Next releases the old player at once, without a turn of the run loop.
    EXPECT_TRUE(players[0]->released);
    EXPECT_EQ(vc->selectedRow(), 1u);
    // The probe refuses b.wav, so no source is set; settle() still counts its answer.
    EXPECT_EQ(playing(), std::nullopt);
    EXPECT_NE(vc->urlPlayer(), nullptr) << "a player all the same";
    EXPECT_EQ(vc->titleText(), "b");
}

TEST_F(AudioPlayerVCTest, NextWrapsButTheLastTrackEndingStopsAndClearsTheSelection)
{
    make({"a", "b", "c"});
    vc->setSelection({2}, 2);
    vc->outlineViewDoubleClick();
    EXPECT_EQ(playing(), "c");
    vc->nextAction();
    EXPECT_EQ(vc->selectedRow(), 0u);
    EXPECT_EQ(playing(), "a");

    vc->previousAction();
    EXPECT_EQ(vc->selectedRow(), 2u) << "previous from the first row: the last";
    EXPECT_EQ(playing(), "c");
    vc->playPauseAction();
    ASSERT_TRUE(vc->keepPlaying()) << "resumed";
    const auto played = players.size();
    vc->urlPlayer()->didPlayToEnd();
    EXPECT_EQ(vc->urlPlayer(), nullptr);
    EXPECT_FALSE(vc->keepPlaying());
    EXPECT_EQ(vc->selectedRow(), std::nullopt);
    EXPECT_TRUE(vc->selectedRows().empty());
    EXPECT_EQ(players.size(), played) << "nothing else started";
    // A player that reported its end is not destroyed inside its own callback, so the loop has to
    // run first.
    ASSERT_TRUE(main.loop->runUntil([&] { return players.back()->released; }));

    vc->nextAction();
    EXPECT_EQ(vc->urlPlayer(), nullptr) << "next with nothing selected stops";
    EXPECT_FALSE(vc->keepPlaying());
}

TEST_F(AudioPlayerVCTest, AFinishedTrackStartsTheRowChosenMeanwhileOrTheNextOne)
{
    make({"a", "b", "c"});
    vc->playPauseAction();
    EXPECT_EQ(playing(), "a");
    vc->setSelection({2}, 2);
    auto* finished = vc->urlPlayer();
    finished->didPlayToEnd();
    const auto started = players.size();
    // `finished` is still valid because the loop has not run since the first call; playing() below
    // runs it.
    finished->didPlayToEnd();
    EXPECT_EQ(players.size(), started) << "a finished player, not gone yet, is no longer heard";
    EXPECT_EQ(playing(), "c") << "the chosen row, not the one after the finished";
    EXPECT_EQ(vc->selectedRow(), 2u);

    // Here the selection stays on the finished row 0, so the following row 1 is played.
    vc->setSelection({0}, 0);
    vc->outlineViewDoubleClick();
    vc->urlPlayer()->didPlayToEnd();
    EXPECT_EQ(vc->selectedRow(), 1u);
    EXPECT_EQ(playing(), "b");
}

// The player's own controls reach the button a second after the status changes, read from whatever
// player is current then; waiting to play schedules nothing.
TEST_F(AudioPlayerVCTest, KeepPlayingFollowsThePlayerASecondLater)
{
    make({"a"});
    vc->playPauseAction();
    ASSERT_NO_FATAL_FAILURE(settle());
    int told = 0;
    vc->stateChanged = [&] { ++told; };
    players[0]->status = Status::paused;
    vc->urlPlayer()->timeControlStatusChanged();
    // 0.9 s is short of the delay; another 0.1 s completes the second.
    main.clock->advance(0.9);
    main.loop->runUntilIdle();
    EXPECT_TRUE(vc->keepPlaying());
    main.clock->advance(0.1);
    main.loop->runUntilIdle();
    EXPECT_FALSE(vc->keepPlaying());
    EXPECT_EQ(told, 1);

    players[0]->status = Status::waitingToPlayAtSpecifiedRate;
    vc->urlPlayer()->timeControlStatusChanged();
    // Had the waiting status scheduled a read, it would find `playing` after a second and turn
    // keepPlaying() on.
    players[0]->status = Status::playing;
    main.clock->advance(1.0);
    main.loop->runUntilIdle();
    EXPECT_FALSE(vc->keepPlaying()) << "waiting scheduled nothing";
    vc->urlPlayer()->timeControlStatusChanged();
    main.clock->advance(1.0);
    main.loop->runUntilIdle();
    EXPECT_TRUE(vc->keepPlaying());
}

TEST_F(AudioPlayerVCTest, VolumeIsStoredWhenAPlayerGoesAndOnlyAPositiveOneIsRestored)
{
    make({"a", "b"});
    vc->playPauseAction();
    EXPECT_EQ(players[0]->volume, 1) << "nothing stored: the player's own";
    // 0.25 is exact in binary, so it survives the way from float to double and back unchanged.
    players[0]->volume = 0.25f;
    vc->nextAction();
    EXPECT_DOUBLE_EQ(test::readBack(store).doubleValue(AudioPlayerVC::volumeKey), 0.25);
    EXPECT_EQ(players[1]->volume, 0.25f);

    players[1]->volume = 0;
    vc->urlPlayer()->didPlayToEnd();
    EXPECT_EQ(test::readBack(store).doubleValue(AudioPlayerVC::volumeKey), 0);
    // The end of the last track cleared the selection, so this starts the first file with a third
    // player.
    vc->playPauseAction();
    EXPECT_EQ(players.size(), 3u);
    EXPECT_EQ(players.back()->volume, 1) << "a stored 0 leaves the player's own";
}

TEST_F(AudioPlayerVCTest, TheTitleLineNamesTitleAlbumAndFirstAuthor)
{
    // Without a title tag the file name without extension stands in, unquoted; missing parts leave
    // out their separator as well, and of two authors the first is shown.
    const struct {
        std::optional<MediaFacts> facts;
        std::string title;
    } cases[] = {
        {MediaFacts{"Tune", "Best of", {"Ana", "Bo"}, 60}, "\"Tune\", Best of\nAna"},
        {MediaFacts{{}, "Best of", {}, {}}, "my song, Best of"},
        {MediaFacts{"Tune", {}, {"Ana"}, {}}, "\"Tune\"\nAna"},
        {MediaFacts{}, "my song"},
        {std::nullopt, "my song"},
    };
    for (const auto& c : cases) {
        vc.reset();
        store.set(AudioPlayerVC::audioFilesKey, DefaultsValue::array({"/m/my song.ogg"}));
        int asked = 0;
        vc = std::make_unique<AudioPlayerVC>(AudioPlayerVC::Environment{
            [&] { return std::make_unique<FakePlayer>(std::make_shared<PlayerLog>()); },
            [&](const std::string&) { return c.facts; }, &store});
        vc->factsChanged = [&](const std::string&) { ++asked; };
        vc->playPauseAction();
        // One probe for the listed file and one for the start.
        ASSERT_TRUE(main.loop->runUntil([&] { return asked == 2; }));
        EXPECT_EQ(vc->titleText(), c.title);
        EXPECT_EQ(vc->artistOf("/m/my song.ogg"),
                  c.facts && !c.facts->authors.empty() ? std::optional(c.facts->authors[0]) : std::nullopt);
    }
}

// Delete removes the first entry of each selected file, saves, clears the selection; a removed file that
// plays plays on.
TEST_F(AudioPlayerVCTest, RemovingLeavesThePlayerAlone)
{
    // "a" is listed twice: removing rows 0 and 3 takes the first "a" and "c" and leaves b, a.
    make({"a", "b", "a", "c"});
    vc->setSelection({0, 3}, 0);
    vc->outlineViewDoubleClick();
    vc->removeCurrentFile();
    EXPECT_EQ(vc->musicFiles(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(stored(), vc->musicFiles());
    EXPECT_TRUE(vc->selectedRows().empty());
    // Four rows hold three distinct files, so settle() waits for 3 + 1 = 4 answers.
    EXPECT_EQ(playing(), "a");
    EXPECT_FALSE(players[0]->released);

    vc->setSelection({0, 1}, 1);
    vc->removeCurrentFile();
    EXPECT_FALSE(vc->buttonsEnabled());
    vc->previousAction();
    EXPECT_EQ(vc->selectedRow(), std::nullopt) << "nothing to go back to";
}

} // namespace
} // namespace tarnivo
