#include "sidebar/ui/SidebarIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include "core/ui/Images.h"

namespace tarnivo {

QIcon symbolIcon(const std::string& symbol)
{
    return Images::loadSymbol(symbol);
}

QIcon sidebarIcon(const SidebarImage& image)
{
    if (image.kind == SidebarImage::Kind::fileIcon) {
        static QFileIconProvider provider;
        return provider.icon(QFileInfo(QString::fromStdString(image.name)));
    }
    return symbolIcon(image.name);
}

} // namespace tarnivo
