#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The thumbnail cache that the desktop's programs share ($XDG_CACHE_HOME/thumbnails): one folder
// per size ("normal" 128, "large" 256, "x-large" 512, "xx-large" 1024 pixels), each thumbnail a PNG
// named by the MD5 of its file's URI, valid while its "Thumb::URI" and "Thumb::MTime" texts name the
// file and its current modification time; failures are kept per program under "fail/".
class ThumbnailFolder {
  public:
    struct Size {
        const char* folder;
        int pixels;
    };
    static constexpr Size sizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    // Our name under "fail/": the failures of this version of the program.
    static constexpr const char* failFolder = "tarnivo-1";

    // The folder under the XDG cache folder ($XDG_CACHE_HOME, else ~/.cache).
    ThumbnailFolder();
    explicit ThumbnailFolder(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }

    // The smallest size that holds `pixels` (the largest for anything beyond it).
    static const Size& sizeFor(int pixels);
    // The thumbnail of `uri` at a size, and the paths of the sizes from the one for `pixels` upwards:
    // a larger thumbnail made by another program serves too.
    std::string path(const std::string& uri, const Size& size) const;
    std::vector<std::string> candidates(const std::string& uri, int pixels) const;
    std::string failPath(const std::string& uri) const;

    // Whether a thumbnail's texts describe the file `uri` as modified at `mtime`.
    static bool describes(const std::optional<std::string>& thumbURI, const std::optional<std::string>& thumbMTime,
                          const std::string& uri, std::int64_t mtime);

  private:
    std::string root_;
};

// The file URI of an absolute path, escaped as the desktop's programs escape it (so the cache key of
// a file is the same for all of them); empty for a relative path.
std::string fileURI(const std::string& path);

// The MIME type of the file at `path` (name and first bytes), or empty when it cannot be told.
std::string mimeTypeOfFile(const std::string& path);

} // namespace tarnivo
