/*
 * Draws the pairing code's window, supplies icons as TIFF data for the peer service, and starts
 * and ends that service. Requests to show or dismiss a code go to the prompt model, whose changed
 * callback is follow(), and follow() makes the dialog match the model. A dialog the user rejects
 * reports back to the model. The icon methods take an icon and pass it through tiffOf(), which
 * returns an empty string when there is nothing to draw.
 */
#include "app/PeerServiceDesktop.h"

#include "network/peer/TarnivoNetworking.h"
#include "network/peer/TiffImage.h"
#include "query/SearchLocation.h"
#include "sidebar/SidebarNodeProvider.h"
#include "sidebar/ui/SidebarIcons.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace tarnivo {

namespace {

// Fitted into size × size: scaled down keeping its proportions, never up, unless `forced`.
std::string tiffOf(const QIcon& icon, int size, bool forced = false)
{
    if (icon.isNull())
        return {};
    QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // For example, a theme icon that comes back as 48 × 48 is enlarged to 128 × 128 when forced.
    if (forced && image.size() != QSize(size, size))
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    std::string pixels;
    pixels.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 4);
    // Rows are copied one by one as width × 4 bytes, so the result is packed: a 32 × 32 icon gives
    // 4096 bytes.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), std::size_t(image.width()) * 4);
    return tiffRepresentation(image.width(), image.height(), pixels);
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

} // namespace

// The dialog deletes itself on closing, and the QPointer then turns null by itself, so window
// never dangles.
struct PeerServiceDesktop::View {
    QPointer<QWidget> window;
    std::uint64_t shows = 0; // the model's window it draws
};

PeerServiceDesktop::PeerServiceDesktop() : view(std::make_unique<View>())
{
    model.changed = [this] { follow(); };
}

PeerServiceDesktop::~PeerServiceDesktop()
{
    // Replaced first, so that a late change of the model cannot call follow() on a half-destroyed
    // object.
    model.changed = [] {};
    delete view->window;
}

QWidget* PeerServiceDesktop::window() const
{
    return view->window;
}

void PeerServiceDesktop::follow()
{
    if (view->window && (!model.isShown() || view->shows != model.window())) {
        // close() rejects a QDialog, and rejected is tied to model.ignoreAction(). Left connected,
        // swapping an old code for a new one would ignore the new code.
        QObject::disconnect(view->window, nullptr, nullptr, nullptr); // closed by us, not by the user
        view->window->close();
        view->window->deleteLater();
        // deleteLater() waits for the event loop, so the pointer is cleared by hand; otherwise the
        // test below would take the old dialog for the current one.
        view->window = nullptr;
    }
    if (!model.isShown() || view->window)
        return;
    auto* window = new QDialog;
    window->setObjectName("NetworkingKeyPromptWC");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QObject::tr("Pair a Device"));
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(QString::fromStdString(NetworkingKeyPrompt::labelText(
        "Enter this code on your device to pair it with this computer:\n\n****", model.key())));
    label->setObjectName("textLabel");
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ignore = new QPushButton(QObject::tr("Ignore"));
    layout->addWidget(label);
    layout->addWidget(ignore, 0, Qt::AlignRight);
    // The button, the window's close button and Escape all leave the code unusable.
    QObject::connect(ignore, &QPushButton::clicked, window, &QDialog::reject);
    QObject::connect(window, &QDialog::rejected, window, [this] { model.ignoreAction(); });
    view->window = window;
    view->shows = model.window();
    window->show();
    window->raise();
    window->activateWindow();
}

void PeerServiceDesktop::presentPairingCode(const std::string& displayedCode)
{
    model.present(displayedCode);
}

void PeerServiceDesktop::dismissPairingCode()
{
    model.dismiss();
}

std::string PeerServiceDesktop::computerIcon()
{
    return tiffOf(themed("computer", QStyle::SP_ComputerIcon), 128, true);
}

std::string PeerServiceDesktop::diskIcon(const std::string&)
{
    return tiffOf(themed("drive-harddisk", QStyle::SP_DriveHDIcon), 32);
}

std::string PeerServiceDesktop::folderIcon()
{
    return tiffOf(themed("folder", QStyle::SP_DirIcon), 64);
}

std::string PeerServiceDesktop::fileTypeIcon(const std::string& extension)
{
    QMimeDatabase types;
    // A made-up name such as "x.txt" is matched by extension alone, so no file needs to exist. The
    // type's own icon is tried first, then its generic one, then the style's plain file icon.
    QMimeType type = extension == "folder" ? types.mimeTypeForName("inode/directory")
                                           : types.mimeTypeForFile("x." + QString::fromStdString(extension),
                                                                   QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return tiffOf(icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : icon, 64);
}

std::string PeerServiceDesktop::sidebarIcon(const SidebarImage& image)
{
    // Qualified because this method hides the free function of the same name.
    return tiffOf(tarnivo::sidebarIcon(image), 24);
}

void startPeerService(std::shared_ptr<Scripter> scripter)
{
    TarnivoNetworking::Parameters parameters;
    parameters.services.desktop = std::make_shared<PeerServiceDesktop>();
    parameters.services.session = [] {
        SearchManagerForNetworks::Environment session;
        session.sidebarSections = [] { return SidebarNodeProvider().transmittedNodes(); };
        return session;
    };
    parameters.services.diskPaths = [] { return urls(SearchLocationURLSet::allDisks); };
    parameters.services.scripter = std::move(scripter);
    TarnivoNetworking::startup(std::move(parameters));
}

void endPeerService()
{
    // Static state would otherwise live on after the application object, with the dialog it may
    // hold.
    TarnivoNetworking::shared.reset();
    NetworkRequestChannel::routeMaps.clear();
}

} // namespace tarnivo
