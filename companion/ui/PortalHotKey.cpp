#include "companion/ui/PortalHotKey.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QUuid>

#include "companion/ui/HotKeyKeys.h"
#include "core/LogFunc.h"

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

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

QString newToken()
{
    return "tarnivo_" + QUuid::createUuid().toString(QUuid::Id128);
}

// Where the portal will answer a request made with `token`: the caller's unique name without its
// colon, dots as underscores.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return QString(portalPath) + "/request/" + sender + "/" + token;
}

QString sessionHandleOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// Follows one binding: the session's creation, the shortcut's binding and its activations. A new
// binding makes a new receiver state, so answers of an earlier one are told apart by path.
class PortalHotKey::Receiver final : public QObject {
    Q_OBJECT
  public:
    explicit Receiver(QDBusConnection bus) : bus(std::move(bus))
    {
        this->bus.connect(portalService, portalPath, shortcutsInterface, "Activated", this,
                          SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }

    void start(const HotKey& wanted, std::function<void()> action)
    {
        key = wanted;
        pressed = std::move(action);
        const QString token = newToken();
        const QString sessionToken = newToken();
        awaitResponse(token, SLOT(sessionCreated(uint, QVariantMap)));
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "CreateSession");
        call << QVariantMap{{"handle_token", token}, {"session_handle_token", sessionToken}};
        bus.send(call);
    }

    void stop()
    {
        dropResponse();
        if (!session.isEmpty())
            bus.send(QDBusMessage::createMethodCall(portalService, session, "org.freedesktop.portal.Session",
                                                    "Close"));
        session.clear();
        pressed = nullptr;
    }

  public slots:
    void sessionCreated(uint response, const QVariantMap& results)
    {
        dropResponse();
        if (response != 0 || !pressed) {
            LogFunc("the shortcut portal gave no session (answer " + std::to_string(response) + ")");
            return;
        }
        session = sessionHandleOf(results.value("session_handle"));
        QVariantMap properties{{"description", "Bring Tarnivo forward with a search window"}};
        if (const auto trigger = HotKeyKeys::portalTrigger(key))
            properties.insert("preferred_trigger", QString::fromStdString(*trigger));
        const QString token = newToken();
        awaitResponse(token, SLOT(shortcutsBound(uint, QVariantMap)));
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "BindShortcuts");
        call << QVariant::fromValue(QDBusObjectPath(session))
             << QVariant::fromValue(QList<PortalShortcut>{{shortcutId, properties}}) << QString()
             << QVariantMap{{"handle_token", token}};
        bus.send(call);
    }

    void shortcutsBound(uint response, const QVariantMap&)
    {
        dropResponse();
        if (response != 0)
            LogFunc("the shortcut portal did not bind the hot key " + HotKeyKeys::displayText(key) + " (answer " +
                    std::to_string(response) + ")");
    }

    void activated(const QDBusObjectPath& handle, const QString& id, qulonglong, const QVariantMap&)
    {
        if (pressed && !session.isEmpty() && handle.path() == session && id == shortcutId)
            pressed();
    }

  private:
    void awaitResponse(const QString& token, const char* slot)
    {
        responsePath = requestPath(bus, token);
        responseSlot = slot;
        bus.connect(portalService, responsePath, requestInterface, "Response", this, slot);
    }

    void dropResponse()
    {
        if (!responsePath.isEmpty())
            bus.disconnect(portalService, responsePath, requestInterface, "Response", this, responseSlot);
        responsePath.clear();
    }

    QDBusConnection bus;
    HotKey key;
    std::function<void()> pressed;
    QString session;
    QString responsePath;
    const char* responseSlot = nullptr;
};

bool PortalHotKey::isOffered(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(portalService).value())
        return false;
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, "org.freedesktop.DBus.Properties", "Get");
    call << QString(shortcutsInterface) << QString("version");
    const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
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
