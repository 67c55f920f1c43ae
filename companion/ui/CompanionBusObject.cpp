/*
 * Answers D-Bus calls on the companion's object path and accepts a single argument-free method,
 * Quit. A call passes three gates in order: the interface, the caller's user and the method. Only
 * then is the reply sent and the quit queued on the parent's thread.
 */
#include "companion/ui/CompanionBusObject.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>

#include "shell/ui/CompanionLoginItem.h"

namespace tarnivo::CompanionBusObject {

namespace {

class QuitObject final : public QDBusVirtualObject {
  public:
    QuitObject(std::function<void()> quit, QObject* parent) : QDBusVirtualObject(parent), quit(std::move(quit)) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"Quit\"/></interface>")
            .arg(CompanionLoginItem::interfaceName);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells QtDBus that the message was not handled here; true means a reply
        // was already sent.
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != CompanionLoginItem::interfaceName)
            return false;
        // The bus itself is asked for the user ID behind the sender's name, and a failed lookup is
        // refused like a foreign user.
        const auto sender = connection.interface()->serviceUid(message.service());
        if (!sender.isValid() || sender.value() != ::getuid()) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, "not this user's process"));
            return true;
        }
        // The signature must be empty, so Quit with an argument is refused as unknown too.
        if (message.member() != "Quit" || !message.signature().isEmpty()) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        connection.send(message.createReply());
        // Messages arrive on the bus's thread: the quit runs on the main thread.
        QMetaObject::invokeMethod(parent(), quit, Qt::QueuedConnection);
        return true;
    }

  private:
    const std::function<void()> quit;
};

} // namespace

bool serve(QDBusConnection bus, std::function<void()> quit, QObject* parent)
{
    // The new object belongs to the parent, which also receives the queued quit.
    return bus.registerVirtualObject(CompanionLoginItem::objectPath, new QuitObject(std::move(quit), parent));
}

} // namespace tarnivo::CompanionBusObject
