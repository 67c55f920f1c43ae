#pragma once

#include <memory>
#include <string>

namespace tarnivo {

// An image of the icon source, opaque to the models: the UI's source wraps its own image in a
// subclass and unwraps it to paint. Two handles show the same image when they hold the same object.
class RowImage {
  public:
    virtual ~RowImage() = default;
};
using ImageRef = std::shared_ptr<const RowImage>;

// Where row icons come from (UINodeIconCache::install). Sources are called from any thread that
// builds rows.
class IconSource {
  public:
    virtual ~IconSource() = default;

    // The icon of the file type named by an extension (empty text: a file without one).
    virtual ImageRef iconForFileType(const std::string& extension) = 0;
    // The icon of the item at a path itself.
    virtual ImageRef iconForFile(const std::string& path) = 0;
    // A named symbol image ("link", "tablecells") with its accessibility description.
    virtual ImageRef symbolImage(const std::string& name, const std::string& accessibilityDescription) = 0;
    // The desktop's folder image.
    virtual ImageRef folderImage() = 0;
    // The image shown at a size of `points` × `points` (the same picture, told its size).
    virtual ImageRef sized(const ImageRef& image, double points) = 0;
    // A new image: the image drawn at `points` × `points`.
    virtual ImageRef redrawn(const ImageRef& image, double points) = 0;
};

} // namespace tarnivo
