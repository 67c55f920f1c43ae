/*
 * Hands files to the desktop: GIO opens them with their default application, and the FileManager1
 * service on the session bus reveals them, shows their properties and lists its open folders.
 * Opening, revealing and showing properties are asynchronous, with failures arriving in callbacks,
 * while the query for open folders blocks. When a reveal finds no file manager, it falls back to
 * the handler set for that case or to opening the folder. The handlers are process-wide and read
 * without a lock, so they should be set and used from one thread.
 */
#include "platform/desktop/ui/Workspace.h"

// Before Qt, whose "signals" keyword GIO uses as a name.
#include <gio/gio.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QUrl>

#include "core/LogFunc.h"

#include <algorithm>
#include <memory>

namespace tarnivo::Workspace {

namespace {

QUrl fileURL(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The function-local static exists from the first call, whatever the initialisation order of other
// sources. It is returned by reference so the setter can assign through it, and is empty until
// then, so callers test it first.
std::function<void(const std::filesystem::path&, const std::string&)>& openFailureHandler()
{
    static std::function<void(const std::filesystem::path&, const std::string&)> handler;
    return handler;
}

// No process owns the name and none can be started for it: nobody will show the items.
bool isNoFileManager(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown || error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

NoFileManagerHandler& noFileManagerHandler()
{
    static NoFileManagerHandler handler;
    return handler;
}

// GIO found no application for the item's type.
bool isNoApplication(const GError* error)
{
    return error && error->domain == G_IO_ERROR &&
           (error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_NOT_SUPPORTED);
}

// While one is set, open() calls it and never reaches GIO.
std::function<void(const std::filesystem::path&)>& replacedOpener()
{
    static std::function<void(const std::filesystem::path&)> opener;
    return opener;
}

// Carries the path across the asynchronous launch: open() allocates it and openFinished frees it.
struct PendingOpen {
    std::filesystem::path file;
};

void openFinished(GObject*, GAsyncResult* result, gpointer data)
{
    // Ownership is taken before anything else, so every return below frees the request.
    std::unique_ptr<PendingOpen> pending(static_cast<PendingOpen*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error))
        return;
    const std::string message = error ? error->message : "The file could not be opened.";
    // Message and kind are both taken before g_clear_error, which frees the error and nulls the
    // pointer.
    const bool noApplication = isNoApplication(error);
    g_clear_error(&error);
    LogFunc("open " + pending->file.string() + ": " + message);
    // With an error code, is_directory answers false for a path it can't examine instead of
    // throwing through GIO's C callback.
    std::error_code statError;
    // A folder that no application opens goes to this handler with nothing to select, and the
    // failure handler is then not called. Other failures, and folders while no such handler is
    // set, go on to the failure handler.
    if (noApplication && noFileManagerHandler() && std::filesystem::is_directory(pending->file, statError)) {
        noFileManagerHandler()(pending->file, {});
        return;
    }
    if (openFailureHandler())
        openFailureHandler()(pending->file, message);
}

// Calls one FileManager1 method with the files' URIs; `onError` hears a failed or missing bus, and
// whether the error says that no file manager is there.
void callFileManager(const char* method, const std::vector<std::filesystem::path>& files,
                     std::function<void(const QString&, bool noFileManager)> onError)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the callback runs before this function returns; a failed call reports
        // later, from the event loop. Callers must cope with both.
        onError(bus.lastError().message(), true);
        return;
    }
    QStringList uris;
    for (const auto& file : files)
        uris << fileURL(file).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", method);
    // Both methods used here take the URIs and then a startup ID, which is left empty.
    call << uris << QString();
    // After five seconds without an answer the call fails, but a timeout doesn't count as a
    // missing file manager, since one may still be acting on the request.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The lambda keeps the method name as a bare pointer, so it must outlive the call, as a string
    // literal does. The watcher has no parent and removes itself with deleteLater, because it
    // can't be destroyed inside its own signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [method, onError = std::move(onError)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             LogFunc(std::string("file manager ") + method + ": " +
                                     finished->error().message().toStdString());
                             onError(finished->error().message(), isNoFileManager(finished->error()));
                         }
                         finished->deleteLater();
                     });
}

// One property of the file manager's object, or the bus's error.
QDBusMessage fileManagerProperty(const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.freedesktop.FileManager1") << QString(name);
    // Blocks the calling thread until the reply or an error arrives.
    return QDBusConnection::sessionBus().call(get);
}

} // namespace

// Asks for the locations by window first and falls back to the flat list when that property gives
// no usable reply. No value means that both requests failed; an empty list means the file manager
// answered but named no local folder.
std::optional<std::vector<std::string>> fileManagerOpenWindowFolders()
{
    QStringList uris;
    QDBusMessage reply = fileManagerProperty("OpenWindowsWithLocations");
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // a{sas}: each window's locations, read in the order sent.
        const QDBusArgument windows = reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>();
        // The map is unpacked by hand, and the begin and end calls must mirror its nesting for the
        // next read to start at the right element.
        windows.beginMap();
        while (!windows.atEnd()) {
            QString window;
            QStringList locations;
            windows.beginMapEntry();
            windows >> window >> locations;
            windows.endMapEntry();
            uris << locations;
        }
        windows.endMap();
    } else {
        reply = fileManagerProperty("OpenLocations");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            LogFunc("file manager open windows: " + reply.errorMessage().toStdString());
            return std::nullopt;
        }
        uris = reply.arguments().front().value<QDBusVariant>().variant().toStringList();
    }
    std::vector<std::string> folders;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        // Remote locations such as "sftp:" have no local path and are left out.
        if (!url.isLocalFile())
            continue;
        std::string path = url.toLocalFile().toStdString();
        // A folder keeps the place where it first appeared: "/a", "/b", "/a" gives "/a", "/b".
        if (std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(std::move(path));
    }
    return folders;
}

void open(const std::filesystem::path& file)
{
    if (replacedOpener()) {
        replacedOpener()(file);
        return;
    }
    const QByteArray uri = fileURL(file).toString(QUrl::FullyEncoded).toUtf8();
    // The answer comes on the main context, which the Qt loop runs.
    g_app_info_launch_default_for_uri_async(uri.constData(), nullptr, nullptr, openFinished,
                                            new PendingOpen{file});
}

void setOpener(std::function<void(const std::filesystem::path&)> opener)
{
    replacedOpener() = std::move(opener);
}

void setOpenFailureHandler(std::function<void(const std::filesystem::path&, const std::string&)> handler)
{
    openFailureHandler() = std::move(handler);
}

bool anyFolderApplication()
{
    // FALSE also accepts applications that take only file paths, not URIs. Null means none is
    // registered, and g_clear_object accepts it.
    GAppInfo* application = g_app_info_get_default_for_type("inode/directory", FALSE);
    const bool found = application != nullptr;
    g_clear_object(&application);
    return found;
}

void setNoFileManagerHandler(NoFileManagerHandler handler)
{
    noFileManagerHandler() = std::move(handler);
}

// The list is empty when the item can't be queried or its icon isn't a themed one. Names keep the
// icon's own order.
std::vector<std::string> iconNames(const std::filesystem::path& item)
{
    std::vector<std::string> names;
    GFile* file = g_file_new_for_path(item.c_str());
    GFileInfo* info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info) {
        // The icon belongs to info and the names belong to the icon, so they are copied into
        // strings before info is released.
        if (GIcon* icon = g_file_info_get_icon(info); icon && G_IS_THEMED_ICON(icon))
            for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name;
                 ++name)
                names.emplace_back(*name);
        g_object_unref(info);
    }
    g_object_unref(file);
    return names;
}

void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return;
    // The fallback can show just one folder, the first file's parent. For "/a/x", "/a/y" and
    // "/b/z" it shows "/a" with the first two selected, while the file manager is sent all three.
    const auto folder = files.front().parent_path();
    std::vector<std::filesystem::path> selecting;
    for (const auto& file : files)
        if (file.parent_path() == folder)
            selecting.push_back(file);
    // Folder and selection are captured by value because the answer can come after this function
    // has returned. An error from a file manager that does exist ends here, without a fallback.
    callFileManager("ShowItems", files, [folder, selecting](const QString&, bool noFileManager) {
        if (!noFileManager)
            return;
        // A test's opener stands for every application.
        if (noFileManagerHandler() && !replacedOpener() && !anyFolderApplication())
            noFileManagerHandler()(folder, selecting);
        else
            open(folder);
    });
}

void showItemProperties(const std::filesystem::path& file, std::function<void(const FileManagerError&)> onError)
{
    // Only failures are reported, so the caller hears nothing on success. The callback is invoked
    // without a test and must not be empty.
    callFileManager("ShowItemProperties", {file}, [onError = std::move(onError)](const QString& message, bool none) {
        onError(FileManagerError{none, message.toStdString()});
    });
}

} // namespace tarnivo::Workspace
