/*
 * Lets the user switch the media server on and off, name it, limit its hours and choose the
 * folders it offers. The constructor fills the controls from the stored defaults and the server,
 * then connects them; from there a change in a control is written to the defaults, and the switch
 * also starts or stops the server. Folder changes go to the server's sources manager, after which
 * refresh() rebuilds the list from it. Statistics come back through a delegate shared with the
 * server.
 */
#include "app/MediaServerSettingsPane.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DefaultsStore.h"
#include "network/media/MediaItems.h"
#include "network/media/MediaServer.h"

namespace tarnivo {

namespace {

// Stored dates are seconds since 1970; only the time of day counts.
QTime storedTime(const DefaultsStore& defaults, std::string_view key, QTime fallback)
{
    const auto value = defaults.object(key);
    if (!value || !value->is_number())
        return fallback;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(value->get<double>())).time();
}

// Today's date is there to make a full timestamp; storedTime() drops it again. 8:00 is stored as
// the seconds from 1970 to 8:00 today, local time, and reads back as 8:00 on a later day.
double timeToday(QTime time)
{
    return static_cast<double>(QDateTime(QDate::currentDate(), time).toSecsSinceEpoch());
}

// Returns the local paths of a drag or drop, in its order, without testing that they are folders.
// Null data or no local URL gives an empty list.
std::vector<std::filesystem::path> folderURLs(const QMimeData* data)
{
    std::vector<std::filesystem::path> urls;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                urls.emplace_back(url.toLocalFile().toStdString());
    return urls;
}

} // namespace

// Writes the server's statistics into the pane's label. The pane's destructor nulls label and the
// server is held weakly, so a report that arrives after either has gone changes nothing, and this
// object does not keep the server alive.
struct MediaServerSettingsPane::Status : MediaServerDelegate {
    QLabel* label = nullptr;
    std::weak_ptr<MediaServer> server;
    void showStatistics(const HTTPServerStatusStatistics& stats) override
    {
        if (const auto shown = server.lock(); label && shown)
            label->setText(QString::fromStdString(shown->statusText(stats)));
    }
};

MediaServerSettingsPane::MediaServerSettingsPane(std::shared_ptr<MediaServer> server, DefaultsStore& defaults,
                                                 QWidget* parent)
    : QWidget(parent), server(std::move(server)), defaults(defaults), status(std::make_shared<Status>())
{
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);

    enabled = new QCheckBox("Share media folders with players on the network");
    enabled->setObjectName("enabled");
    layout->addWidget(enabled);
    auto* form = new QFormLayout;
    name = new QLineEdit;
    form->addRow("Server name:", name);
    auto* hours = new QHBoxLayout;
    hoursOn = new QCheckBox("Only between");
    hoursStart = new QTimeEdit;
    hoursEnd = new QTimeEdit;
    hours->addWidget(hoursOn);
    hours->addWidget(hoursStart);
    hours->addWidget(new QLabel("and"));
    hours->addWidget(hoursEnd);
    hours->addStretch();
    form->addRow("Active:", hours);
    statusText = new QLabel;
    form->addRow("Status:", statusText);
    layout->addLayout(form);

    layout->addWidget(new QLabel("Folders offered:"));
    list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    addButton = new QToolButton;
    addButton->setText("+");
    addButton->setObjectName("addFolders");
    removeButton = new QToolButton;
    removeButton->setText("\u2212");
    removeButton->setObjectName("removeFolders");
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    status->label = statusText;
    // The constructor's own server parameter has been moved from, so the body must use
    // this->server. Label and server are set before setDelegate() so that the first report finds
    // both.
    status->server = this->server;
    this->server->setDelegate(status);
    status->showStatistics(this->server->httpServer()->statistics());

    // The controls are filled before their signals are connected; otherwise loading a stored "on"
    // would call startup(), and setting the times would write the defaults back.
    enabled->setChecked(defaults.boolValue(MediaServer::enabledKey));
    name->setText(QString::fromStdString(this->server->serverName()));
    hoursOn->setChecked(defaults.boolValue(MediaServer::activeCheckOnKey));
    hoursStart->setTime(storedTime(defaults, MediaServer::activeStartKey, QTime(8, 0)));
    hoursEnd->setTime(storedTime(defaults, MediaServer::activeEndKey, QTime(23, 0)));

    connect(enabled, &QCheckBox::toggled, this, [this](bool on) {
        this->defaults.set(MediaServer::enabledKey, on);
        if (this->defaults.boolValue(MediaServer::enabledKey))
            this->server->startup();
        else
            this->server->shutdown();
        status->showStatistics(this->server->httpServer()->statistics());
    });
    connect(name, &QLineEdit::editingFinished, this,
            [this] { this->defaults.set(MediaServer::nameKey, name->text().trimmed().toStdString()); });
    connect(hoursOn, &QCheckBox::toggled, this, [this] { storeHours(); });
    connect(hoursStart, &QTimeEdit::timeChanged, this, [this] { storeHours(); });
    connect(hoursEnd, &QTimeEdit::timeChanged, this, [this] { storeHours(); });
    connect(addButton, &QToolButton::clicked, this, [this] { addFolders(); });
    connect(removeButton, &QToolButton::clicked, this, [this] { removeSelected(); });
    connect(list, &QListWidget::itemSelectionChanged, this,
            [this] { removeButton->setEnabled(!list->selectedItems().isEmpty()); });
    refresh();
}

MediaServerSettingsPane::~MediaServerSettingsPane()
{
    // The server may still hold the delegate after the pane is gone, and the label dies with the
    // pane.
    status->label = nullptr;
}

void MediaServerSettingsPane::refresh()
{
    const QFileIconProvider icons;
    list->clear();
    for (const auto& folder : server->mediaSourcesManager()->folders()) {
        auto* item = new QListWidgetItem(QString::fromStdString(lastPathComponent(folder)));
        const QString path = QString::fromStdString(folder.string());
        // The full path travels with the item for removeSelected(), as the text shows just the
        // last component, which two folders can share.
        item->setData(Qt::UserRole, path);
        item->setIcon(icons.icon(QFileInfo(path)));
        item->setToolTip(path);
        list->addItem(item);
    }
    removeButton->setEnabled(!list->selectedItems().isEmpty());
}

// The box and both times share this slot, and a change to one writes the three values. Ticking the
// box for the first time thus also stores the 8:00 and 23:00 shown as fallbacks.
void MediaServerSettingsPane::storeHours()
{
    defaults.set(MediaServer::activeCheckOnKey, hoursOn->isChecked());
    defaults.set(MediaServer::activeStartKey, timeToday(hoursStart->time()));
    defaults.set(MediaServer::activeEndKey, timeToday(hoursEnd->time()));
}

void MediaServerSettingsPane::addFolders()
{
    QFileDialog dialog(this, "Choose folders to offer");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The native dialog picks one folder only.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt's own dialog names its file view "listView"; widening its selection mode is what allows
    // several folders, as Directory mode by itself gives one.
    if (auto* view = dialog.findChild<QListView*>("listView"))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.emplace_back(file.toStdString());
    server->mediaSourcesManager()->add(chosen);
    refresh();
}

void MediaServerSettingsPane::removeSelected()
{
    std::vector<std::filesystem::path> selected;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            selected.emplace_back(list->item(row)->data(Qt::UserRole).toString().toStdString());
    server->mediaSourcesManager()->remove(selected);
    refresh();
}

void MediaServerSettingsPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        removeSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MediaServerSettingsPane::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = folderURLs(event->mimeData());
    // The first local path decides whether the drag is taken; no answer from isDirectory() counts
    // as no.
    if (!urls.empty() && isDirectory(urls.front()).value_or(false)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
        return;
    }
    event->ignore();
}

void MediaServerSettingsPane::dropEvent(QDropEvent* event)
{
    server->mediaSourcesManager()->add(folderURLs(event->mimeData()));
    refresh();
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

} // namespace tarnivo
