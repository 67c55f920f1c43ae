#pragma once

#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace tarnivo::test {

// org.freedesktop.FileManager1 on a connection of its own, keeping the URIs of each ShowItems call
// and of each ShowItemProperties call; `refuseProperties` answers the latter with that error text,
// `refuseShowItems` the former with that error name.
class FakeFileManager final : public QDBusVirtualObject {
  public:
    FakeFileManager() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager"))
    {
        registered = bus.registerService("org.freedesktop.FileManager1") &&
                     bus.registerVirtualObject("/org/freedesktop/FileManager1", this);
    }
    ~FakeFileManager() override
    {
        bus.unregisterObject("/org/freedesktop/FileManager1");
        bus.unregisterService("org.freedesktop.FileManager1");
        QDBusConnection::disconnectFromBus("fake-file-manager");
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const bool properties = message.member() == "ShowItemProperties";
        if ((message.member() != "ShowItems" && !properties) || message.signature() != "ass")
            return false;
        std::vector<std::string> uris;
        for (const QString& uri : message.arguments().value(0).toStringList())
            uris.push_back(uri.toStdString());
        (properties ? propertiesCalls : calls).push_back(uris);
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

  private:
    QDBusConnection bus;
};

} // namespace tarnivo::test
