#pragma once

#include "platform/types/TypeDeclaration.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Well-known identifiers, for callers that test conformance or key tables on types.
namespace TypeIdentifier {
inline constexpr std::string_view item = "public.item";
inline constexpr std::string_view content = "public.content";
inline constexpr std::string_view data = "public.data";
inline constexpr std::string_view directory = "public.directory";
inline constexpr std::string_view folder = "public.folder";
inline constexpr std::string_view symlink = "public.symlink";
inline constexpr std::string_view package = "com.apple.package";
inline constexpr std::string_view application = "com.apple.application";
inline constexpr std::string_view text = "public.text";
inline constexpr std::string_view plainText = "public.plain-text";
inline constexpr std::string_view sourceCode = "public.source-code";
inline constexpr std::string_view html = "public.html";
inline constexpr std::string_view xml = "public.xml";
inline constexpr std::string_view json = "public.json";
inline constexpr std::string_view rtf = "public.rtf";
inline constexpr std::string_view pdf = "com.adobe.pdf";
inline constexpr std::string_view image = "public.image";
inline constexpr std::string_view spreadsheet = "public.spreadsheet";
inline constexpr std::string_view presentation = "public.presentation";
inline constexpr std::string_view archive = "public.archive";
inline constexpr std::string_view zipArchive = "public.zip-archive";
inline constexpr std::string_view tarArchive = "public.tar-archive";
inline constexpr std::string_view database = "public.database";
} // namespace TypeIdentifier

// The uniform type identifiers of this system: a fixed table of declarations with its own conformance
// hierarchy ("public.html" and "public.xml" are text but not plain text), reached from file names and
// contents through the shared MIME database (GIO content types). A MIME type the table does not declare
// becomes a dynamic type that conforms to "public.data" and takes its description from the MIME database.
// All operations may be called from any thread.
class TypeRegistry {
  public:
    static const TypeRegistry& shared(); // process-wide: one fixed table of types, read by every layer.

    // Whether the table declares the identifier (dynamic types are not declared).
    bool isDeclared(std::string_view identifier) const;
    // The declaration of a declared or dynamic identifier.
    std::optional<TypeDeclaration> declaration(std::string_view identifier) const;
    // The description; none when the type is unknown or has none.
    std::optional<std::string> description(std::string_view identifier) const;
    // What a Linux user knows the type by: its first MIME type, else the identifier itself.
    std::string mimeTypeText(std::string_view identifier) const;
    // True when the type is `parent` or reaches it through conformsTo; false for unknown identifiers
    // other than `parent` itself.
    bool conformsTo(std::string_view identifier, std::string_view parent) const;

    // The preferred type of a file-name extension (letter case ignored): the table's first, else the MIME
    // database's type for a file of that name. With `conformingTo`, a type that does not conform to it
    // gives none. None when the extension is empty or names no type.
    std::optional<std::string> preferredIdentifierForExtension(
        std::string_view extension, std::optional<std::string_view> conformingTo = std::nullopt) const;
    // The type of a MIME type: the declared type that lists it, else a dynamic type; none for
    // "application/octet-stream" and other MIME types that mean "unknown".
    std::optional<std::string> preferredIdentifierForMimeType(std::string_view mimeType) const;
    // The declared identifiers that conform to `parent`, in table order ("public.image" gives every
    // image format).
    std::vector<std::string> identifiersConformingTo(std::string_view parent) const;

    // The type identifier resource value of an item, links not followed: "public.symlink" for a link;
    // for a folder the package type of its extension, else "public.folder"; for a file the type of its
    // extension, else of its first bytes, else "public.data". None when the item cannot be read.
    std::optional<std::string> typeIdentifierOfFile(const std::string& path) const;
    // The same for an item already known to be a regular file (a folder listing said so), without a
    // stat of its own: the type of its extension, else of its first bytes, else "public.data".
    std::string typeIdentifierOfRegularFile(const std::string& path) const;

  private:
    TypeRegistry();
};

} // namespace tarnivo
