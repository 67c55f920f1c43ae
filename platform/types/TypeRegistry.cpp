/*
 * Resolves files, extensions and MIME types to type identifiers and answers conformance questions.
 * A lookup tries an index over the fixed type table first, then GIO's content type guesses. A MIME
 * type that the table lacks becomes an identifier with the "dyn." prefix, from which declaration()
 * makes an entry when asked. The index is built once and never changed, so it is read without a
 * lock, while the map of dynamic declarations grows on demand and is reached through its Locked
 * wrapper.
 */
#include "platform/types/TypeRegistry.h"

#include "core/Locked.h"
#include "platform/fs/FileBytes.h"
#include "platform/fs/PathText.h"
#include "platform/types/TypeTable.h"

#include <gio/gio.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnivo {

namespace {

// The text after the prefix is the MIME type itself, so "dyn.image/x-foo" carries all that its
// declaration is made from, even when no earlier lookup produced it.
constexpr std::string_view dynamicPrefix = "dyn.";
// What the MIME database needs at most to recognise a file by its first bytes.
constexpr std::size_t sniffLength = 4096;

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // UTF-8 bytes above 127 would be where char is signed.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Together with std::equal_to<>, is_transparent lets the maps be searched with a string_view
// without building a std::string for each lookup.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using Positions = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

// Positions in typeTable() by identifier, extension and MIME type; the first declaration of a tag wins.
// Every row's ancestors are worked out once: conformance is asked for every file a search reads.
struct TableIndex {
    Positions byIdentifier, byExtension, byMimeType;
    // By row: every identifier the row conforms to, its own and undeclared parents included.
    std::vector<std::unordered_set<std::string_view, TextHash, std::equal_to<>>> ancestors;

    // Two passes are needed: the ancestor walk looks parents up in byIdentifier, and a row may
    // name a parent that stands further down the table.
    TableIndex()
    {
        const auto& table = typeTable();
        for (std::size_t i = 0; i < table.size(); ++i) {
            // emplace leaves an existing key alone, which is what lets the first row keep a tag
            // that later rows repeat.
            byIdentifier.emplace(table[i].identifier, i);
            for (const auto& extension : table[i].filenameExtensions)
                byExtension.emplace(extension, i);
            for (const auto& mimeType : table[i].mimeTypes)
                byMimeType.emplace(mimeType, i);
        }
        ancestors.resize(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            // These views, and the ones kept in ancestors, point into the table's own strings, so
            // the table must stay unchanged while the index is in use.
            std::vector<std::string_view> pending{table[i].identifier};
            while (!pending.empty()) {
                const std::string_view next = pending.back();
                pending.pop_back();
                // A type reached by two paths is expanded once: if A conforms to B and C, and both
                // conform to D, the second D is skipped. The same test ends the walk should
                // declarations form a circle.
                if (!ancestors[i].insert(next).second)
                    continue;
                // An undeclared parent is already in the set by now; it merely has no parents of
                // its own to follow.
                if (const auto* declared = find(byIdentifier, next))
                    pending.insert(pending.end(), declared->conformsTo.begin(), declared->conformsTo.end());
            }
        }
    }

    const TypeDeclaration* find(const Positions& map, std::string_view key) const
    {
        auto it = map.find(key);
        return it == map.end() ? nullptr : &typeTable()[it->second];
    }
};

const TableIndex& tableIndex()
{
    // Built by the first caller; other threads arriving meanwhile wait until it is complete.
    static const TableIndex index;
    return index;
}

// Dynamic declarations already made, by identifier.
Locked<std::map<std::string, TypeDeclaration, std::less<>>>& dynamicTypes()
{
    // std::less<> allows searching with a string_view, so strings are made only for a new entry.
    static Locked<std::map<std::string, TypeDeclaration, std::less<>>> types;
    return types;
}

// Empty text counts as unknown because guessMimeType gives it when GIO returns null, and
// typeIdentifierOfRegularFile passes it on when no guess helped.
bool meansUnknown(std::string_view mimeType)
{
    return mimeType.empty() || mimeType == "application/octet-stream" || mimeType == "application/x-zerosize";
}

struct Guess {
    std::string mimeType;
    bool uncertain = true;
};

// The MIME database's guess from a file name, from bytes, or from both (a null name or no bytes leave
// that evidence out).
Guess guessMimeType(const char* fileName, const unsigned char* bytes, std::size_t size)
{
    gboolean uncertain = TRUE;
    gchar* type = g_content_type_guess(fileName, size > 0 ? bytes : nullptr, size, &uncertain);
    Guess guess{type ? type : "", uncertain != FALSE};
    // The guess holds its own copy by now, so GIO's string can be released; g_free accepts null
    // too.
    g_free(type);
    return guess;
}

std::string mimeDescription(const std::string& mimeType)
{
    gchar* text = g_content_type_get_description(mimeType.c_str());
    std::string description = text ? text : "";
    g_free(text);
    return description;
}

// The first bytes of a file just found to be a regular file, or nothing when it cannot be opened or read.
std::optional<std::string> firstBytes(const std::string& path)
{
    // Only a regular file is read: the item may have been replaced since its kind was read.
    const auto file = RegularFile::open(path, Listed::regular);
    if (!file)
        return std::nullopt;
    std::string bytes(sniffLength, '\0');
    ssize_t got;
    // A signal can interrupt the read before any byte arrives; that error alone is retried.
    do
        got = ::read(file->descriptor(), bytes.data(), bytes.size());
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;
    // A 100-byte file leaves 100 bytes, and an empty file an empty string, which differs from the
    // nullopt of a failed read.
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

} // namespace

const TypeRegistry& TypeRegistry::shared()
{
    static const TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() = default;

bool TypeRegistry::isDeclared(std::string_view identifier) const
{
    return tableIndex().find(tableIndex().byIdentifier, identifier) != nullptr;
}

std::optional<TypeDeclaration> TypeRegistry::declaration(std::string_view identifier) const
{
    if (const auto* declared = tableIndex().find(tableIndex().byIdentifier, identifier))
        return *declared;
    // The bare prefix names no MIME type and is refused like any other unknown identifier.
    if (!identifier.starts_with(dynamicPrefix) || identifier.size() == dynamicPrefix.size())
        return std::nullopt;
    return dynamicTypes().access([&](auto& types) {
        auto it = types.find(identifier);
        if (it == types.end()) {
            std::string mimeType(identifier.substr(dynamicPrefix.size()));
            // The values follow the field order of TypeDeclaration: no extensions, the one MIME
            // type, no ostypes, then isDynamic. GIO is asked for the description only while the
            // entry is made.
            TypeDeclaration made{std::string(identifier), {std::string(TypeIdentifier::data)},
                                 mimeDescription(mimeType), {}, {mimeType}, {}, true};
            it = types.emplace(std::string(identifier), std::move(made)).first;
        }
        // The lambda returns by value, so callers get a copy and no reference into the shared map
        // escapes.
        return it->second;
    });
}

std::optional<std::string> TypeRegistry::description(std::string_view identifier) const
{
    auto found = declaration(identifier);
    if (!found || found->description.empty())
        return std::nullopt;
    return found->description;
}

std::string TypeRegistry::mimeTypeText(std::string_view identifier) const
{
    // "dyn.image/x-foo" gives "image/x-foo" here, while an identifier without a declaration or
    // MIME type comes back as it was given.
    const auto found = declaration(identifier);
    if (found && !found->mimeTypes.empty())
        return found->mimeTypes.front();
    return std::string(identifier);
}

bool TypeRegistry::conformsTo(std::string_view identifier, std::string_view parent) const
{
    if (identifier == parent)
        return true;
    // Answered through the row of public.data, without taking the lock or making a declaration.
    // The recursion is one level deep, since public.data lacks the prefix.
    if (identifier.starts_with(dynamicPrefix))
        return conformsTo(TypeIdentifier::data, parent);
    const auto& index = tableIndex();
    const auto it = index.byIdentifier.find(identifier);
    return it != index.byIdentifier.end() && index.ancestors[it->second].contains(parent);
}

std::optional<std::string>
TypeRegistry::preferredIdentifierForExtension(std::string_view extension,
                                              std::optional<std::string_view> conformingTo) const
{
    // A slash would turn the made-up name "file.<extension>" below into a path with a different
    // last component.
    if (extension.empty() || extension.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string lower = asciiLower(extension);
    std::optional<std::string> found;
    if (const auto* declared = tableIndex().find(tableIndex().byExtension, lower))
        found = declared->identifier;
    else
        found = preferredIdentifierForMimeType(guessMimeType(("file." + lower).c_str(), nullptr, 0).mimeType);
    // No second candidate is tried. typeIdentifierOfFile relies on this: a folder whose extension
    // belongs to a type that is no directory falls back to public.folder.
    if (found && conformingTo && !conformsTo(*found, *conformingTo))
        return std::nullopt;
    return found;
}

std::optional<std::string> TypeRegistry::preferredIdentifierForMimeType(std::string_view mimeType) const
{
    if (meansUnknown(mimeType))
        return std::nullopt;
    if (const auto* declared = tableIndex().find(tableIndex().byMimeType, mimeType))
        return declared->identifier;
    // Only the name is composed here; the map of dynamic types is not touched until declaration()
    // is called.
    return std::string(dynamicPrefix) + std::string(mimeType);
}

std::vector<std::string> TypeRegistry::identifiersConformingTo(std::string_view parent) const
{
    // A declared parent is part of its own result, because conformsTo holds for equal identifiers.
    std::vector<std::string> found;
    for (const auto& declared : typeTable())
        if (conformsTo(declared.identifier, parent))
            found.push_back(declared.identifier);
    return found;
}

std::optional<std::string> TypeRegistry::typeIdentifierOfFile(const std::string& path) const
{
    // lstat describes the link itself, so a link to a folder is reported as a symlink and not by
    // its target.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISLNK(info.st_mode))
        return std::string(TypeIdentifier::symlink);
    std::string extension = pathExtension(path);
    if (S_ISDIR(info.st_mode)) {
        if (auto type = preferredIdentifierForExtension(extension, TypeIdentifier::directory))
            return type;
        return std::string(TypeIdentifier::folder);
    }
    // Sockets, FIFOs and devices stop here, before anything tries to read their contents.
    if (!S_ISREG(info.st_mode))
        return std::string(TypeIdentifier::item);
    return typeIdentifierOfRegularFile(path);
}

std::string TypeRegistry::typeIdentifierOfRegularFile(const std::string& path) const
{
    // A declared extension settles the type without opening the file, whatever its contents are.
    if (const auto* declared = tableIndex().find(tableIndex().byExtension, asciiLower(pathExtension(path))))
        return declared->identifier;

    // The name first; the contents when the name alone leaves the MIME database unsure.
    std::string name = lastPathComponent(path);
    Guess byName = guessMimeType(name.c_str(), nullptr, 0);
    // An unknown guess is reduced to empty text so that it cannot become a type; a usable one
    // stays as the fallback even when it is uncertain.
    std::string mimeType = meansUnknown(byName.mimeType) ? std::string() : byName.mimeType;
    if (byName.uncertain)
        if (auto bytes = firstBytes(path)) {
            Guess byContents = guessMimeType(name.c_str(), reinterpret_cast<const unsigned char*>(bytes->data()),
                                             bytes->size());
            // Contents that reveal nothing leave the guess from the name standing.
            if (!meansUnknown(byContents.mimeType))
                mimeType = byContents.mimeType;
        }
    if (auto type = preferredIdentifierForMimeType(mimeType))
        return *type;
    return std::string(TypeIdentifier::data);
}

} // namespace tarnivo
