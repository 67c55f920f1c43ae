#include "results/ui/QtIconSource.h"

#include "core/ui/Images.h"

#include <QFileInfo>

namespace tarnivo {

const QtRowImage* qtRowImage(const ImageRef& image)
{
    return dynamic_cast<const QtRowImage*>(image.get());
}

ImageRef QtIconSource::iconForFileType(const std::string& extension)
{
    std::lock_guard lock(mutex);
    const QMimeType type = extension.empty()
                               ? mimeDatabase.mimeTypeForName("application/octet-stream")
                               : mimeDatabase.mimeTypeForFile("x." + QString::fromStdString(extension),
                                                              QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QIcon::fromTheme("text-x-generic", provider.icon(QFileIconProvider::File));
    return std::make_shared<QtRowImage>(icon);
}

ImageRef QtIconSource::iconForFile(const std::string& path)
{
    std::lock_guard lock(mutex);
    return std::make_shared<QtRowImage>(provider.icon(QFileInfo(QString::fromStdString(path))));
}

ImageRef QtIconSource::symbolImage(const std::string& name, const std::string&)
{
    std::lock_guard lock(mutex);
    return std::make_shared<QtRowImage>(Images::loadSymbol(name));
}

ImageRef QtIconSource::folderImage()
{
    std::lock_guard lock(mutex);
    return std::make_shared<QtRowImage>(QIcon::fromTheme("folder", Images::loadSymbol("folder")));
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
