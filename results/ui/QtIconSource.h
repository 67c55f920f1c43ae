#pragma once

#include "results/IconSource.h"

#include <QIcon>
#include <QMimeDatabase>

#include <mutex>
#include <optional>
#include <string>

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

// Row icons from the desktop's icon theme by MIME type: the type's icon, else its generic icon, else the
// generic file icon; for an item, the type its name gives or, when the name says nothing, its contents.
// Where the desktop's theme has none of these, the program's own small theme gives them.
class QtIconSource final : public IconSource {
  public:
    // The program's theme made the icon themes' fallback, and this source the rows' icon source (of the
    // process-wide `UINodeIconCache`, which rows built on any thread reach). Main thread, once the
    // application exists.
    static void install();
    // The icon theme to use: Qt's own, unless Qt took none or "hicolor" (it does so outside a desktop that
    // tells it one), then the desktop's chosen theme where it is installed in one of `searchPaths`, else
    // the program's own.
    static QString chooseIconTheme(const QString& qtTheme, const std::optional<std::string>& desktopTheme,
                                   const QStringList& searchPaths);
    // The type's icon, else its generic icon, else their symbolic forms, else the generic file icon.
    // Main thread.
    static QIcon iconOfMimeType(const QMimeType& type);

    ImageRef iconForFileType(const std::string& extension) override;
    ImageRef iconForFile(const std::string& path) override;
    ImageRef symbolImage(const std::string& name, const std::string& accessibilityDescription) override;
    ImageRef folderImage() override;
    ImageRef sized(const ImageRef& image, double points) override;
    ImageRef redrawn(const ImageRef& image, double points) override;

  private:
    ImageRef iconForType(const QMimeType& type);

    // Icon themes are not safe across threads; rows are built on several.
    std::mutex mutex;
    QMimeDatabase mimeDatabase;
};

} // namespace tarnivo
