/*
 * Converts results between listed file-system items, values in memory and the coded JSON record.
 * Listings enter through Found::listed and the constructor that delegates to it;
 * readListedAttributes later fills in what a listing left unread. On the way out, toJson dumps the
 * record that toJsonObject builds, with the path escaped by url(). On the way in, fromJson parses
 * the text and fromJsonObject checks it key by key, the small helpers reporting a bad key through
 * fail().
 */
#include "protocol/SearchResult.h"

#include "core/StringUtils.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSItemAndAttrs.h"
#include "platform/fs/PathText.h"

#include <nlohmann/json.hpp>

#include <array>


namespace tarnivo {

namespace {

// The bytes url() leaves bare. '%', '?', '#', spaces and bytes from 0x80 up are not among them, so
// url() escapes these and pathOfFileURL can recover them.
bool keptInURLPath(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '/':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
        return true;
    default:
        return false;
    }
}

// The path of an absolute file URL ("file:///a%20b/" gives "/a b"); none for anything else.
std::optional<std::string> pathOfFileURL(std::string_view url)
{
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size() || url.substr(0, scheme.size()) != scheme)
        return std::nullopt;
    url.remove_prefix(scheme.size());
    auto slash = url.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto host = url.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    url.remove_prefix(slash);
    std::string path;
    path.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: in "/a%2" i is 2 and the size 4, so 4 >= 4
            // refuses it, while "/a%20" has size 5 and passes.
            if (i + 2 >= url.size())
                return std::nullopt;
            int high = hexDigitValue(url[i + 1]), low = hexDigitValue(url[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
            if (c == '\0')
                return std::nullopt;
        } else if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= ' ') {
            // url() escapes these, so a bare one means a query, a fragment or malformed text. The
            // unsigned cast keeps bytes from 0x80 up from counting as negative and being refused.
            return std::nullopt;
        }
        path += c;
    }
    // Drops the slash that url() adds to a folder, so the path comes back as "/a" and not "/a/";
    // hashPath() would differ between the two spellings.
    return std::string(withoutTrailingSlashes(path));
}

[[noreturn]] void fail(const std::string& key, const std::string& why)
{
    throw SearchResultCodingError("\"" + key + "\": " + why);
}

const nlohmann::json& required(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        fail(key, "missing");
    return *it;
}

bool requiredBool(const nlohmann::json& object, const char* key)
{
    const auto& v = required(object, key);
    if (!v.is_boolean())
        fail(key, "not a boolean");
    return v.get<bool>();
}

std::int64_t requiredInteger(const nlohmann::json& object, const char* key)
{
    const auto& v = required(object, key);
    // The parser stores non-negative integers as unsigned, so ordinary values take this branch;
    // 9223372036854775808, one past INT64_MAX, is refused here instead of wrapping to a negative
    // number.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            fail(key, "out of range");
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    if (!v.is_number_integer())
        fail(key, "not an integer");
    return v.get<std::int64_t>();
}

std::uint64_t requiredUnsigned(const nlohmann::json& object, const char* key)
{
    const auto& v = required(object, key);
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    fail(key, "not an unsigned integer");
}

const std::string& requiredString(const nlohmann::json& object, const char* key)
{
    const auto& v = required(object, key);
    if (!v.is_string())
        fail(key, "not a text");
    return v.get_ref<const std::string&>();
}

} // namespace

SearchResult::Found SearchResult::Found::listed(const FSItemAndAttrs& item, std::string path)
{
    return {.path = std::move(path),
            .isDirectory = item.isDirectory,
            .isRegularFile = item.isRegularFile,
            .size = item.fileSize,
            .modDate = item.modifyTime.tv_sec,
            .creationDate = item.createTime.tv_sec,
            .lastAccessDate = item.accessTime.tv_sec};
}

SearchResult::SearchResult(SearchResultSupplier supplier, const FSItemAndAttrs& fsItem,
                           std::optional<std::string> diskKey, bool ignoreSearchLocation)
    : SearchResult(Found::listed(fsItem, fsItem.fullPath))
{
    searchResultSuppliedBy = supplier;
    this->diskKey = std::move(diskKey);
    strikeThroughDisplayNameIfMissing = true;
    this->ignoreSearchLocation = ignoreSearchLocation;
}

SearchResult SearchResult::directory(SearchResultSupplier supplier, const std::string& directory,
                                     bool checkToSeeIfItExists)
{
    // The result is a folder whether or not the path exists, and its size stays 0 even when the
    // attributes can be read.
    SearchResult result(
        {.supplier = supplier, .path = directory, .isDirectory = true, .strikeThroughDisplayNameIfMissing = true});
    result.checkToSeeIfItExists = checkToSeeIfItExists;
    if (const auto item = DirectoryIterator::attributesOfItem(directory)) {
        result.creationDate = item->createTime.tv_sec;
        result.modDate = item->modifyTime.tv_sec;
    }
    return result;
}

bool SearchResult::readListedAttributes()
{
    FSItemAndAttrs item;
    // On failure nothing has changed yet: the old values stay and attributesUnread is left as it
    // was, so a later call can try again.
    if (!DirectoryIterator::describeItem(path, item))
        return false;
    attributesUnread = false;
    size = item.fileSize;
    modDate = item.modifyTime.tv_sec;
    creationDate = item.createTime.tv_sec;
    lastAccessDate = item.accessTime.tv_sec;
    return true;
}

std::string SearchResult::url() const
{
    static const char* digits = "0123456789ABCDEF";
    std::string text = "file://";
    text.reserve(text.size() + path.size() + 1);
    // Works byte by byte, so the UTF-8 bytes C3 A9 become "%C3%A9"; unsigned char keeps c >> 4
    // within 0 to 15 as an index into digits.
    for (unsigned char c : path) {
        if (keptInURLPath(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += digits[c >> 4];
            text += digits[c & 0x0F];
        }
    }
    if (isDirectory && (path.empty() || path.back() != '/'))
        text += '/';
    return text;
}

nlohmann::ordered_json SearchResult::toJsonObject() const
{
    // ordered_json keeps insertion order, so the order of the assignments below is the order of
    // the keys in the record; plain json would sort them.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (diskKey)
        object["diskKey"] = *diskKey;
    object["url"] = url();
    object["isDirectory"] = isDirectory;
    object["size"] = size;
    object["creationDate"] = creationDate;
    object["modDate"] = modDate;
    object["lastAccessDate"] = lastAccessDate;
    object["checkToSeeIfItExists"] = checkToSeeIfItExists;
    object["uuid"] = uuid.toUpperString();
    object["searchResultSuppliedBy"] = static_cast<int>(searchResultSuppliedBy);
    object["ignoreSearchLocation"] = ignoreSearchLocation;
    object["contentSearchResultsRank"] = contentSearchResultsRank;
    object["strikeThroughDisplayNameIfMissing"] = strikeThroughDisplayNameIfMissing;
    return object;
}

std::string SearchResult::toJson() const
{
    try {
        return toJsonObject().dump();
    } catch (const nlohmann::json::exception& e) {
        // Only texts that are not valid UTF-8 fail here: the disk key or, never, the escaped URL.
        throw SearchResultCodingError(std::string("\"diskKey\": ") + e.what());
    }
}

SearchResult SearchResult::fromJsonObject(const nlohmann::json& object)
{
    if (!object.is_object())
        throw SearchResultCodingError("not a keyed record");
    // Starts with defaults and a random uuid, which the record's own replaces; fields that are not
    // coded keep their defaults, so isRegularFile is false even for a file.
    SearchResult result;
    // A null diskKey counts as absent, though toJsonObject leaves the key out instead of writing
    // null.
    if (auto it = object.find("diskKey"); it != object.end() && !it->is_null()) {
        if (!it->is_string())
            fail("diskKey", "not a text");
        result.diskKey = it->get<std::string>();
    }
    auto path = pathOfFileURL(requiredString(object, "url"));
    if (!path)
        fail("url", "not a file URL");
    result.path = std::move(*path);
    result.isDirectory = requiredBool(object, "isDirectory");
    result.size = requiredUnsigned(object, "size");
    result.creationDate = requiredInteger(object, "creationDate");
    result.modDate = requiredInteger(object, "modDate");
    result.lastAccessDate = requiredInteger(object, "lastAccessDate");
    result.checkToSeeIfItExists = requiredBool(object, "checkToSeeIfItExists");
    auto uuid = Uuid::fromString(requiredString(object, "uuid"));
    if (!uuid)
        fail("uuid", "not a UUID");
    result.uuid = *uuid;
    // The number stays 64 bits wide until its range is checked: cut to the enum's byte first, 256
    // would pass as 0, none.
    auto supplier = searchResultSupplier(requiredInteger(object, "searchResultSuppliedBy"));
    if (!supplier)
        fail("searchResultSuppliedBy", "not a supplier number");
    result.searchResultSuppliedBy = *supplier;
    result.ignoreSearchLocation = requiredBool(object, "ignoreSearchLocation");
    result.contentSearchResultsRank = requiredInteger(object, "contentSearchResultsRank");
    result.strikeThroughDisplayNameIfMissing = requiredBool(object, "strikeThroughDisplayNameIfMissing");
    return result;
}

SearchResult SearchResult::fromJson(std::string_view json)
{
    // With exceptions turned off, malformed text gives a discarded value, so callers see
    // SearchResultCodingError and not the library's parse error.
    auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded())
        throw SearchResultCodingError("not JSON");
    return fromJsonObject(object);
}

} // namespace tarnivo
