#include "sidebar/ui/SidebarIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include <map>

#include "core/ui/Images.h"

namespace tarnivo {

QIcon symbolIcon(const std::string& symbol)
{
    // Looking a name up in the icon theme is slow, and long lists repeat a few names.
    static std::map<std::string, QIcon> loaded;
    auto found = loaded.find(symbol);
    if (found == loaded.end())
        found = loaded.emplace(symbol, Images::loadSymbol(symbol)).first;
    return found->second;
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
