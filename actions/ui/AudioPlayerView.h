#pragma once

#include "actions/AudioPlayerVC.h"

#include <QTreeView>
#include <QWidget>

#include <vector>

class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;

namespace tarnivo {

class DefaultsStore;

// The playlist: a flat list whose Return, space and Delete keys play the selected row, play or pause,
// and remove the selected rows.
class MusicOutlineView final : public QTreeView {
  public:
    MusicOutlineView(AudioPlayerVC& vc, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    AudioPlayerVC& vc;
};

// The audio player accessory: the title line, a position slider with timecodes, the transport
// buttons and the playlist, which takes drops of audio files. A thin view of its AudioPlayerVC, which
// it gives players on Qt's media player. Main thread.
class AudioPlayerView final : public QWidget {
  public:
    // `defaults`: the standard store when null.
    explicit AudioPlayerView(QWidget* parent = nullptr, DefaultsStore* defaults = nullptr);
    ~AudioPlayerView() override;

    AudioPlayerVC& vc() { return *vc_; }
    MusicOutlineView* outlineView() const { return outlineView_; }
    QToolButton* previousButton() const { return previousButton_; }
    QToolButton* playPauseButton() const { return playPauseButton_; }
    QToolButton* nextButton() const { return nextButton_; }
    QLabel* titleText() const { return titleText_; }
    QSlider* positionSlider() const { return position_; }
    QLabel* elapsedText() const { return elapsed_; }
    QLabel* durationText() const { return duration_; }
    // The media player of the current track, or null.
    QMediaPlayer* mediaPlayer() const;

    // "m:ss", or "h:mm:ss" from an hour on.
    static QString timecode(qint64 milliseconds);

  private:
    void updateState();
    void applySelection();
    void takeSelection();
    void followPlayer();

    std::unique_ptr<AudioPlayerVC> vc_;
    QLabel* titleText_;
    QSlider* position_;
    QLabel* elapsed_;
    QLabel* duration_;
    QToolButton* previousButton_;
    QToolButton* playPauseButton_;
    QToolButton* nextButton_;
    MusicOutlineView* outlineView_;
    bool applyingSelection = false;
    std::vector<QMetaObject::Connection> playerConnections;
};

} // namespace tarnivo
