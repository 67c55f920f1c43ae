/*
 * Shows a playlist with transport controls and keeps the widgets in step with an AudioPlayerVC,
 * which holds the files, the selection and the current player. Clicks, keys and drops go to the
 * controller; its callbacks come back to rebuild the list, repaint rows or refresh the title,
 * buttons and slider. The controller makes its players through a factory given here, and the
 * slider reaches the Qt player inside the current one to follow and seek it. Selection travels
 * both ways, so a flag marks the controller's direction and stops an echo. The callbacks and the
 * list must end before the controller does.
 */
#include "actions/ui/AudioPlayerView.h"

#include <QAbstractTableModel>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace tarnivo {

namespace {

using Status = AudioPlayerVC::TimeControlStatus;

// A player on Qt's media player. It gets a file only once the probe survived it.
class QtAudioPlayer final : public AudioPlayerVC::Player {
  public:
    // The output is a child of the player, which deletes it. `player` is declared first, so it is
    // already constructed when the output takes its address.
    QtAudioPlayer() : output(new QAudioOutput(&player))
    {
        // Qt's player writes its sound to the output it failed to open when the system has none, and
        // crashes: without an output device the player plays silently (the volume is kept all the same).
        if (!QMediaDevices::defaultAudioOutput().isNull())
            player.setAudioOutput(output);
        QObject::connect(&player, &QMediaPlayer::playbackStateChanged, [this] { tellStatus(); });
        // The end of a file goes to didPlayToEnd instead of the status callback when that is set;
        // every other media status may turn playing into waiting or back, so it is told as a
        // status change.
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && didPlayToEnd)
                didPlayToEnd();
            else
                tellStatus();
        });
    }
    // Cuts the player's signals first, so that nothing it emits while being destroyed runs the
    // lambdas on a half-destroyed object.
    ~QtAudioPlayer() override { QObject::disconnect(&player, nullptr, nullptr, nullptr); }

    // The source may come after play() was asked for. `wanted` remembers the request, so the file
    // starts as soon as it is set; after a pause() it stays silent.
    void setSource(const std::string& path) override
    {
        player.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        if (wanted)
            player.play();
    }
    // Without a source this only records the wish, which setSource() then carries out.
    void play() override
    {
        wanted = true;
        if (!player.source().isEmpty())
            player.play();
    }
    void pause() override
    {
        wanted = false;
        player.pause();
    }
    // Paused covers stopped too. A player that Qt counts as playing but that is still loading,
    // buffering or stalled is reported as waiting, so PlayingState with StalledMedia gives
    // waitingToPlayAtSpecifiedRate.
    Status timeControlStatus() const override
    {
        if (player.playbackState() != QMediaPlayer::PlayingState)
            return Status::paused;
        const auto media = player.mediaStatus();
        return media == QMediaPlayer::LoadingMedia || media == QMediaPlayer::BufferingMedia ||
                       media == QMediaPlayer::StalledMedia
                   ? Status::waitingToPlayAtSpecifiedRate
                   : Status::playing;
    }
    float volume() const override { return output->volume(); }
    void setVolume(float volume) override { output->setVolume(volume); }

    // Public so that AudioPlayerView::mediaPlayer() can hand it to the slider and timecodes.
    QMediaPlayer player;

  private:
    void tellStatus()
    {
        if (timeControlStatusChanged)
            timeControlStatusChanged();
    }

    QAudioOutput* output;
    bool wanted = false;
};

// Runs parallel to columnTitles: a model column is the index into both, and data() picks the
// cell's content by this identifier. A new column needs an entry in each array and a branch in
// data().
constexpr std::array<const char*, 3> columnIdentifiers{"name", "duration", "artist"};
constexpr std::array<const char*, 3> columnTitles{"Name", "Duration", "Artist"};

// A type whose own name does not start with "audio/" still counts when one of its ancestors in the
// MIME hierarchy does.
bool isAudioFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith("audio/"))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), [](const QString& name) { return name.startsWith("audio/"); });
}

// The rows of the playlist over the controller: one flat row per file, dragged out as its file URL.
class PlaylistItems final : public QAbstractTableModel {
  public:
    PlaylistItems(AudioPlayerVC& vc, QObject* parent) : QAbstractTableModel(parent), vc(vc) {}

    // The model keeps no copy of the files, so the reset makes the views read the controller's
    // list anew. The icon cache is emptied with it and so does not grow with files that have left.
    void reload()
    {
        beginResetModel();
        icons.clear();
        endResetModel();
    }
    // Repaints the whole row and goes on after a match, so a path listed twice has both rows
    // refreshed. A path no longer listed does nothing.
    void factsChanged(const std::string& path)
    {
        const auto& files = vc.musicFiles();
        for (std::size_t row = 0; row < files.size(); ++row)
            if (files[row] == path)
                emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
    }

    // A valid parent is a row, and rows have no children; answering with the file count there
    // would make the tree endless.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(vc.musicFiles().size());
    }
    int columnCount(const QModelIndex& = {}) const override { return int(columnIdentifiers.size()); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return QString(columnTitles[std::size_t(section)]);
        // The user role hands out the column's identifier, which does not depend on the displayed
        // title.
        if (role == Qt::UserRole)
            return QString(columnIdentifiers[std::size_t(section)]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows are checked against the controller's current list, since an index may be older than
        // the list's last change.
        if (!index.isValid() || std::size_t(index.row()) >= vc.musicFiles().size())
            return {};
        const std::string& file = vc.musicFiles()[std::size_t(index.row())];
        const std::string_view column = columnIdentifiers[std::size_t(index.column())];
        if (role == Qt::DecorationRole && column == "name")
            return icon(QString::fromStdString(file));
        if (role != Qt::DisplayRole)
            return {};
        // A duration or artist that is not known leaves an empty cell; factsChanged() repaints the
        // row when the controller reports it.
        std::optional<std::string> text;
        if (column == "name")
            text = AudioPlayerVC::nameOf(file);
        else if (column == "duration")
            text = vc.durationDisplayString(file);
        else
            text = vc.artistOf(file);
        return QString::fromStdString(text.value_or(""));
    }
    // Only the empty root accepts drops. Rows lack the drop flag, so Qt places a drop above or
    // below a row rather than on it.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    }

    QStringList mimeTypes() const override { return {"text/uri-list"}; }
    // A selected row arrives as one index per column, so only column 0 is counted, or each file
    // would be dragged three times. Sorting gives list order whatever the order of selection: rows
    // 4 and 1 go out as 1, 4. The caller owns the returned data.
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QList<QUrl> urls;
        std::vector<int> rows;
        for (const auto& index : indexes)
            if (index.column() == 0)
                rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            urls << QUrl::fromLocalFile(QString::fromStdString(vc.musicFiles()[std::size_t(row)]));
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
    // Move is not offered: after a move the view would try to remove the dragged rows itself,
    // while the list changes only through the controller.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::LinkAction; }
    Qt::DropActions supportedDropActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    }
    // Judged by the drag's first file: only audio is taken.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const override
    {
        const auto files = filesOf(data);
        return !files.empty() && isAudioFile(QString::fromStdString(files.front()));
    }
    // A drop onto a row goes to the list as a whole.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        // Passes the gap Qt reports: between the second and third file it is row 2, and on the
        // empty area Qt gives -1. A valid parent means a row was hit, which also becomes -1.
        vc.acceptDrop(filesOf(data), parent.isValid() ? -1 : row);
        return true;
    }

  private:
    // Keeps the drag's order and leaves out URLs that are not local files, so the first file
    // judged by canDropMimeData() is the first local one. Null data gives an empty list.
    static std::vector<std::string> filesOf(const QMimeData* data)
    {
        std::vector<std::string> files;
        if (data)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    files.push_back(url.toLocalFile().toStdString());
        return files;
    }
    // data() asks for the icon at each repaint, so the lookup is made once per path and kept until
    // the next reload. The cache is mutable because data() is const.
    QIcon icon(const QString& path) const
    {
        auto it = icons.find(path);
        if (it == icons.end())
            it = icons.insert(path, QFileIconProvider().icon(QFileInfo(path)));
        return *it;
    }

    AudioPlayerVC& vc;
    mutable QHash<QString, QIcon> icons;
};

QToolButton* transportButton(const char* title, const char* iconName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    // The title shows where the theme has no such icon.
    button->setText(title);
    button->setIcon(QIcon::fromTheme(iconName));
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

} // namespace

MusicOutlineView::MusicOutlineView(AudioPlayerVC& vc, QWidget* parent) : QTreeView(parent), vc(vc) {}

// The handled keys return without reaching QTreeView, which would otherwise apply its own meaning
// to them; the rest, such as the arrows, keep the tree's behaviour.
void MusicOutlineView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        vc.outlineViewDoubleClick();
        return;
    case Qt::Key_Space:
        vc.playPauseAction();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        vc.removeCurrentFile();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

AudioPlayerView::AudioPlayerView(QWidget* parent, DefaultsStore* defaults) : QWidget(parent)
{
    // The controller comes before the widgets because the list and its model take a reference to
    // it. It calls the factory itself when it needs a player.
    vc_ = std::make_unique<AudioPlayerVC>(AudioPlayerVC::Environment{
        .makePlayer = [] { return std::make_unique<QtAudioPlayer>(); }, .defaults = defaults});
    setObjectName("audioPlayer");
    titleText_ = new QLabel(this);
    titleText_->setAlignment(Qt::AlignCenter);
    titleText_->setAccessibleName("Title");
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setAccessibleName("Position");
    elapsed_ = new QLabel(this);
    duration_ = new QLabel(this);
    previousButton_ = transportButton("Previous", "media-skip-backward", this);
    playPauseButton_ = transportButton("Play", "media-playback-start", this);
    nextButton_ = transportButton("Next", "media-skip-forward", this);
    outlineView_ = new MusicOutlineView(*vc_, this);
    auto* items = new PlaylistItems(*vc_, outlineView_);
    outlineView_->setModel(items);
    outlineView_->setRootIsDecorated(false);
    outlineView_->setUniformRowHeights(true);
    outlineView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outlineView_->setDragDropMode(QAbstractItemView::DragDrop);
    outlineView_->setDefaultDropAction(Qt::LinkAction);
    outlineView_->setDropIndicatorShown(true);
    outlineView_->setAccessibleName("Playlist");
    outlineView_->header()->setStretchLastSection(true);
    outlineView_->setColumnWidth(0, 200);

    auto* timeline = new QHBoxLayout;
    timeline->addWidget(elapsed_);
    timeline->addWidget(position_, 1);
    timeline->addWidget(duration_);
    auto* transport = new QHBoxLayout;
    transport->addStretch();
    for (auto* button : {previousButton_, playPauseButton_, nextButton_})
        transport->addWidget(button);
    transport->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleText_);
    layout->addLayout(timeline);
    layout->addLayout(transport);
    layout->addWidget(outlineView_, 1);

    connect(previousButton_, &QToolButton::clicked, this, [this] { vc_->previousAction(); });
    connect(playPauseButton_, &QToolButton::clicked, this, [this] { vc_->playPauseAction(); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { vc_->nextAction(); });
    connect(outlineView_, &QTreeView::doubleClicked, this, [this] { vc_->outlineViewDoubleClick(); });
    // Connected after setModel(), which gives the view a new selection model. Both signals are
    // needed: the current row can move without the selection changing, and the other way round.
    connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelection(); });
    connect(outlineView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { takeSelection(); });
    // sliderMoved comes only from the user's dragging, so the values followPlayer() sets do not
    // seek. The player is looked up at each move because the controller may have replaced it.
    connect(position_, &QSlider::sliderMoved, this, [this](int milliseconds) {
        if (auto* player = mediaPlayer())
            player->setPosition(milliseconds);
    });
    // The flag goes up before the reset, so the emptied selection is not reported to the
    // controller as the user's choice. applySelection() lowers it again.
    vc_->rowsChanged = [this, items] {
        // The reset empties the list's selection: the controller's is put back.
        applyingSelection = true;
        items->reload();
        applySelection();
    };
    vc_->factsChanged = [items](const std::string& path) { items->factsChanged(path); };
    vc_->stateChanged = [this] { updateState(); };
    // Gives the widgets their first state, since the callback reports only later changes.
    updateState();
}

AudioPlayerView::~AudioPlayerView()
{
    // The controller is a member and goes before the QWidget base deletes the children, so
    // everything that could call between the two is cut here by hand.
    for (const auto& connection : playerConnections)
        disconnect(connection);
    vc_->rowsChanged = nullptr;
    vc_->factsChanged = nullptr;
    vc_->stateChanged = nullptr;
    // The list reads the controller until it goes, and the widgets go only after it.
    delete outlineView_;
}

// The cast gives null both when the controller has no player and when its player is of another
// kind.
QMediaPlayer* AudioPlayerView::mediaPlayer() const
{
    auto* player = dynamic_cast<QtAudioPlayer*>(vc_->urlPlayer());
    return player ? &player->player : nullptr;
}

// Part seconds are cut off and negative times count as zero: 59999 gives "0:59", 65000 gives
// "1:05" and 3725000 gives "1:02:05".
QString AudioPlayerView::timecode(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    if (seconds < 3600)
        return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
    return QString("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// Runs for each state change the controller reports. It ends with the selection and the player
// because either may have been replaced along with the title.
void AudioPlayerView::updateState()
{
    titleText_->setText(QString::fromStdString(vc_->titleText()));
    const bool pause = vc_->showsPause();
    playPauseButton_->setIcon(QIcon::fromTheme(pause ? "media-playback-pause" : "media-playback-start"));
    playPauseButton_->setText(pause ? "Pause" : "Play");
    playPauseButton_->setToolTip(pause ? "Pause" : "Play");
    playPauseButton_->setAccessibleName(pause ? "Pause" : "Play");
    for (auto* button : {previousButton_, playPauseButton_, nextButton_})
        button->setEnabled(vc_->buttonsEnabled());
    applySelection();
    followPlayer();
}

// Copies the controller's rows to the list. They are gathered into one selection, so the list
// changes once and not row by row.
void AudioPlayerView::applySelection()
{
    applyingSelection = true;
    auto* selection = outlineView_->selectionModel();
    QItemSelection rows;
    for (std::size_t row : vc_->selectedRows()) {
        const QModelIndex first = outlineView_->model()->index(int(row), 0);
        rows.select(first, first.siblingAtColumn(outlineView_->model()->columnCount() - 1));
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current row; the default would also change the selection just
    // applied.
    if (const auto current = vc_->selectedRow())
        selection->setCurrentIndex(outlineView_->model()->index(int(*current), 0), QItemSelectionModel::NoUpdate);
    applyingSelection = false;
}

// Copies the user's selection to the controller, and does nothing while applySelection() or a
// reset is changing the list. The current row is passed separately and may be absent.
void AudioPlayerView::takeSelection()
{
    if (applyingSelection)
        return;
    std::vector<std::size_t> rows;
    for (const auto& index : outlineView_->selectionModel()->selectedRows())
        rows.push_back(std::size_t(index.row()));
    const QModelIndex current = outlineView_->selectionModel()->currentIndex();
    vc_->setSelection(std::move(rows), current.isValid() ? std::optional(std::size_t(current.row())) : std::nullopt);
}

// The slider and the timecodes show the current player.
void AudioPlayerView::followPlayer()
{
    // Drops the connections of the last call, or each state change would add another pair. One
    // whose player is already gone disconnects without effect.
    for (const auto& connection : playerConnections)
        disconnect(connection);
    playerConnections.clear();
    // The range is set before the value, because a slider clamps its value to the range it has.
    // Lengths are in milliseconds and are capped at INT_MAX, about 24.8 days, to fit the slider's
    // int. While the user holds the handle only the texts follow the player.
    const auto show = [this](qint64 position, qint64 length) {
        position_->setRange(0, int(std::min<qint64>(length, INT_MAX)));
        if (!position_->isSliderDown())
            position_->setValue(int(std::min<qint64>(position, INT_MAX)));
        elapsed_->setText(timecode(position));
        duration_->setText(timecode(length));
    };
    QMediaPlayer* media = mediaPlayer();
    position_->setEnabled(media);
    // Without a player the slider goes back to zero and the texts are cleared, so they are blank
    // and not "0:00".
    if (!media) {
        show(0, 0);
        elapsed_->clear();
        duration_->clear();
        return;
    }
    // Shown once at once, since a paused player may send no signal for a long time. The lambdas
    // may keep `media` as a plain pointer because only its own signals run them.
    show(media->position(), media->duration());
    playerConnections.push_back(connect(media, &QMediaPlayer::positionChanged, this,
                                        [media, show](qint64 position) { show(position, media->duration()); }));
    playerConnections.push_back(connect(media, &QMediaPlayer::durationChanged, this,
                                        [media, show](qint64 length) { show(media->position(), length); }));
}

} // namespace tarnivo
