/*
 * Binds a hot key through a chain of D-Bus messages: bind drops the earlier binding and sends
 * CreateSession, the answer stores the session and sends BindShortcuts, and Activated signals then
 * run the action. The receiver's `requests` map ties each Response signal to the call that caused
 * it. Unbinding marks outstanding requests stale, closes the session and clears the action, so
 * these three have to change together. Only isOffered waits for a reply.
 */
#include "companion/ui/PortalHotKey.h"

#include <map>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QUuid>

#include "companion/ui/HotKeyKeys.h"

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The begin and end calls wrap both fields into one (sa{sv}) struct; without them the list would
// not have the signature BindShortcuts takes.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace tarnivo {

namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* shortcutId = "bring-to-front";

// The token becomes the last element of an object path, where D-Bus allows only letters, digits
// and underscores: Id128 gives the UUID as 32 hex digits without braces or hyphens.
QString newToken()
{
    return "tarnivo_" + QUuid::createUuid().toString(QUuid::Id128);
}

// Where the portal will answer a request made with `token`: the caller's unique name without its
// colon, dots as underscores.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    // A caller named :1.42 becomes 1_42, so its path is
    // /org/freedesktop/portal/desktop/request/1_42/ and then the token.
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return QString(portalPath) + "/request/" + sender + "/" + token;
}

// Takes the handle as an object path or as a string; a missing entry gives an empty result, which
// responded treats as no session.
QString sessionHandleOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// Follows the binding: the session's creation, the shortcut's binding and its presses. Every request
// is told apart by its object, so an answer to a request of an earlier binding is not taken for the
// current one, and a session that such an answer brings is closed at once.
class PortalHotKey::Receiver final : public QObject {
    Q_OBJECT
  public:
    // The parameter hides the member and has been moved from, hence this->bus in the body.
    explicit Receiver(QDBusConnection bus) : bus(std::move(bus))
    {
        // Only the portal's own signals: Qt matches them by the name's owner.
        this->bus.connect(portalService, portalPath, shortcutsInterface, "Activated", this,
                          SLOT(activated(QDBusMessage)));
    }

    void start(const HotKey& wanted, std::function<void()> action)
    {
        key = wanted;
        pressed = std::move(action);
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "CreateSession");
        const QString token = newToken();
        call << QVariantMap{{"handle_token", token}, {"session_handle_token", newToken()}};
        send(call, token, true);
    }

    void stop()
    {
        // Requests stay in the map, only marked stale: the handle of a session still being created
        // is learned from its answer, and responded needs the entry to close it.
        for (auto& [path, request] : requests)
            request.current = false;
        if (!session.isEmpty())
            close(session);
        session.clear();
        pressed = nullptr;
    }

  public slots:
    // (u response, a{sv} results) on a request object.
    void responded(const QDBusMessage& message)
    {
        const auto found = requests.find(message.path());
        if (found == requests.end())
            return;
        // Copied, as the erase ends the entry's life; a request object answers once, so its signal
        // is dropped too.
        const Request request = found->second;
        requests.erase(found);
        bus.disconnect(portalService, message.path(), requestInterface, "Response", this,
                       SLOT(responded(QDBusMessage)));
        const uint response = message.arguments().value(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().value(1));
        if (request.createsSession) {
            const QString made = sessionHandleOf(results.value("session_handle"));
            // When bind runs twice quickly, the first CreateSession's answer finds its request
            // stale and closes the session it made, while the second one's session is stored and
            // goes on to BindShortcuts.
            if (!request.current) {
                if (response == 0 && !made.isEmpty())
                    close(made);
            } else if (response != 0 || made.isEmpty()) {
                companionLog("the shortcut portal gave no session (answer " + std::to_string(response) + ")");
            } else {
                session = made;
                bindShortcut();
            }
        } else if (request.current && response != 0) {
            companionLog("the shortcut portal did not bind the hot key " + HotKeyKeys::displayText(key) + " (answer " +
                    std::to_string(response) + ")");
        }
    }

    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    void activated(const QDBusMessage& message)
    {
        const auto arguments = message.arguments();
        // After stop the session is empty and the action null, so a late signal does nothing.
        if (pressed && !session.isEmpty() && arguments.size() >= 2 &&
            arguments[0].value<QDBusObjectPath>().path() == session && arguments[1].toString() == shortcutId)
            pressed();
    }

  private:
    struct Request {
        bool createsSession = false;
        bool current = true;
    };

    void bindShortcut()
    {
        QVariantMap properties{{"description", "Bring Tarnivo forward with a search window"}};
        // A key without a portal spelling is still offered, just without a preferred trigger.
        if (const auto trigger = HotKeyKeys::portalTrigger(key))
            properties.insert("preferred_trigger", QString::fromStdString(*trigger));
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "BindShortcuts");
        const QString token = newToken();
        // fromValue keeps the D-Bus types: the handle travels as an object path and the list as
        // a(sa{sv}), which needs the constructor's registrations.
        call << QVariant::fromValue(QDBusObjectPath(session))
             << QVariant::fromValue(QList<PortalShortcut>{{shortcutId, properties}}) << QString()
             << QVariantMap{{"handle_token", token}};
        send(call, token, false);
    }

    // Listens on the request's object before asking, so the answer cannot come first.
    void send(const QDBusMessage& call, const QString& token, bool createsSession)
    {
        const QString path = requestPath(bus, token);
        // Recorded before sending, as responded ignores a path it does not find here.
        requests[path] = Request{createsSession, true};
        bus.connect(portalService, path, requestInterface, "Response", this, SLOT(responded(QDBusMessage)));
        bus.send(call);
    }

    void close(const QString& handle)
    {
        bus.send(QDBusMessage::createMethodCall(portalService, handle, "org.freedesktop.portal.Session", "Close"));
    }

    QDBusConnection bus;
    HotKey key;
    std::function<void()> pressed;
    QString session;
    std::map<QString, Request> requests;
};

bool PortalHotKey::isOffered(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(portalService).value())
        return false;
    // A running portal may lack this interface, so one of its properties is read: an error or no
    // reply within 5 s means not offered. BlockWithGui keeps events running meanwhile, so other
    // slots may run before this returns.
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, "org.freedesktop.DBus.Properties", "Get");
    call << QString(shortcutsInterface) << QString("version");
    const QDBusMessage answer = bus.call(call, QDBus::BlockWithGui, 5000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

PortalHotKey::PortalHotKey(QDBusConnection bus) : bus(bus), receiver(std::make_unique<Receiver>(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotKey::~PortalHotKey()
{
    unbind();
}

bool PortalHotKey::bind(const HotKey& key, std::function<void()> pressed)
{
    // Runs first, so the earlier binding is gone even when false is returned.
    unbind();
    if (!bus.isConnected())
        return false;
    receiver->start(key, std::move(pressed));
    return true;
}

void PortalHotKey::unbind()
{
    receiver->stop();
}

} // namespace tarnivo

#include "PortalHotKey.moc"
