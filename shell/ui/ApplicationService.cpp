#include "shell/ui/ApplicationService.h"

#include <cctype>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "core/LogFunc.h"
#include "shell/ui/EntryPoints.h"

namespace tarnivo::ApplicationService {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Application";

// Links become searches and local files open; what arrives is outside input for the entry points.
void openURIs(const QStringList& uris, EntryPoints& entryPoints)
{
    if (entryPoints.activate)
        entryPoints.activate();
    std::vector<std::filesystem::path> files;
    for (const QString& uri : uris) {
        if (uri.startsWith("tarnivo:"))
            entryPoints.handleURL(uri.toStdString());
        else if (const QUrl url(uri); url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
        // Other URLs are not opened.
    }
    if (!files.empty())
        entryPoints.openFiles(files);
}

// The served object. Only processes of this user are answered.
class ApplicationObject final : public QDBusVirtualObject {
  public:
    ApplicationObject(EntryPoints& entryPoints, QObject* parent)
        : QDBusVirtualObject(parent), entryPoints(entryPoints)
    {
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Application\">"
            "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
            "<method name=\"Open\"><arg type=\"as\" name=\"uris\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != interfaceName)
            return false;
        const auto sender = connection.interface()->serviceUid(message.service());
        if (!sender.isValid() || sender.value() != ::getuid()) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, "not this user's process"));
            return true;
        }
        if (message.member() == "Activate" && message.signature() == "a{sv}") {
            LogFunc("");
            if (entryPoints.activate)
                entryPoints.activate();
        } else if (message.member() == "Open" && message.signature() == "asa{sv}") {
            LogFunc("");
            open(message.arguments().value(0).toStringList());
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        connection.send(message.createReply());
        return true;
    }

  private:
    void open(const QStringList& uris) { openURIs(uris, entryPoints); }

    EntryPoints& entryPoints;
};

} // namespace

std::vector<std::string> handOverURIs(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& folder)
{
    std::vector<std::string> uris;
    for (const auto& argument : arguments) {
        // A URL starts with its scheme and a colon; anything else is a path.
        const auto colon = argument.find(':');
        const bool isURL = colon != std::string::npos && colon > 0 &&
                           std::isalpha(static_cast<unsigned char>(argument[0])) &&
                           argument.find_first_not_of(
                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") == colon;
        if (isURL)
            uris.push_back(argument);
        else
            uris.push_back(
                QUrl::fromLocalFile(QString::fromStdString((folder / argument).lexically_normal().string()))
                    .toString(QUrl::FullyEncoded)
                    .toStdString());
    }
    return uris;
}

void openInThisInstance(const std::vector<std::string>& arguments, EntryPoints& entryPoints)
{
    if (arguments.empty())
        return;
    QStringList uris;
    for (const auto& uri : handOverURIs(arguments))
        uris << QString::fromStdString(uri);
    openURIs(uris, entryPoints);
}

Outcome claimOrHandOver(const std::vector<std::string>& arguments, EntryPoints& entryPoints,
                        QDBusConnection bus)
{
    if (!bus.isConnected()) {
        LogFunc("no session bus: running without the application service");
        return Outcome::alone;
    }
    const auto reply = bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        // Served while the application runs; unregistered when it goes.
        bus.registerVirtualObject(objectPath,
                                  new ApplicationObject(entryPoints, QCoreApplication::instance()));
        return Outcome::primary;
    }

    QDBusMessage call;
    if (arguments.empty()) {
        call = QDBusMessage::createMethodCall(busName, objectPath, interfaceName, "Activate");
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const auto& uri : handOverURIs(arguments))
            uris << QString::fromStdString(uri);
        call = QDBusMessage::createMethodCall(busName, objectPath, interfaceName, "Open");
        call << uris << QVariantMap();
    }
    const QDBusMessage answer = bus.call(call, QDBus::BlockWithGui, 10000);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Outcome::handedOver;
    LogFunc("the running instance did not answer: " + answer.errorMessage().toStdString());
    return Outcome::failed;
}

} // namespace tarnivo::ApplicationService
