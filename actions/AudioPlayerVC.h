#pragma once

#include "core/OperationQueue.h"
#include "platform/media/MediaProbe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class DefaultsStore;

// The audio player accessory without its widgets: the playlist (stored under "AudioPlayerVC_audioFiles"),
// the selection, the intention to play, the current track's player and title line, and the tags and
// durations of the files, read off the main thread by `probe`. A file is given to its player only once
// a probe made for that start answered: a file the player would fall over keeps a player without a
// source. Main thread.
class AudioPlayerVC {
  public:
    enum class TimeControlStatus { paused, waitingToPlayAtSpecifiedRate, playing };

    // The player of one track. It is made without a source; `play()` before `setSource` starts the
    // source once it is given.
    class Player {
      public:
        virtual ~Player() = default;
        virtual void setSource(const std::string& path) = 0;
        virtual void play() = 0;
        virtual void pause() = 0;
        virtual TimeControlStatus timeControlStatus() const = 0;
        virtual float volume() const = 0;
        virtual void setVolume(float volume) = 0;

        // Told on the main thread; a player that is released tells nothing more.
        std::function<void()> timeControlStatusChanged;
        std::function<void()> didPlayToEnd;
    };

    struct Environment {
        std::function<std::unique_ptr<Player>()> makePlayer;
        // Runs on a queue of the panel's own.
        std::function<std::optional<MediaFacts>(const std::string& path)> probe = MediaProbe::open;
        DefaultsStore* defaults = nullptr; // the standard store when null
    };

    static constexpr const char* audioFilesKey = "AudioPlayerVC_audioFiles";
    static constexpr const char* volumeKey = "AudioPlayerVC_volume";

    // Loads the stored playlist and starts reading its files' facts.
    explicit AudioPlayerVC(Environment environment);
    ~AudioPlayerVC();
    AudioPlayerVC(const AudioPlayerVC&) = delete;
    AudioPlayerVC& operator=(const AudioPlayerVC&) = delete;

    // Told when the files of the list changed, when the facts of one file arrived (its rows changed),
    // and when the title line, the buttons, the selection or the player changed.
    std::function<void()> rowsChanged;
    std::function<void(const std::string& path)> factsChanged;
    std::function<void()> stateChanged;

    const std::vector<std::string>& musicFiles() const { return musicFiles_; }
    const std::vector<std::size_t>& selectedRows() const { return selectedRows_; }
    std::optional<std::size_t> selectedRow() const { return selectedRow_; }
    bool keepPlaying() const { return keepPlaying_; }
    const std::optional<std::string>& lastMusicFile() const { return lastMusicFile_; }
    const std::string& titleText() const { return titleText_; }
    Player* urlPlayer() const { return urlPlayer_.get(); }
    // The play/pause button shows "pause" exactly while this holds.
    bool showsPause() const { return keepPlaying_; }
    bool buttonsEnabled() const { return !musicFiles_.empty(); }

    // The user's selection in the list; `current` is the row the user acted on last, one of `rows`.
    void setSelection(std::vector<std::size_t> rows, std::optional<std::size_t> current);

    void previousAction();
    void nextAction();
    void playPauseAction();
    void outlineViewDoubleClick();
    // Removes the selected files (the Delete key); a file that plays plays on.
    void removeCurrentFile();
    // Drops files at `childIndex` (negative: at the end); see the drop rule in the .cpp.
    void acceptDrop(const std::vector<std::string>& paths, int childIndex);

    // The row texts: the file name without extension, the duration as minutes "." seconds, the first
    // author; empty while the facts are unknown or the file has none.
    static std::string nameOf(const std::string& path);
    std::optional<std::string> durationDisplayString(const std::string& path) const;
    std::optional<std::string> artistOf(const std::string& path) const;
    std::optional<std::int64_t> loadDuration(const std::string& path) const;
    static std::string durationText(std::int64_t seconds);

  private:
    void load();
    void save();
    void updateButtons();
    void advanceToPreviousTrack();
    bool advanceToNextTrack(bool wrapAround);
    std::optional<std::string> selectedFileBasedOnCell() const;
    void selectRow(std::optional<std::size_t> row);
    void selectFirstCell() { selectRow(0); }
    void continuePlayingFromSelectedTrack();
    void playFile(const std::string& file);
    void saveVolume();
    void restoreVolume();
    void timeControlStatusChanged();
    void syncTimeControlStatusAndKeepPlaying();
    void didPlayToEnd();
    void displayMetadata(const std::string& file);
    const MediaFacts* factsOf(const std::string& path) const;
    // Reads the facts of files not read yet.
    void probeNewFiles();
    // `player` is the serial of the player waiting for the answer, or 0.
    void requestProbe(const std::string& path, std::uint64_t player);
    void probeAnswered(const std::string& path, std::uint64_t player, std::optional<MediaFacts> facts);

    Environment environment;
    DefaultsStore& defaults;
    std::vector<std::string> musicFiles_;
    std::vector<std::size_t> selectedRows_; // ascending
    std::optional<std::size_t> selectedRow_;
    bool keepPlaying_ = false;
    std::unique_ptr<Player> urlPlayer_;
    std::uint64_t playerSerial = 0; // of urlPlayer_
    std::optional<std::string> lastMusicFile_;
    std::string titleText_;
    struct Probed {
        bool answered = false;
        std::optional<MediaFacts> facts; // none: the player refuses the file
    };
    std::map<std::string, Probed> probed;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    OperationQueue probes{2, "Audio facts"};
};

} // namespace tarnivo
