/*
 * Passes named notifications between processes as one D-Bus signal whose argument is the name.
 * post() sends it; the first addObserver() subscribes the receiver, whose slot then calls the
 * handlers kept under the name that arrived.
 */
#include "core/ui/DistributedNotificationCenter.h"

#include <map>

#include <QDBusMessage>
#include <QObject>

namespace tarnivo {

namespace {
constexpr const char* signalPath = "/com/vantrelle/Tarnivo/DistributedNotifications";
constexpr const char* signalInterface = "com.vantrelle.Tarnivo.DistributedNotifications";
constexpr const char* signalName = "Posted";
} // namespace

class DistributedNotificationCenter::Receiver : public QObject {
    Q_OBJECT
  public:
    std::multimap<std::string, std::function<void()>> handlers;

  public slots:
    void posted(const QString& name)
    {
        // Handlers of one name run in the order they were added. One added for the same name
        // during the loop lands before `end` and runs in this pass too.
        auto [begin, end] = handlers.equal_range(name.toStdString());
        for (auto it = begin; it != end; ++it)
            it->second();
    }
};

DistributedNotificationCenter::DistributedNotificationCenter(QDBusConnection bus)
    : bus(std::move(bus)), receiver(std::make_unique<Receiver>())
{
}

DistributedNotificationCenter::~DistributedNotificationCenter() = default;

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static auto* center = new DistributedNotificationCenter();
    return *center;
}

bool DistributedNotificationCenter::post(const std::string& name)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createSignal(signalPath, signalInterface, signalName);
    message << QString::fromStdString(name);
    // True means the message was queued, not that anyone received it.
    return bus.send(message);
}

bool DistributedNotificationCenter::addObserver(const std::string& name, std::function<void()> handler)
{
    if (!bus.isConnected())
        return false;
    // One match rule for all names; the receiver picks by name.
    if (receiver->handlers.empty() && !bus.connect(QString(), signalPath, signalInterface, signalName,
                                                   receiver.get(), SLOT(posted(QString))))
        return false;
    // Stored only after the subscription worked: a failed first call leaves the map empty, so the
    // next one tries again.
    receiver->handlers.emplace(name, std::move(handler));
    return true;
}

} // namespace tarnivo

#include "DistributedNotificationCenter.moc"
