/*
 * Plays the desktop's file manager on the session bus, so a test can see what was asked of it and
 * choose the answers. The constructor claims the service name and the object path; calls then
 * arrive in handleMessage, which records URIs and replies, or passes property reads to
 * answerProperty. Tests set the public fields before a call and read the recorded lists after it.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDBusArgument>
#include <QDBusVariant>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace tarnivo::test {

// org.freedesktop.FileManager1 on a connection of its own, keeping the URIs of each ShowItems call
// and of each ShowItemProperties call; `refuseProperties` answers the latter with that error text,
// `refuseShowItems` the former with that error name. Its open windows' locations are offered as the
// properties OpenWindowsWithLocations and OpenLocations when set.
class FakeFileManager final : public QDBusVirtualObject {
  public:
    FakeFileManager() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager"))
    {
        // If the name can't be had, the path isn't registered either and `registered` stays false,
        // which a test can check before relying on the fake.
        registered = bus.registerService("org.freedesktop.FileManager1") &&
                     bus.registerVirtualObject("/org/freedesktop/FileManager1", this);
    }
    ~FakeFileManager() override
    {
        // Taken off the bus before the object is gone, so the connection keeps no pointer to it.
        // The named connection itself is dropped last.
        bus.unregisterObject("/org/freedesktop/FileManager1");
        bus.unregisterService("org.freedesktop.FileManager1");
        QDBusConnection::disconnectFromBus("fake-file-manager");
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get")
            return answerProperty(message, connection);
        const bool properties = message.member() == "ShowItemProperties";
        // "ass" is an array of strings, the URIs, followed by one string. Returning false leaves
        // the call unhandled, and Qt answers it with an error.
        if ((message.member() != "ShowItems" && !properties) || message.signature() != "ass")
            return false;
        std::vector<std::string> uris;
        for (const QString& uri : message.arguments().value(0).toStringList())
            uris.push_back(uri.toStdString());
        (properties ? propertiesCalls : calls).push_back(uris);
        // The call is recorded by now, so a refused one is kept too.
        if (properties && !refuseProperties.isEmpty())
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", refuseProperties));
        else if (!properties && !refuseShowItems.isEmpty())
            connection.send(message.createErrorReply(refuseShowItems, "refused"));
        else
            connection.send(message.createReply());
        return true;
    }

    bool registered = false;
    std::vector<std::vector<std::string>> calls;
    std::vector<std::vector<std::string>> propertiesCalls;
    QString refuseProperties;
    QString refuseShowItems;
    std::optional<std::vector<std::pair<QString, QStringList>>> openWindowsWithLocations;
    std::optional<QStringList> openLocations;

  private:
    bool answerProperty(const QDBusMessage& message, const QDBusConnection& connection) const
    {
        // The arguments of Get are the interface name and then the property name, hence index 1.
        const QString name = message.arguments().value(1).toString();
        QVariant value;
        if (name == "OpenWindowsWithLocations" && openWindowsWithLocations) {
            // Written entry by entry as a D-Bus map from a string to a list of strings.
            QDBusArgument windows;
            windows.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QStringList>());
            for (const auto& [window, locations] : *openWindowsWithLocations) {
                windows.beginMapEntry();
                windows << window << locations;
                windows.endMapEntry();
            }
            windows.endMap();
            value = QVariant::fromValue(windows);
        } else if (name == "OpenLocations" && openLocations) {
            value = *openLocations;
        } else {
            // An unset field is an unknown property, whereas one set to an empty list is answered
            // with that empty list.
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty", name));
            return true;
        }
        // Get returns a variant, so the value is wrapped in QDBusVariant; sent bare, the reply
        // would have another signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    QDBusConnection bus;
};

} // namespace tarnivo::test
