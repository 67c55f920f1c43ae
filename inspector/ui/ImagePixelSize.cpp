/*
 * Asks Qt's image reader for a file's dimensions and writes them as text.
 */
#include "inspector/ui/ImagePixelSize.h"

#include <QImageReader>

namespace tarnivo {

std::optional<std::string> imagePixelSize(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // The format is judged by the bytes, so a PNG named .jpg is measured too.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return std::nullopt;
    return std::to_string(size.width()) + " \u00d7 " + std::to_string(size.height());
}

} // namespace tarnivo
