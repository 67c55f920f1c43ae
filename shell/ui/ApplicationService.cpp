/*
 * Lets one running instance serve the requests of later launches over the session bus.
 * parseArguments() turns a command line into a Request; claimOrHandOver() then either takes the
 * bus name and registers the object that answers others, or sends the request to the name's owner
 * and reports how that went. Requests that arrive over the bus and those served through
 * openInThisInstance() both pass bounded(), which drops what cannot be taken and words the reason.
 * serveInTurns() then feeds the remaining values to the entry points from the event loop.
 */
#include "shell/ui/ApplicationService.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "core/LogFunc.h"
#include "core/StringUtils.h"
#include "shell/ui/EntryPoints.h"

namespace tarnivo::ApplicationService {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Application";

// Both ends of the bus rely on this name: handleMessage() replies with it, and claimOrHandOver()
// tells by it a request that was answered with a refusal from a call that failed.
constexpr const char* refusedError = "com.vantrelle.Tarnivo.Error.Refused";

// A link becomes a search and a local file opens; what arrives is outside input for the entry points.
void openURI(const QString& uri, EntryPoints& entryPoints)
{
    if (uri.startsWith("tarnivo:"))
        entryPoints.handleURL(uri.toStdString());
    else if (const QUrl url(uri); url.isLocalFile())
        entryPoints.openFiles({url.toLocalFile().toStdString()});
    // Other URLs are not opened.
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
    texts.reserve(std::size_t(list.size()));
    for (const QString& text : list)
        texts.push_back(text.toStdString());
    return texts;
}

// A request served a part a turn of the loop, so that the bus is answered between two windows: an open
// request's activation with its first link or file, then each further one, each Advanced Info window
// on its own turn; a search at once.
void serveInTurns(std::shared_ptr<const Request> request, EntryPoints& entryPoints, QObject* context,
                  std::size_t next = 0)
{
    // A zero timer runs its part once control is back in the event loop, and a part still waiting
    // is dropped if context is destroyed first. The request is shared, so a further turn copies a
    // pointer and not the values.
    QTimer::singleShot(0, context, [request, &entryPoints, context, next] {
        const auto& values = request->values;
        switch (request->service) {
        case Request::Service::open:
            if (next == 0 && entryPoints.activate)
                entryPoints.activate();
            if (next < values.size())
                openURI(QString::fromStdString(values[next]), entryPoints);
            break;
        case Request::Service::showAdvancedInfo:
            if (next < values.size())
                entryPoints.serviceShowAdvancedInfo({values[next]});
            break;
        // The two searches return instead of breaking, because one turn serves them whole. With a
        // break, a request for three folders would go on to the next turn and start the same
        // search three times.
        case Request::Service::searchUsingText:
            if (!values.empty())
                entryPoints.serviceSearchUsingText(values.front());
            return;
        case Request::Service::searchInside:
            if (!values.empty())
                entryPoints.serviceSearchInside(values);
            return;
        }
        // An open request with three links takes turns 0, 1 and 2 and ends there, as 3 < 3 fails.
        // Without values, turn 0 only activates.
        if (next + 1 < values.size())
            serveInTurns(request, entryPoints, context, next + 1);
    });
}

// Why `path` is no folder to search inside; none when it is one.
std::optional<std::string> notAFolder(const std::filesystem::path& path)
{
    std::error_code error;
    // status() follows links, so a link to a folder counts as a folder. The type is tested before
    // the error because a missing path may set the error too, and would then be reported as
    // unreadable.
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return "\u201c" + path.string() + "\u201d does not exist";
    if (error)
        return "\u201c" + path.string() + "\u201d cannot be read: " + error.message();
    if (status.type() != std::filesystem::file_type::directory)
        return "\u201c" + path.string() + "\u201d is not a folder";
    return std::nullopt;
}

// The served object. Only processes of this user are answered.
class ApplicationObject final : public QDBusVirtualObject {
  public:
    ApplicationObject(EntryPoints& entryPoints, QObject* parent)
        : QDBusVirtualObject(parent), entryPoints(entryPoints)
    {
    }

    // This text only tells callers what exists; handleMessage() does the dispatch. A method added
    // here needs a branch there with the same signature.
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
        // The user id comes from the bus, which knows the process behind the connection, and not
        // from anything the message says. If the bus gives no answer, for example because the
        // caller has gone, the call is denied as well.
        const auto sender = connection.interface()->serviceUid(message.service());
        if (!sender.isValid() || sender.value() != ::getuid()) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, "not this user's process"));
            return true;
        }
        // The signature is compared too, so that the conversions below find the argument type they
        // expect. An Open call that carries only "as", without the "a{sv}" map, matches no branch
        // and gets the unknown-method reply.
        const auto method = [&](const char* interface, const char* member, const char* signature) {
            return message.interface() == interface && message.member() == member &&
                   message.signature() == signature;
        };
        const QVariant first = message.arguments().value(0);
        Request request;
        if (method(interfaceName, "Activate", "a{sv}"))
            request = {Request::Service::open, {}};
        else if (method(interfaceName, "Open", "asa{sv}"))
            request = {Request::Service::open, strings(first.toStringList())};
        else if (method(servicesInterface, "ShowAdvancedInfo", "as"))
            request = {Request::Service::showAdvancedInfo, strings(first.toStringList())};
        else if (method(servicesInterface, "SearchUsingText", "s"))
            request = {Request::Service::searchUsingText, {first.toString().toStdString()}};
        else if (method(servicesInterface, "SearchInside", "as"))
            request = {Request::Service::searchInside, strings(first.toStringList())};
        else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        LogFunc(message.member().toStdString());
        // Read before the values are moved away. It tells a plain activation, which has no items
        // and is still served, from a request whose items were all refused, which must not bring
        // up anything. If one of three paths is refused, the caller gets the error reply and the
        // other two are served all the same.
        const bool askedForItems = !request.values.empty();
        auto [taken, refusal] = bounded(std::move(request));
        // Answered before anything is served: the caller waits for nothing but this.
        if (refusal.empty())
            connection.send(message.createReply());
        else {
            LogFunc("refused: " + refusal);
            connection.send(message.createErrorReply(refusedError, QString::fromStdString(refusal)));
        }
        if (!askedForItems || !taken.values.empty())
            serveInTurns(std::make_shared<const Request>(std::move(taken)), entryPoints, this);
        return true;
    }

  private:
    // Not owned: it must outlive this object and the turns it has queued.
    EntryPoints& entryPoints;
};

} // namespace

namespace {

// Whether the text before the argument's first colon is a URL scheme (RFC 3986: a letter, then
// letters, digits, "+", "-" or ".").
bool hasScheme(const std::string& argument)
{
    const auto colon = argument.find(':');
    // A colon found past position 0 also proves that argument[0] exists. The cast matters because
    // isalpha is undefined for negative values, which bytes above 127 can be in a plain char.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(argument[0])))
        return false;
    return std::all_of(argument.begin(), argument.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

Result<std::vector<std::string>, std::string> handOverURIs(const std::vector<std::string>& arguments,
                                                           const std::filesystem::path& folder)
{
    std::vector<std::string> uris;
    for (const auto& argument : arguments) {
        // Made absolute here because the instance that opens it may run in another folder. Joining
        // an absolute argument drops folder: "/home/u" with "../x.txt" gives "/home/x.txt", with
        // "/tmp/y" it gives "/tmp/y".
        const auto path = (folder / argument).lexically_normal();
        // A file named like a link ("notes:2024.txt", "tarnivo:x") is the file.
        std::error_code error;
        // symlink_status() looks at the link itself, so a link whose target is missing still
        // counts as a file.
        const bool isFile = !argument.empty() && std::filesystem::symlink_status(path, error).type() !=
                                                     std::filesystem::file_type::not_found;
        if (!isFile && hasScheme(argument)) {
            const auto scheme = QString::fromStdString(argument.substr(0, argument.find(':'))).toLower();
            if (scheme != "tarnivo" && scheme != "file")
                return "Tarnivo opens files and \u201ctarnivo:\u201d links; \u201c" + argument + "\u201d is neither";
            uris.push_back(argument);
        } else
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
    // The order is the preference: text marked with the mouse goes before text that was copied.
    // Platforms without such a selection go straight to the clipboard.
    for (const auto mode : {QClipboard::Selection, QClipboard::Clipboard}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        if (const QMimeData* data = clipboard->mimeData(mode); data && data->hasText())
            return data->text().toStdString();
    }
    return std::nullopt;
}

std::string usage()
{
    return "Usage:\n"
           "  tarnivo [--] [LINK-OR-FILE\u2026]          search for each \u201ctarnivo:\u201d link, open each file\n"
           "  tarnivo --advanced-info [--] FILE\u2026    show the Advanced Info window of each file\n"
           "  tarnivo --search-text [TEXT\u2026]         search for the text, else for the selected text\n"
           "  tarnivo --search-inside [--] FOLDER\u2026  search inside the folders in a query window\n"
           "  tarnivo --help                        show this text\n"
           "  tarnivo --version                     show the version\n"
           "\n"
           "A running Tarnivo takes the request; otherwise Tarnivo starts with it. A file whose name\n"
           "begins with \u201c-\u201d follows \u201c--\u201d or is written ./-name.\n";
}

// Expects the arguments without the program's name. No arguments at all give an open request
// without values, which is a plain activation. selection is asked only when --search-text comes
// without words, and it may be an empty function.
Result<Invocation, std::string> parseArguments(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& folder,
                                               const std::function<std::optional<std::string>()>& selection)
{
    using Service = Request::Service;
    const std::string option = arguments.empty() ? std::string() : arguments.front();
    if (option == "--help" || option == "-h")
        return Invocation(Information::help);
    if (option == "--version")
        return Invocation(Information::version);
    const bool isService = option == "--advanced-info" || option == "--search-inside" || option == "--search-text";
    auto rest = std::vector<std::string>(arguments.begin() + (isService ? 1 : 0), arguments.end());
    // The words of a text are text, minus words included; elsewhere "--" ends the options.
    if (option == "--search-text") {
        // Only a leading "--" is dropped, so "--search-text -- -draft" searches for "-draft" and
        // "--search-text a -- b" for "a -- b".
        if (!rest.empty() && rest.front() == "--")
            rest.erase(rest.begin());
    } else {
        const auto end = std::find(rest.begin(), rest.end(), "--");
        for (auto argument = rest.begin(); argument != end; ++argument) {
            // A lone "-" and an empty argument are no options and go on as names.
            if (argument->size() < 2 || argument->front() != '-')
                continue;
            if (*argument == "--advanced-info" || *argument == "--search-inside" || *argument == "--search-text" ||
                *argument == "--help" || *argument == "-h" || *argument == "--version")
                return "\u201c" + *argument + "\u201d comes first, before any other argument";
            return "unknown option \u201c" + *argument + "\u201d (\u201ctarnivo --help\u201d shows the usage; a "
                   "file whose name begins with \u201c-\u201d follows \u201c--\u201d or is written ./" + *argument + ")";
        }
        // Erased only after the loop, since erasing invalidates the iterators it walks with. Just
        // the first "--" goes: in "-- --" the second one is a file name.
        if (end != rest.end())
            rest.erase(end);
    }
    const auto paths = [&] {
        std::vector<std::string> absolute;
        for (const auto& path : rest)
            absolute.push_back((folder / path).lexically_normal().string());
        return absolute;
    };
    if (option == "--advanced-info" || option == "--search-inside") {
        if (rest.empty())
            return std::string(option + " needs ") + (option == "--advanced-info" ? "a file" : "a folder");
        auto absolute = paths();
        // One bad folder rejects the whole command here, before anything is sent. bounded() looks
        // again when the request is served, because bus callers do not come through this function,
        // and there it drops only the bad folders.
        if (option == "--search-inside")
            for (const auto& path : absolute)
                if (auto why = notAFolder(path))
                    return "--search-inside needs folders: " + *why;
        return Invocation(
            Request{option == "--advanced-info" ? Service::showAdvancedInfo : Service::searchInside, std::move(absolute)});
    }
    if (option == "--search-text") {
        if (rest.empty()) {
            auto text = selection ? selection() : std::nullopt;
            // An empty selection is no selection: it would only clear the window's query.
            if (!text || QString::fromStdString(*text).trimmed().isEmpty())
                return std::string("no text is selected");
            return Invocation(Request{Service::searchUsingText, {std::move(*text)}});
        }
        std::string text;
        for (const auto& word : rest)
            text += (text.empty() ? "" : " ") + word;
        return Invocation(Request{Service::searchUsingText, {text}});
    }
    auto uris = handOverURIs(rest, folder);
    if (!uris)
        return uris.error();
    return Invocation(Request{Service::open, std::move(uris).value()});
}

BoundedRequest bounded(Request request)
{
    using Service = Request::Service;
    // The values of the other two services are links or text, so the test for an absolute path
    // does not apply to them.
    const bool paths = request.service == Service::showAdvancedInfo || request.service == Service::searchInside;
    BoundedRequest bounded{{request.service, {}}, {}};
    std::vector<std::string> reasons;
    std::size_t refused = 0, beyondLimit = 0;
    for (auto& value : request.values) {
        // The limit counts accepted items, so a refused one uses up no place. Once it is reached,
        // the remaining items are counted but no longer examined.
        if (bounded.taken.values.size() == maximumRequestItems) {
            ++beyondLimit;
            continue;
        }
        std::optional<std::string> why;
        // The order of the tests matters: an oversized item is neither quoted in the message nor
        // looked up on disk, and a relative path never reaches notAFolder(), which would resolve
        // it against this process's own folder.
        if (value.size() > maximumItemBytes)
            why = "an item of more than " + std::to_string(maximumItemBytes / 1024) + " KiB is longer than any path, link or query";
        else if (paths && !std::filesystem::path(value).is_absolute())
            why = "\u201c" + value + "\u201d is not an absolute path";
        else if (request.service == Service::searchInside)
            why = notAFolder(value);
        if (!why) {
            bounded.taken.values.push_back(std::move(value));
            continue;
        }
        // The first few say why; the rest are counted.
        if (++refused <= 3)
            reasons.push_back(std::move(*why));
    }
    for (const auto& reason : reasons)
        bounded.refusal += (bounded.refusal.empty() ? "" : "; ") + reason;
    // With five refused items, three reasons are listed and "; and 2 more refused" follows. The
    // separator needs no test, because a surplus means that three reasons are already in the text.
    if (refused > reasons.size())
        bounded.refusal += "; and " + decimal(std::int64_t(refused - reasons.size())) + " more refused";
    if (beyondLimit > 0)
        bounded.refusal += std::string(bounded.refusal.empty() ? "" : "; ") + "Tarnivo takes at most " +
                           decimal(std::int64_t(maximumRequestItems)) + " items at a time: the other " +
                           decimal(std::int64_t(beyondLimit)) + " were not taken";
    // The refusal is empty exactly when every item was taken; handleMessage() relies on this to
    // choose between a reply and an error.
    return bounded;
}

std::string openInThisInstance(const Request& request, EntryPoints& entryPoints)
{
    if (request.service == Request::Service::open && request.values.empty())
        return {};
    // bounded() gets a copy, so the caller's request stays whole. The turns hang on the
    // application object, which must exist by now, and they run once its event loop does.
    auto [taken, refusal] = bounded(request);
    if (!taken.values.empty())
        serveInTurns(std::make_shared<const Request>(std::move(taken)), entryPoints, QCoreApplication::instance());
    return refusal;
}

// With the outcomes alone and primary the request has not been touched, and serving it is left to
// the caller. handedOver may carry the other instance's refusal text.
HandOver claimOrHandOver(const Request& request, EntryPoints& entryPoints, QDBusConnection bus)
{
    if (!bus.isConnected()) {
        LogFunc("no session bus: running without the application service");
        return {Outcome::alone, {}};
    }
    // The bus gives the name to one owner, so of two launches at the same moment only one becomes
    // primary. Without queueing, the loser learns this at once instead of waiting in line for the
    // name.
    const auto reply = bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        // Served while the application runs; unregistered when it goes.
        bus.registerVirtualObject(objectPath,
                                  new ApplicationObject(entryPoints, QCoreApplication::instance()));
        return {Outcome::primary, {}};
    }

    const auto call = [&](const char* interface, const char* member) {
        return QDBusMessage::createMethodCall(busName, objectPath, interface, member);
    };
    QDBusMessage message;
    // The argument types must yield the signatures that handleMessage() compares: a QStringList is
    // sent as "as", a QVariantMap as "a{sv}" and a QString as "s". Two links thus travel as Open
    // with "asa{sv}".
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
    // Waits up to ten seconds while this process keeps handling its own events. The other side
    // replies before it opens any window, so slow windows do not use up this time.
    const QDBusMessage answer = bus.call(message, QDBus::BlockWithGui, 10000);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return {Outcome::handedOver, {}};
    // A refusal is still an answer: the other instance has the request and may be serving the
    // items it took, so this does not count as a failure.
    if (answer.type() == QDBusMessage::ErrorMessage && answer.errorName() == refusedError)
        return {Outcome::handedOver, answer.errorMessage().toStdString()};
    // Reached on a timeout and on other error replies, such as a denied caller. After a timeout
    // the request may still be served, so this outcome does not prove that nothing was opened.
    LogFunc("the running instance did not answer: " + answer.errorMessage().toStdString());
    return {Outcome::failed, {}};
}

} // namespace tarnivo::ApplicationService
