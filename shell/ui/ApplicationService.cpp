#include "shell/ui/ApplicationService.h"

#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QMimeData>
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

QStringList qStrings(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list;
}

std::vector<std::string> strings(const QStringList& list)
{
    std::vector<std::string> texts;
    for (const QString& text : list)
        texts.push_back(text.toStdString());
    return texts;
}

void serve(const Request& request, EntryPoints& entryPoints)
{
    switch (request.service) {
    case Request::Service::open:
        openURIs(qStrings(request.values), entryPoints);
        break;
    case Request::Service::showAdvancedInfo:
        entryPoints.serviceShowAdvancedInfo(request.values);
        break;
    case Request::Service::searchUsingText:
        entryPoints.serviceSearchUsingText(request.values.empty() ? std::string() : request.values.front());
        break;
    case Request::Service::searchInside:
        entryPoints.serviceSearchInside(request.values);
        break;
    }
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
            "</interface>"
            "<interface name=\"com.vantrelle.Tarnivo\">"
            "<method name=\"ShowAdvancedInfo\"><arg type=\"as\" name=\"paths\" direction=\"in\"/></method>"
            "<method name=\"SearchUsingText\"><arg type=\"s\" name=\"text\" direction=\"in\"/></method>"
            "<method name=\"SearchInside\"><arg type=\"as\" name=\"folders\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            (message.interface() != interfaceName && message.interface() != servicesInterface))
            return false;
        const auto sender = connection.interface()->serviceUid(message.service());
        if (!sender.isValid() || sender.value() != ::getuid()) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, "not this user's process"));
            return true;
        }
        const auto method = [&](const char* interface, const char* member, const char* signature) {
            return message.interface() == interface && message.member() == member &&
                   message.signature() == signature;
        };
        const QVariant first = message.arguments().value(0);
        if (method(interfaceName, "Activate", "a{sv}")) {
            LogFunc("");
            if (entryPoints.activate)
                entryPoints.activate();
        } else if (method(interfaceName, "Open", "asa{sv}")) {
            LogFunc("");
            openURIs(first.toStringList(), entryPoints);
        } else if (method(servicesInterface, "ShowAdvancedInfo", "as")) {
            entryPoints.serviceShowAdvancedInfo(strings(first.toStringList()));
        } else if (method(servicesInterface, "SearchUsingText", "s")) {
            entryPoints.serviceSearchUsingText(first.toString().toStdString());
        } else if (method(servicesInterface, "SearchInside", "as")) {
            entryPoints.serviceSearchInside(strings(first.toStringList()));
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        connection.send(message.createReply());
        return true;
    }

  private:
    EntryPoints& entryPoints;
};

} // namespace

std::vector<std::string> handOverURIs(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& folder)
{
    std::vector<std::string> uris;
    for (const auto& argument : arguments) {
        const auto path = (folder / argument).lexically_normal();
        // A file named like a link ("notes:2024.txt", "tarnivo:x") is the file.
        std::error_code error;
        const bool isFile = !argument.empty() && std::filesystem::symlink_status(path, error).type() !=
                                                     std::filesystem::file_type::not_found;
        const auto colon = argument.find(':');
        const auto scheme = QString::fromStdString(argument.substr(0, colon)).toLower();
        const bool isURL = !isFile && colon != std::string::npos && (scheme == "tarnivo" || scheme == "file");
        if (isURL)
            uris.push_back(argument);
        else
            uris.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string()))
                               .toString(QUrl::FullyEncoded)
                               .toStdString());
    }
    return uris;
}

std::optional<std::string> selectedText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    for (const auto mode : {QClipboard::Selection, QClipboard::Clipboard}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        if (const QMimeData* data = clipboard->mimeData(mode); data && data->hasText())
            return data->text().toStdString();
    }
    return std::nullopt;
}

Result<Request, std::string> parseArguments(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& folder,
                                            const std::function<std::optional<std::string>()>& selection)
{
    using Service = Request::Service;
    const std::string option = arguments.empty() ? std::string() : arguments.front();
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    const auto paths = [&] {
        std::vector<std::string> absolute;
        for (const auto& path : rest)
            absolute.push_back((folder / path).lexically_normal().string());
        return absolute;
    };
    if (option == "--advanced-info" || option == "--search-inside") {
        if (rest.empty())
            return std::string(option + " needs ") + (option == "--advanced-info" ? "a file" : "a folder");
        return Request{option == "--advanced-info" ? Service::showAdvancedInfo : Service::searchInside, paths()};
    }
    if (option == "--search-text") {
        if (rest.empty()) {
            auto text = selection ? selection() : std::nullopt;
            if (!text)
                return std::string("no text is selected");
            return Request{Service::searchUsingText, {std::move(*text)}};
        }
        std::string text;
        for (const auto& word : rest)
            text += (text.empty() ? "" : " ") + word;
        return Request{Service::searchUsingText, {text}};
    }
    return Request{Service::open, handOverURIs(arguments, folder)};
}

void openInThisInstance(const Request& request, EntryPoints& entryPoints)
{
    if (request.service == Request::Service::open && request.values.empty())
        return;
    serve(request, entryPoints);
}

Outcome claimOrHandOver(const Request& request, EntryPoints& entryPoints, QDBusConnection bus)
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

    const auto call = [&](const char* interface, const char* member) {
        return QDBusMessage::createMethodCall(busName, objectPath, interface, member);
    };
    QDBusMessage message;
    switch (request.service) {
    case Request::Service::open:
        if (request.values.empty()) {
            message = call(interfaceName, "Activate");
            message << QVariantMap();
        } else {
            message = call(interfaceName, "Open");
            message << qStrings(request.values) << QVariantMap();
        }
        break;
    case Request::Service::showAdvancedInfo:
        message = call(servicesInterface, "ShowAdvancedInfo");
        message << qStrings(request.values);
        break;
    case Request::Service::searchUsingText:
        message = call(servicesInterface, "SearchUsingText");
        message << QString::fromStdString(request.values.empty() ? std::string() : request.values.front());
        break;
    case Request::Service::searchInside:
        message = call(servicesInterface, "SearchInside");
        message << qStrings(request.values);
        break;
    }
    const QDBusMessage answer = bus.call(message, QDBus::BlockWithGui, 10000);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Outcome::handedOver;
    LogFunc("the running instance did not answer: " + answer.errorMessage().toStdString());
    return Outcome::failed;
}

} // namespace tarnivo::ApplicationService
