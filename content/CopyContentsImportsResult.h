#pragma once

#include <optional>
#include <string>

#include "core/Error.h"

namespace tarnivo {

// What the copy-contents call hands back: why nothing could be copied, the whole text, or the
// picture of an image file that has no text importer (its bytes and MIME type).
struct CopyContentsImportsResult {
    static constexpr const char* className = "Scrivlet.CopyContentsImportsResult";

    struct Image {
        std::string mimeType;
        std::string bytes;
        bool operator==(const Image&) const = default;
    };

    std::optional<Error> error;
    std::optional<std::string> text;
    std::optional<Image> image;

    bool operator==(const CopyContentsImportsResult&) const = default;

    // JSON tagged with `className`; only the fields that are set are written.
    std::string encodedData() const;
    // Absent when the bytes are not such JSON (another tag, a member of the wrong type).
    static std::optional<CopyContentsImportsResult> decode(std::string_view data);
};

} // namespace tarnivo
