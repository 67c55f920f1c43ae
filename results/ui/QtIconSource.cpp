#include "results/ui/QtIconSource.h"

#include "core/ui/Images.h"
#include "platform/desktop/DesktopSettings.h"
#include "results/UINodeIconCache.h"

#include <QFileInfo>

#include <algorithm>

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
    // Setting the search paths, even to those in use, makes icons that were looked up before (without the
    // fallback) look again; a new fallback alone does not.
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(":/icons"))
        paths << ":/icons";
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(
        chooseIconTheme(QIcon::themeName(), desktopStringSetting("org.gnome.desktop.interface", "icon-theme"), paths));
    UINodeIconCache::install(std::make_shared<QtIconSource>());
}

QString QtIconSource::chooseIconTheme(const QString& qtTheme, const std::optional<std::string>& desktopTheme,
                                      const QStringList& searchPaths)
{
    // "hicolor" holds application icons only: the GTK programs beside us show the desktop's chosen theme.
    if (!qtTheme.isEmpty() && qtTheme != "hicolor")
        return qtTheme;
    const QString chosen = desktopTheme ? QString::fromStdString(*desktopTheme) : QString();
    const bool installed = !chosen.isEmpty() && !chosen.contains('/') &&
                           std::any_of(searchPaths.begin(), searchPaths.end(), [&](const QString& folder) {
                               return QFileInfo::exists(folder + "/" + chosen + "/index.theme");
                           });
    if (installed)
        return chosen;
    // Without a theme, Qt looks in no theme at all, the fallback included.
    return qtTheme.isEmpty() ? QString("tarnivo") : qtTheme;
}

QIcon QtIconSource::iconOfMimeType(const QMimeType& type)
{
    // The type's whole list of names, as GIO gives it: specific, generic, then their symbolic forms.
    const QString specific = type.iconName(), generic = type.genericIconName();
    for (const QString& name : {specific, generic, specific + "-symbolic", generic + "-symbolic"})
        if (QIcon icon = QIcon::fromTheme(name); !name.isEmpty() && !icon.isNull())
            return icon;
    return QIcon::fromTheme("application-x-generic");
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
