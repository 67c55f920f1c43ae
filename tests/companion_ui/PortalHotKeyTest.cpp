/*
 * Drives PortalHotKey over real D-Bus messages on a private session bus, with a fake portal
 * answering from a second connection. The fake records the sessions opened and the shortcuts
 * bound, and can send presses back as signals. Messages travel asynchronously, so the tests wait
 * with runUntil for that recorded state or the press count to change before checking it. Until
 * servePortal() has registered the service name, the bus has no portal, and both tests check that
 * state first.
 */
#include "companion/ui/PortalHotKey.h"

#include <cstdlib>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include "companion/ui/SessionHotKeys.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

// The desktop's shortcut portal as far as the companion uses it: sessions, one binding each, and
// the answers on request objects.
class FakePortal final : public QDBusVirtualObject {
  public:
    explicit FakePortal(QDBusConnection bus) : bus(bus) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt the message was dealt with; on false Qt answers the caller with an
    // error reply.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get") {
            // The value is wrapped as a D-Bus variant because Get is defined to return one. The
            // property name is not looked at, so each Get is answered with 1.
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
            // The path is made from the caller's bus name and its token: caller ":1.5" with token
            // "abc" gets a path ending in "session/1_5/abc".
            const QString session = "/org/freedesktop/portal/desktop/session/" + sender(message) + "/" +
                                    options.value("session_handle_token").toString();
            openSessions.insert(session);
            answer(message, options.value("handle_token").toString(), {{"session_handle", session}});
        } else if (member == "BindShortcuts") {
            const QString session = message.arguments().value(0).value<QDBusObjectPath>().path();
            const QDBusArgument shortcuts = message.arguments().value(1).value<QDBusArgument>();
            // The argument is an array of structures, each an id and a property map. The begin and
            // end calls have to mirror that nesting, or the reads that follow land on the wrong
            // element.
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                bound.push_back({session, id, properties.value("preferred_trigger").toString()});
            }
            shortcuts.endArray();
            // The options come fourth, after the session, the shortcuts and a parent window that
            // is not read here.
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(3));
            answer(message, options.value("handle_token").toString(), {});
        } else if (message.interface() == "org.freedesktop.portal.Session" && member == "Close") {
            // Close is called on the session object itself, so the message path is the same string
            // that CreateSession inserted.
            openSessions.remove(message.path());
            bus.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    void activate(const QString& session, const QString& id)
    {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                 "org.freedesktop.portal.GlobalShortcuts", "Activated");
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        bus.send(signal);
    }

    struct Binding {
        QString session, id, trigger;
    };
    // Closing a session removes it from openSessions, while bound only grows. The size of bound is
    // therefore the number of shortcuts bound since the test began.
    QSet<QString> openSessions;
    std::vector<Binding> bound;

  private:
    static QString sender(const QDBusMessage& message)
    {
        // Drops the leading colon of the unique bus name, then swaps the dots, which an object
        // path may not contain.
        QString name = message.service().mid(1);
        return name.replace('.', '_');
    }
    // Replies with the request object, then answers on it.
    void answer(const QDBusMessage& message, const QString& token, const QVariantMap& results)
    {
        const QString request = "/org/freedesktop/portal/desktop/request/" + sender(message) + "/" + token;
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        auto response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        // Response code 0 means success; the results map carries the session handle for
        // CreateSession and is empty for BindShortcuts.
        response << 0u << results;
        bus.send(response);
    }

    QDBusConnection bus;
};

class PortalHotKeyTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(privateBus.address.empty());
        ASSERT_TRUE(client.isConnected() && portalSide.isConnected());
    }
    void TearDown() override
    {
        // Qt keeps named connections in a process-wide table. Left there, the next test's
        // connectToBus would get the old connection under the same name, still tied to the
        // previous private bus.
        for (const char* name : {"client", "portal"})
            QDBusConnection::disconnectFromBus(name);
    }
    void servePortal()
    {
        ASSERT_TRUE(portalSide.registerService("org.freedesktop.portal.Desktop"));
        // SubPath also routes calls on objects below this path to the fake, which the Close call
        // on a session path needs.
        ASSERT_TRUE(portalSide.registerVirtualObject("/org/freedesktop/portal/desktop", &portal,
                                                     QDBusConnection::VirtualObjectRegisterOption::SubPath));
    }

    // The declaration order matters: both connections read the address of privateBus, and the fake
    // portal is built on portalSide.
    test::PrivateSessionBus privateBus;
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(privateBus.address), "client");
    QDBusConnection portalSide = QDBusConnection::connectToBus(QString::fromStdString(privateBus.address), "portal");
    FakePortal portal{portalSide};
};

TEST_F(PortalHotKeyTest, ABindingIsOneSessionWhosePressesRunTheActionAndRebindingClosesTheOld)
{
    EXPECT_FALSE(PortalHotKey::isOffered(client)) << "no portal on the bus yet";
    ASSERT_NO_FATAL_FAILURE(servePortal());
    ASSERT_TRUE(PortalHotKey::isOffered(client));

    int presses = 0;
    PortalHotKey hotKey(client);
    ASSERT_TRUE(hotKey.bind({Qt::Key_F1, Qt::ControlModifier}, [&] { ++presses; }));
    runUntil([&] { return portal.bound.size() == 1; });
    ASSERT_EQ(portal.bound.size(), 1u);
    EXPECT_EQ(portal.bound[0].id, "bring-to-front");
    EXPECT_EQ(portal.bound[0].trigger, "CTRL+F1");

    const QString first = portal.bound[0].session;
    portal.activate(first, "bring-to-front");
    runUntil([&] { return presses == 1; });

    // Two rebinds leave one open session; presses of a closed one are not heard.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(hotKey.bind({Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier}, [&] { presses += 10; }));
    // Two bound shortcuts in total, one from the first bind and one more, so of the two quick
    // rebinds only one gets as far as BindShortcuts.
    runUntil([&] { return portal.bound.size() == 2 && portal.openSessions.size() == 1; });
    EXPECT_EQ(portal.bound.back().trigger, "CTRL+ALT+space");
    const QString latest = portal.bound.back().session;
    EXPECT_EQ(portal.openSessions, QSet<QString>{latest});
    // Only the last of these presses may count: 1 + 10 = 11. The first names a closed session and
    // the second an unknown id. The valid one goes last on the same connection, so the other two
    // have already arrived when it is counted.
    portal.activate(first, "bring-to-front");
    portal.activate(latest, "another");
    portal.activate(latest, "bring-to-front");
    runUntil([&] { return presses > 1; });
    EXPECT_EQ(presses, 11);

    hotKey.unbind();
    runUntil([&] { return portal.openSessions.empty(); });
}

TEST_F(PortalHotKeyTest, TheSessionsPortalIsPreferredAndWithoutItOrAnXServerThereIsNoHotKey)
{
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, since the pointer from getenv need not stay valid once the
    // environment changes.
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    // A Wayland session without the portal.
    auto none = SessionHotKeys::make(client);
    EXPECT_FALSE(dynamic_cast<PortalHotKey*>(none.get()));
    // Without portal or X server, make() still returns an object that can be called; its bind()
    // reports failure.
    EXPECT_FALSE(none->bind(CompanionSettings::defaultHotKey, [] {}));

    ASSERT_NO_FATAL_FAILURE(servePortal());
    auto portalKey = SessionHotKeys::make(client);
    EXPECT_TRUE(dynamic_cast<PortalHotKey*>(portalKey.get()));
    if (!savedDisplay.empty())
        setenv("DISPLAY", savedDisplay.c_str(), 1);
}

} // namespace
} // namespace tarnivo
