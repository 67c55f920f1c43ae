/*
 * Sorts files and archive members into content categories and answers which categories are
 * switched on. A path is reduced to a type identifier and a lower-cased extension, which pass
 * through one ordered chain of tests with the extension as last resort. A fixed table holds each
 * category's names and defaults. The settings object overlays that table with the user's stored
 * switches, keyed by raw name, and guards them with a mutex because commands on different threads
 * read them.
 */
#include "content/search/ContentSearchType.h"

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "core/Preferences.h"
#include "platform/types/TypeRegistry.h"

#include <algorithm>
#include <filesystem>

namespace tarnivo {

namespace {

// Where userConfigurable is false, defaultEnabled is the final word, since isEnabled does not look
// at the stored switches; sqlite, json and xml therefore stay off.
struct Row {
    ContentSearchType type;
    std::string_view raw;
    std::string_view title;
    std::string_view description;
    bool defaultEnabled;
    bool userConfigurable;
};

// rowOf indexes this table with the enumerator's value, so the rows must stand in the order of the
// enum: pdf has the value 4 and is the row at index 4. The raw names are also the keys of the
// stored switches, so renaming one orphans what users have saved.
constexpr std::array<Row, 12> rows = {{
    {ContentSearchType::text, "text", "Text", "", true, false},
    {ContentSearchType::sourceCode, "sourceCode", "Source Code", "", true, false},
    {ContentSearchType::richText, "richText", "Rich Text", "Word, RTF, HTML, Pages, etc", true, false},
    {ContentSearchType::spreadsheet, "spreadsheet", "Spreadsheets", "", true, false},
    {ContentSearchType::pdf, "pdf", "PDF", "", true, false},
    {ContentSearchType::zipDirectory, "zipDirectory", "Zip Directories",
     "Names of files and folders inside zip archives.", true, true},
    {ContentSearchType::zipContents, "zipContents", "Zip Contents", "Text contained inside compressed files.", false,
     true},
    {ContentSearchType::tarDirectory, "tarDirectory", "Tar Directories",
     "Names of files and folders inside tar archives.", true, true},
    {ContentSearchType::tarContents, "tarContents", "Tar Contents", "Text contained inside archived files.", false,
     true},
    {ContentSearchType::sqlite, "sqlite", "SQLite", "Contents of rows within the database will be searched.", false,
     false},
    {ContentSearchType::json, "json", "JSON", "", false, false},
    {ContentSearchType::xml, "xml", "XML", "", false, false},
}};

const Row& rowOf(ContentSearchType type)
{
    return rows[static_cast<std::size_t>(type)];
}

bool conforms(std::string_view type, std::string_view parent)
{
    return TypeRegistry::shared().conformsTo(type, parent);
}

// Gives the last extension without its dot: "a/b.TAR" becomes "tar", "x.tar.gz" becomes "gz", and
// a name such as ".profile" has none. The lambda takes unsigned char because tolower is undefined
// for negative values.
std::string lowerExtension(std::string_view path)
{
    std::string ext = std::filesystem::path(std::string(path)).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

namespace ContentSearchTypes {

std::string_view rawValue(ContentSearchType type)
{
    return rowOf(type).raw;
}

std::optional<ContentSearchType> fromRawValue(std::string_view raw)
{
    for (const auto& row : rows)
        if (row.raw == raw)
            return row.type;
    return std::nullopt;
}

std::string_view title(ContentSearchType type)
{
    return rowOf(type).title;
}

std::string_view description(ContentSearchType type)
{
    return rowOf(type).description;
}

bool defaultEnabled(ContentSearchType type)
{
    return rowOf(type).defaultEnabled;
}

bool isUserConfigurable(ContentSearchType type)
{
    return rowOf(type).userConfigurable;
}

std::string iconType(ContentSearchType type)
{
    const auto& types = TypeRegistry::shared();
    // Falls back to the general identifier when the registry does not declare the specific one, so
    // the result is one that can be shown.
    const auto declaredOr = [&](std::string_view id, std::string_view fallback) {
        return std::string(types.isDeclared(id) ? id : fallback);
    };
    switch (type) {
    case ContentSearchType::text: return std::string(TypeIdentifier::plainText);
    case ContentSearchType::sourceCode: return std::string(TypeIdentifier::sourceCode);
    case ContentSearchType::richText: return std::string(TypeIdentifier::rtf);
    case ContentSearchType::spreadsheet: return std::string(TypeIdentifier::spreadsheet);
    case ContentSearchType::pdf: return std::string(TypeIdentifier::pdf);
    case ContentSearchType::zipDirectory:
    case ContentSearchType::zipContents: return std::string(TypeIdentifier::zipArchive);
    case ContentSearchType::tarDirectory:
    case ContentSearchType::tarContents: return declaredOr(TypeIdentifier::tarArchive, TypeIdentifier::archive);
    case ContentSearchType::sqlite:
        return types.preferredIdentifierForExtension("sqlite", TypeIdentifier::data)
            .value_or(std::string(TypeIdentifier::database));
    case ContentSearchType::json: return std::string(TypeIdentifier::json);
    case ContentSearchType::xml: return std::string(TypeIdentifier::xml);
    }
    // The switch names every enumerator and has no default, which lets the compiler warn about a
    // new one; this line is reached only by a value outside the enum.
    return std::string(TypeIdentifier::data);
}

// The classifiers return only the directory categories for archives, so this is the step from
// there to the matching contents category. Every other category, the contents ones included, gives
// nullopt.
std::optional<ContentSearchType> contentsCounterpart(ContentSearchType type)
{
    if (type == ContentSearchType::zipDirectory)
        return ContentSearchType::zipContents;
    if (type == ContentSearchType::tarDirectory)
        return ContentSearchType::tarContents;
    return std::nullopt;
}

std::optional<ContentSearchType> classify(const std::string& path)
{
    return classifyFile(path, TypeRegistry::shared().typeIdentifierOfFile(path));
}

// Spares the registry lookup when the caller holds the identifier already; nullopt for the type
// leaves the decision to the extension alone.
std::optional<ContentSearchType> classifyFile(const std::string& path, const std::optional<std::string>& type)
{
    return classify(type, lowerExtension(path));
}

bool isRichText(std::string_view type)
{
    if (conforms(type, TypeIdentifier::rtf) || conforms(type, TypeIdentifier::html))
        return true;
    // These identifiers count only where the registry declares them, whereas RTF and HTML are
    // tested without that condition.
    for (std::string_view word : {"com.microsoft.word.doc", "org.openxmlformats.wordprocessingml.document",
                                  "com.apple.iwork.pages.pages", "com.apple.rtfd"})
        if (TypeRegistry::shared().isDeclared(word) && conforms(type, word))
            return true;
    return false;
}

// Expects the form lowerExtension produces: "DB" and ".db" are not recognised.
bool isSQLite(std::string_view ext)
{
    return ext == "sqlite" || ext == "sqlite3" || ext == "db";
}

// Serves files without a type identifier and those whose identifier fitted no test in classify.
// Nullopt means the file belongs to no category.
std::optional<ContentSearchType> classifyByExtension(std::string_view ext)
{
    if (isSQLite(ext))
        return ContentSearchType::sqlite;
    if (ext == "tar")
        return ContentSearchType::tarDirectory;
    if (ext == "tsx")
        return ContentSearchType::sourceCode;
    if (ext == "csv" || ext == "emlx" || ext == "indd")
        return ContentSearchType::text;
    return std::nullopt;
}

// The first test that fits wins, so the order decides for a type that conforms to several parents.
// Moving a general test above a specific one changes the category of existing files.
std::optional<ContentSearchType> classify(const std::optional<std::string>& type, std::string_view ext)
{
    if (!type)
        return classifyByExtension(ext);
    const std::string_view t = *type;
    if (conforms(t, TypeIdentifier::pdf))
        return ContentSearchType::pdf;
    if (isRichText(t))
        return ContentSearchType::richText;
    if (conforms(t, TypeIdentifier::spreadsheet))
        return ContentSearchType::spreadsheet;
    if (conforms(t, TypeIdentifier::json))
        return ContentSearchType::json;
    if (conforms(t, TypeIdentifier::xml))
        return ContentSearchType::xml;
    // Where no tar identifier is declared, a "tar" extension can still reach tarDirectory through
    // classifyByExtension at the end.
    if (TypeRegistry::shared().isDeclared(TypeIdentifier::tarArchive) && conforms(t, TypeIdentifier::tarArchive))
        return ContentSearchType::tarDirectory;
    if (conforms(t, TypeIdentifier::zipArchive))
        return ContentSearchType::zipDirectory;
    // The extension overrides only the two general text tests below: "notes.db" typed as plain
    // text becomes sqlite, but typed as PDF it has already returned pdf.
    if (isSQLite(ext))
        return ContentSearchType::sqlite;
    // In Apple's type hierarchy source code conforms to plain text, so testing plain text first
    // would turn source files into text.
    if (conforms(t, TypeIdentifier::sourceCode))
        return ContentSearchType::sourceCode;
    if (conforms(t, TypeIdentifier::plainText))
        return ContentSearchType::text;
    return classifyByExtension(ext);
}

// Nothing is read from disk, as a member has no file of its own: "docs/Plan.PDF" is looked up as
// "pdf".
std::optional<ContentSearchType> classifyByName(std::string_view memberPath)
{
    const std::string ext = lowerExtension(memberPath);
    return classify(TypeRegistry::shared().preferredIdentifierForExtension(ext, TypeIdentifier::data), ext);
}

} // namespace ContentSearchTypes

ContentSearchTypeSettings::ContentSearchTypeSettings(DefaultsStore& store) : store(store)
{
    // A dictionary with one value of the wrong kind is ignored whole.
    const auto stored = store.object(defaultsKey);
    if (!stored || !stored->is_object())
        return;
    // Values are gathered aside and moved in only after the last one passes. With {"zipContents":
    // true, "tarContents": 1} the number stops the reading, enabled_ stays empty and both
    // categories use their defaults. Keys are not checked against the raw names, so an unknown one
    // is kept and written back by setEnabled.
    std::map<std::string, bool> read;
    for (const auto& [key, value] : stored->items()) {
        if (!value.is_boolean())
            return;
        read[key] = value.get<bool>();
    }
    enabled_ = std::move(read);
}

bool ContentSearchTypeSettings::isEnabled(ContentSearchType type) const
{
    if (!ContentSearchTypes::isUserConfigurable(type))
        return ContentSearchTypes::defaultEnabled(type);
    std::lock_guard guard(lock);
    const auto it = enabled_.find(std::string(ContentSearchTypes::rawValue(type)));
    return it != enabled_.end() ? it->second : ContentSearchTypes::defaultEnabled(type);
}

// The dictionary is built under the lock, but storing and posting happen after its release: the
// mutex is not recursive, so an observer calling isEnabled from within the post would otherwise
// block. The store is written first, so observers find the new value there.
void ContentSearchTypeSettings::setEnabled(bool value, ContentSearchType type)
{
    DefaultsValue dictionary = DefaultsValue::object();
    {
        std::lock_guard guard(lock);
        enabled_[std::string(ContentSearchTypes::rawValue(type))] = value;
        for (const auto& [key, on] : enabled_)
            dictionary[key] = on;
    }
    store.set(defaultsKey, std::move(dictionary));
    NotificationCenter::defaultCenter().post(Preferences::DidChangeNotification);
}

// Returns a copy made under the lock. It holds only switches that were stored or set, so a
// category missing from it follows its default.
std::map<std::string, bool> ContentSearchTypeSettings::enabled() const
{
    std::lock_guard guard(lock);
    return enabled_;
}

} // namespace tarnivo
