/*
 * Keeps a playlist and its selection and plays one track at a time through a replaceable player.
 * Every start goes through `playFile`, which makes a new player under a new serial, asks for a
 * probe and calls `play()`; the answer comes back on the main queue and only then hands the player
 * its source. `keepPlaying_` is the user's intention, shared by the buttons, the end-of-track step
 * and the delayed status check. Work that returns from a queue holds a weak reference to `alive`
 * and does nothing once this object is gone.
 */
#include "actions/AudioPlayerVC.h"

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "platform/fs/PathText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnivo {

// `defaults` is chosen from the member, because the parameter of the same name has already been
// moved from. The list must be loaded before the probes are asked for, since `probeNewFiles` walks
// it.
AudioPlayerVC::AudioPlayerVC(Environment environment)
    : environment(std::move(environment)),
      defaults(this->environment.defaults ? *this->environment.defaults : DefaultsStore::standard())
{
    load();
    probeNewFiles();
}

AudioPlayerVC::~AudioPlayerVC()
{
    probes.cancelAllOperations();
}

void AudioPlayerVC::load()
{
    // All or nothing: one entry that is not a string leaves the playlist empty.
    const auto stored = defaults.array(audioFilesKey);
    if (!stored || !std::all_of(stored->begin(), stored->end(), [](const auto& item) { return item.is_string(); }))
        return;
    for (const auto& path : *stored)
        musicFiles_.push_back(path.template get<std::string>());
}

void AudioPlayerVC::save()
{
    defaults.set(audioFilesKey, DefaultsValue(musicFiles_));
}

void AudioPlayerVC::updateButtons()
{
    if (stateChanged)
        stateChanged();
}

// Keeps the rows ascending, unique and inside the list, which the binary search and the unchecked
// indexing elsewhere rely on. With five files, rows {4, 1, 1, 9} and current 3 become {1, 4} and
// current 4: a current row outside the selection is replaced by the last selected one.
void AudioPlayerVC::setSelection(std::vector<std::size_t> rows, std::optional<std::size_t> current)
{
    std::erase_if(rows, [this](std::size_t row) { return row >= musicFiles_.size(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!current || !std::binary_search(rows.begin(), rows.end(), *current))
        current = rows.empty() ? std::nullopt : std::optional(rows.back());
    selectedRows_ = std::move(rows);
    selectedRow_ = current;
}

void AudioPlayerVC::selectRow(std::optional<std::size_t> row)
{
    // A row past the end means no selection, so `selectFirstCell` on an empty list selects
    // nothing.
    if (row && *row >= musicFiles_.size())
        row.reset();
    selectedRows_ = row ? std::vector{*row} : std::vector<std::size_t>{};
    selectedRow_ = row;
}

std::optional<std::string> AudioPlayerVC::selectedFileBasedOnCell() const
{
    if (!selectedRow_)
        return std::nullopt;
    // Indexed without a check: rows are tested when they are set, and removing files, the one step
    // that shortens the list, clears the selection.
    return musicFiles_[*selectedRow_];
}

void AudioPlayerVC::continuePlayingFromSelectedTrack()
{
    if (const auto file = selectedFileBasedOnCell())
        playFile(*file);
}

void AudioPlayerVC::playPauseAction()
{
    keepPlaying_ = !keepPlaying_;
    updateButtons();
    if (!keepPlaying_) {
        if (urlPlayer_)
            urlPlayer_->pause();
        return;
    }
    // A paused player goes on where it stopped, even if another row has been selected since. Only
    // without a player does the selection decide what starts.
    if (urlPlayer_) {
        urlPlayer_->play();
        return;
    }
    if (!selectedRow_)
        selectFirstCell();
    continuePlayingFromSelectedTrack();
}

// Replaces the player, also when the same file is started again. The title begins as the bare file
// name and is improved at once if the file's facts are already known, otherwise when the probe
// answers.
void AudioPlayerVC::playFile(const std::string& file)
{
    titleText_ = nameOf(file);
    lastMusicFile_ = file;
    // Read from the outgoing player, so this must come before the reset; `restoreVolume` then
    // gives the same volume to the new one.
    saveVolume();
    urlPlayer_.reset();
    if (environment.makePlayer)
        urlPlayer_ = environment.makePlayer();
    if (urlPlayer_) {
        // A finished player still tells until it goes: only the current one is heard.
        const auto serial = ++playerSerial;
        const auto current = [this, serial] { return urlPlayer_ && playerSerial == serial; };
        urlPlayer_->timeControlStatusChanged = [this, current] {
            if (current())
                timeControlStatusChanged();
        };
        urlPlayer_->didPlayToEnd = [this, current] {
            if (current())
                didPlayToEnd();
        };
        // The file may have changed since its row was read: this start waits for a probe of its own.
        requestProbe(file, serial);
        // No source is set yet, as the probe's answer is handled in a later turn of the main
        // queue. This records the wish to play, and `probeAnswered` supplies the file.
        urlPlayer_->play();
        restoreVolume();
    }
    displayMetadata(file);
    updateButtons();
}

void AudioPlayerVC::saveVolume()
{
    if (urlPlayer_)
        defaults.set(volumeKey, DefaultsValue(double(urlPlayer_->volume())));
}

void AudioPlayerVC::restoreVolume()
{
    const double volume = defaults.doubleValue(volumeKey);
    // A stored value of zero or less is not applied, and the new player keeps the volume it was
    // made with.
    if (urlPlayer_ && volume > 0)
        urlPlayer_->setVolume(float(volume));
}

// Moves the selection and answers whether playing should go on. With three files and row 2 just
// played, wrapping selects row 0; without wrapping the selection is cleared and the intention to
// play ends. `nextAction` ignores the answer, so it starts a track even while paused.
bool AudioPlayerVC::advanceToNextTrack(bool wrapAround)
{
    if (!selectedRow_) {
        keepPlaying_ = false;
        updateButtons();
        return false;
    }
    // The user chose another row since the last start: that one comes next.
    if (selectedFileBasedOnCell() != lastMusicFile_)
        return keepPlaying_;
    if (*selectedRow_ + 1 < musicFiles_.size()) {
        selectRow(*selectedRow_ + 1);
    } else if (wrapAround) {
        selectFirstCell();
    } else {
        keepPlaying_ = false;
        selectRow(std::nullopt);
        updateButtons();
    }
    return keepPlaying_;
}

void AudioPlayerVC::advanceToPreviousTrack()
{
    if (musicFiles_.empty())
        return;
    // Wraps backwards: of three files, row 0 or no selection leads to row 2, and row 2 leads to
    // row 1.
    selectRow(selectedRow_ && *selectedRow_ > 0 ? *selectedRow_ - 1 : musicFiles_.size() - 1);
}

void AudioPlayerVC::nextAction()
{
    advanceToNextTrack(true);
    continuePlayingFromSelectedTrack();
    updateButtons();
}

void AudioPlayerVC::previousAction()
{
    advanceToPreviousTrack();
    continuePlayingFromSelectedTrack();
    updateButtons();
}

void AudioPlayerVC::outlineViewDoubleClick()
{
    continuePlayingFromSelectedTrack();
}

void AudioPlayerVC::didPlayToEnd()
{
    // Must come before the player is moved away: afterwards `urlPlayer_` is null, and the
    // `saveVolume` in `playFile` would find nothing to read. The null pointer also silences
    // further reports from the finished player.
    saveVolume();
    // Released later: this call comes from the player itself.
    MainQueue::post([finished = std::shared_ptr<Player>(std::move(urlPlayer_))] {});
    if (advanceToNextTrack(false))
        continuePlayingFromSelectedTrack();
    updateButtons();
}

void AudioPlayerVC::timeControlStatusChanged()
{
    // The pointer is not tested here because the callback set in `playFile` calls this only while
    // that player is the current one.
    const auto status = urlPlayer_->timeControlStatus();
    if (status != TimeControlStatus::playing && status != TimeControlStatus::paused)
        return;
    // The status is read again after a second instead of being carried along, so a brief change
    // between tracks does not flip the intention, and the player asked is the one current by then.
    MainQueue::postAfter(1.0, [this, weak = std::weak_ptr(alive)] {
        if (weak.lock())
            syncTimeControlStatusAndKeepPlaying();
    });
}

// Follows changes the player made without the buttons. While it waits, or when there is no player,
// the intention stays as it was.
void AudioPlayerVC::syncTimeControlStatusAndKeepPlaying()
{
    if (urlPlayer_) {
        const auto status = urlPlayer_->timeControlStatus();
        if (status == TimeControlStatus::playing)
            keepPlaying_ = true;
        else if (status == TimeControlStatus::paused)
            keepPlaying_ = false;
    }
    updateButtons();
}

void AudioPlayerVC::removeCurrentFile()
{
    // Names are collected first because each erase shifts the rows behind it: with a, b, c and
    // rows {0, 1}, erasing by number would take a and then c.
    std::vector<std::string> removed;
    for (std::size_t row : selectedRows_)
        removed.push_back(musicFiles_[row]);
    for (const auto& file : removed)
        if (auto it = std::find(musicFiles_.begin(), musicFiles_.end(), file); it != musicFiles_.end())
            musicFiles_.erase(it);
    save();
    // Cleared before `rowsChanged` is told, so the listener never sees row numbers of the longer
    // list.
    selectRow(std::nullopt);
    if (rowsChanged)
        rowsChanged();
    updateButtons();
}

// Each file of a drop in turn: at the end (a negative index or one past the list) it is appended unless
// the list holds it; otherwise it is inserted at the index and its old entry, if any, removed. All files
// of one drop go in at the same index, so several dropped between two rows end up in reverse order.
void AudioPlayerVC::acceptDrop(const std::vector<std::string>& paths, int childIndex)
{
    for (const auto& path : paths) {
        const auto old = std::find(musicFiles_.begin(), musicFiles_.end(), path);
        const bool held = old != musicFiles_.end();
        if (childIndex < 0 || std::size_t(childIndex) >= musicFiles_.size()) {
            if (!held)
                musicFiles_.push_back(path);
            continue;
        }
        // Taken as a number because the insertion invalidates `old`. Dropping c at 0 in a, b, c
        // gives c, a, b, c, and the old entry now sits at 2 + 1. Dropping a at 2 gives a, b, a, c,
        // and the old entry is still at 0.
        const std::size_t former = std::size_t(old - musicFiles_.begin());
        musicFiles_.insert(musicFiles_.begin() + childIndex, path);
        if (held)
            musicFiles_.erase(musicFiles_.begin() + std::ptrdiff_t(former < std::size_t(childIndex) ? former : former + 1));
    }
    if (rowsChanged)
        rowsChanged();
    save();
    probeNewFiles();
    updateButtons();
}

// Leaves the title alone while the facts are unknown. Title Blue, album Sky and first author Ann
// give "Blue", Sky with Ann on a second line; the quotes mark a real title, a file name stands
// without them.
void AudioPlayerVC::displayMetadata(const std::string& file)
{
    const MediaFacts* tags = factsOf(file);
    if (!tags)
        return;
    std::string text = tags->title ? "\"" + *tags->title + "\"" : nameOf(file);
    if (tags->album)
        text += ", " + *tags->album;
    if (!tags->authors.empty())
        text += "\n" + tags->authors.front();
    titleText_ = std::move(text);
}

// The pointer leads into `probed`. Adding other files does not move it, but a new answer for the
// same path replaces what it points to, so use it at once and don't keep it.
const MediaFacts* AudioPlayerVC::factsOf(const std::string& path) const
{
    const auto it = probed.find(path);
    return it != probed.end() && it->second.facts ? &*it->second.facts : nullptr;
}

std::string AudioPlayerVC::nameOf(const std::string& path)
{
    std::string name = lastPathComponent(path);
    if (const std::string extension = pathExtension(name); !extension.empty())
        name.resize(name.size() - extension.size() - 1);
    return name;
}

std::optional<std::int64_t> AudioPlayerVC::loadDuration(const std::string& path) const
{
    const MediaFacts* tags = factsOf(path);
    if (!tags || !tags->durationSeconds)
        return std::nullopt;
    // Far beyond any track, and still a whole number of seconds an int64 holds.
    constexpr double longest = 1e15;
    // Limited before the cast, since converting a double too large for the integer is undefined.
    // Fractions are dropped: 185.9 becomes 185.
    return std::int64_t(std::trunc(std::min(*tags->durationSeconds, longest)));
}

// Minutes are not split into hours: 185 gives 3.05 and 3725 gives 62.05.
std::string AudioPlayerVC::durationText(std::int64_t seconds)
{
    char seconds2[8];
    std::snprintf(seconds2, sizeof seconds2, "%02d", int(seconds % 60));
    return std::to_string(seconds / 60) + "." + seconds2;
}

std::optional<std::string> AudioPlayerVC::durationDisplayString(const std::string& path) const
{
    const auto seconds = loadDuration(path);
    return seconds ? std::optional(durationText(*seconds)) : std::nullopt;
}

std::optional<std::string> AudioPlayerVC::artistOf(const std::string& path) const
{
    const MediaFacts* tags = factsOf(path);
    if (!tags || tags->authors.empty())
        return std::nullopt;
    return tags->authors.front();
}

void AudioPlayerVC::probeNewFiles()
{
    for (const auto& file : musicFiles_)
        if (!probed.contains(file)) {
            // The empty entry marks the file as asked for, so another drop before the answer does
            // not probe it twice. Entries outlive the removal of a file from the list.
            probed[file];
            requestProbe(file, 0);
        }
}

void AudioPlayerVC::requestProbe(const std::string& path, std::uint64_t player)
{
    // The worker uses only its copies of the path and the probe. `this` is touched on the main
    // queue alone, after `weak` has shown that the object still exists.
    probes.addOperation([path, player, probe = environment.probe, weak = std::weak_ptr(alive), this] {
        auto answer = probe ? probe(path) : std::nullopt;
        MainQueue::post([path, player, weak, this, answer = std::move(answer)]() mutable {
            if (weak.lock())
                probeAnswered(path, player, std::move(answer));
        });
    });
}

void AudioPlayerVC::probeAnswered(const std::string& path, std::uint64_t player, std::optional<MediaFacts> answer)
{
    // Stored even when the asking player has been replaced, so the row texts still profit from a
    // late answer.
    probed[path] = {true, std::move(answer)};
    const bool playable = probed[path].facts.has_value();
    // Serial 0 comes from `probeNewFiles` and starts nothing. An older serial belongs to a
    // replaced player, and a file without facts leaves the player without a source.
    if (player && urlPlayer_ && player == playerSerial && playable)
        urlPlayer_->setSource(path);
    if (lastMusicFile_ == path)
        displayMetadata(path);
    if (factsChanged)
        factsChanged(path);
    updateButtons();
}

} // namespace tarnivo
