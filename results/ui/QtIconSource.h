#pragma once

#include "results/IconSource.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

#include <mutex>

namespace tarnivo {

// A row image of the Qt source: an icon and the size in points it is shown at (0: its own size).
class QtRowImage final : public RowImage {
  public:
    explicit QtRowImage(QIcon icon, double points = 0) : icon(std::move(icon)), points(points) {}
    const QIcon icon;
    const double points;
};
// The icon behind a row image of the Qt source; null for none or another source's image.
const QtRowImage* qtRowImage(const ImageRef& image);

// Row icons from the desktop: the MIME type's theme icon for extensions, the file's own icon for
// items, the theme's folder; shipped pictures where the theme has none.
class QtIconSource final : public IconSource {
  public:
    ImageRef iconForFileType(const std::string& extension) override;
    ImageRef iconForFile(const std::string& path) override;
    ImageRef symbolImage(const std::string& name, const std::string& accessibilityDescription) override;
    ImageRef folderImage() override;
    ImageRef sized(const ImageRef& image, double points) override;
    ImageRef redrawn(const ImageRef& image, double points) override;

  private:
    // Icon themes and the provider are not safe across threads; rows are built on several.
    std::mutex mutex;
    QMimeDatabase mimeDatabase;
    QFileIconProvider provider;
};

} // namespace tarnivo
