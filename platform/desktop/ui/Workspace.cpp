#include "platform/desktop/ui/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include "core/LogFunc.h"

namespace tarnivo::Workspace {

namespace {

QUrl fileURL(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

void open(const std::filesystem::path& file)
{
    QDesktopServices::openUrl(fileURL(file));
}

void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return;
    const QUrl folder = fileURL(files.front().parent_path());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QStringList uris;
    for (const auto& file : files)
        uris << fileURL(file).toString(QUrl::FullyEncoded);
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             LogFunc("file manager: " + finished->error().message().toStdString());
                             QDesktopServices::openUrl(folder);
                         }
                         finished->deleteLater();
                     });
}

} // namespace tarnivo::Workspace
