#include "platform/desktop/ui/Workspace.h"

#include <QDBusConnection>
#include <QDBusError>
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

// Calls one FileManager1 method with the files' URIs; `onError` hears a failed or missing bus.
void callFileManager(const char* method, const std::vector<std::filesystem::path>& files,
                     std::function<void(const QString&)> onError)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        onError(bus.lastError().message());
        return;
    }
    QStringList uris;
    for (const auto& file : files)
        uris << fileURL(file).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", method);
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [method, onError = std::move(onError)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             LogFunc(std::string("file manager ") + method + ": " +
                                     finished->error().message().toStdString());
                             onError(finished->error().message());
                         }
                         finished->deleteLater();
                     });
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
    callFileManager("ShowItems", files, [folder](const QString&) { QDesktopServices::openUrl(folder); });
}

void showItemProperties(const std::filesystem::path& file, std::function<void(const std::string&)> onError)
{
    callFileManager("ShowItemProperties", {file},
                    [onError = std::move(onError)](const QString& message) { onError(message.toStdString()); });
}

} // namespace tarnivo::Workspace
