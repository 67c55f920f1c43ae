#include "results/ui/QtIconSource.h"

#include "core/ui/Images.h"
#include "results/UINodeIconCache.h"

#include <QFileInfo>

// The theme lives in a static library: the linker keeps it only when something names it.
static void initRowIconResources()
{
    Q_INIT_RESOURCE(rowicons);
}

namespace tarnivo {

const QtRowImage* qtRowImage(const ImageRef& image)
{
    return dynamic_cast<const QtRowImage*>(image.get());
}

void QtIconSource::install()
{
    initRowIconResources();
    QIcon::setFallbackThemeName("tarnivo");
    // Without a theme of the desktop's, Qt looks in no theme at all, the fallback included.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName("tarnivo");
    // Setting the search paths, even to those in use, makes icons that were looked up before (without the
    // fallback) look again; a new fallback alone does not.
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(":/icons"))
        paths << ":/icons";
    QIcon::setThemeSearchPaths(paths);
    UINodeIconCache::install(std::make_shared<QtIconSource>());
}

QIcon QtIconSource::iconOfMimeType(const QMimeType& type)
{
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme("application-x-generic");
    return icon;
}

ImageRef QtIconSource::iconForType(const QMimeType& type)
{
    return std::make_shared<QtRowImage>(iconOfMimeType(type));
}

ImageRef QtIconSource::iconForFileType(const std::string& extension)
{
    std::lock_guard lock(mutex);
    return iconForType(extension.empty() ? mimeDatabase.mimeTypeForName("application/octet-stream")
                                         : mimeDatabase.mimeTypeForFile("x." + QString::fromStdString(extension),
                                                                        QMimeDatabase::MatchExtension));
}

ImageRef QtIconSource::iconForFile(const std::string& path)
{
    std::lock_guard lock(mutex);
    const QFileInfo info(QString::fromStdString(path));
    if (info.isDir())
        return std::make_shared<QtRowImage>(QIcon::fromTheme("folder"));
    return iconForType(mimeDatabase.mimeTypeForFile(info));
}

ImageRef QtIconSource::symbolImage(const std::string& name, const std::string&)
{
    std::lock_guard lock(mutex);
    return std::make_shared<QtRowImage>(Images::loadSymbol(name));
}

ImageRef QtIconSource::folderImage()
{
    std::lock_guard lock(mutex);
    return std::make_shared<QtRowImage>(QIcon::fromTheme("folder"));
}

ImageRef QtIconSource::sized(const ImageRef& image, double points)
{
    const auto* qt = qtRowImage(image);
    return qt ? std::make_shared<QtRowImage>(qt->icon, points) : image;
}

ImageRef QtIconSource::redrawn(const ImageRef& image, double points)
{
    // An icon paints itself at any size; the row only needs to know which.
    return sized(image, points);
}

} // namespace tarnivo
