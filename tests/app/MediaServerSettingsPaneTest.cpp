/*
 * Tests the media server's settings pane against a real MediaServer kept on the loopback address.
 * The fixture shares one store between server and pane and gives the server three source folders,
 * which the pane lists as rows. Each test acts on the pane's widgets or sends it drag events, then
 * compares the rows, the server and the store.
 */
#include "app/MediaServerSettingsPane.h"

#include <fstream>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "core/ui/QtMainQueue.h"
#include "network/media/MediaServer.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/platform_net/LoopbackSockets.h"

namespace tarnivo {
namespace {

class MediaServerPane : public test::WidgetsTest {
  protected:
    MediaServerPane()
    {
        // Bound before the server is made, so that work posted to the main queue from then on has
        // Qt's event loop to run in.
        MainQueue::bind(std::make_shared<QtMainQueue>());
        MediaServer::Services services;
        services.defaults = &defaults;
        services.http.listenAddress = "127.0.0.1";
        // Returns a dummy token, so running the server in a test does not keep the machine awake.
        services.http.preventSleep = [] { return std::make_shared<int>(0); };
        services.http.localInterface = [] {
            NetworkInterface chosen;
            chosen.numericHostName = "127.0.0.1";
            return std::optional(chosen);
        };
        // Discovery uses the test group's own port on loopback, so no datagrams go to the real
        // network.
        services.ssdp = SSDP::Environment{"127.0.0.1", group.port, 0};
        server = MediaServer::make(services);
        for (const char* name : {"Films", "Music", "TV"})
            std::filesystem::create_directory(folder.path / name);
        server->mediaSourcesManager()->add({folder.path / "Films", folder.path / "Music", folder.path / "TV"});
        pane = std::make_unique<MediaServerSettingsPane>(server, defaults);
    }
    // The pane goes first because it works on the server. Events still posted after the shutdown
    // are then run while the main queue is bound; only after that is it unbound.
    ~MediaServerPane() override
    {
        pane.reset();
        server->shutdown();
        server.reset();
        QApplication::processEvents();
        MainQueue::unbind();
    }
    QStringList rows() const
    {
        QStringList titles;
        for (int row = 0; row < pane->folderList()->count(); ++row)
            titles << pane->folderList()->item(row)->text();
        return titles;
    }
    // Plays a whole drag: the drop is sent only if the entering drag was accepted, as a real drag
    // would do. Both events point to the same QMimeData, which therefore lives to the end of the
    // function.
    bool accepted(const std::vector<std::filesystem::path>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.get(), &event);
        if (!event.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.get(), &drop);
        return drop.isAccepted();
    }

    test::TempFolder folder;
    DefaultsStore defaults{""};
    test::LoopbackDatagrams group;
    std::shared_ptr<MediaServer> server;
    std::unique_ptr<MediaServerSettingsPane> pane;
};

TEST_F(MediaServerPane, RemovesTheSelectedFoldersTogether)
{
    auto* remove = pane->findChild<QToolButton*>("removeFolders");
    ASSERT_TRUE(remove);
    EXPECT_EQ(rows(), (QStringList{"Films", "Music", "TV"}));
    EXPECT_FALSE(remove->isEnabled());
    pane->folderList()->item(0)->setSelected(true);
    // Rows 0 and 2 are chosen because they are not adjacent: once Films is gone, TV moves from row
    // 2 to row 1, so removing by stale row numbers would miss it.
    pane->folderList()->item(2)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(rows(), (QStringList{"Music"}));
    EXPECT_EQ(server->mediaSourcesManager()->folders(), (std::vector<std::filesystem::path>{folder.path / "Music"}));
    // The removed rows took the selection with them, which disables the button again.
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(MediaServerPane, TakesDroppedFoldersAndRefusesFiles)
{
    const auto file = folder.path / "notes.txt";
    std::ofstream(file) << "x";
    std::filesystem::create_directory(folder.path / "Home Videos");
    EXPECT_FALSE(accepted({file}));
    EXPECT_FALSE(accepted({folder.path / "missing"}));
    // A drag without any paths is refused like one with only files or missing paths.
    EXPECT_FALSE(accepted({}));
    EXPECT_EQ(rows().size(), 3);
    // One folder among the paths is enough for the drop to be taken, and the file beside it is
    // then added too, in the order dropped.
    EXPECT_TRUE(accepted({folder.path / "Home Videos", file}));
    EXPECT_EQ(rows(), (QStringList{"Films", "Music", "TV", "Home Videos", "notes.txt"}));
}

TEST_F(MediaServerPane, TheSwitchStoresItselfAndStartsOrStopsTheServer)
{
    auto* enabled = pane->findChild<QCheckBox*>("enabled");
    ASSERT_TRUE(enabled);
    EXPECT_FALSE(enabled->isChecked());
    // setChecked emits the toggle signal just as a click does, so storing the value and starting
    // the server both happen within this call.
    enabled->setChecked(true);
    EXPECT_TRUE(defaults.boolValue(MediaServer::enabledKey));
    EXPECT_TRUE(server->isRunning());
    enabled->setChecked(false);
    EXPECT_FALSE(defaults.boolValue(MediaServer::enabledKey));
    EXPECT_FALSE(server->isRunning());
}

} // namespace
} // namespace tarnivo
