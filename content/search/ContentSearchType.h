#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

class DefaultsStore;

// The categories into which content search puts a file or an archive member. Declaration order is
// the order of allCases.
enum class ContentSearchType {
    text,
    sourceCode,
    richText,
    spreadsheet,
    pdf,
    zipDirectory,
    zipContents,
    tarDirectory,
    tarContents,
    sqlite,
    json,
    xml
};

namespace ContentSearchTypes {

inline constexpr std::array<ContentSearchType, 12> allCases = {
    ContentSearchType::text,         ContentSearchType::sourceCode,   ContentSearchType::richText,
    ContentSearchType::spreadsheet,  ContentSearchType::pdf,          ContentSearchType::zipDirectory,
    ContentSearchType::zipContents,  ContentSearchType::tarDirectory, ContentSearchType::tarContents,
    ContentSearchType::sqlite,       ContentSearchType::json,         ContentSearchType::xml};

std::string_view rawValue(ContentSearchType type);
// Exact comparison with the raw values: "Text" names nothing.
std::optional<ContentSearchType> fromRawValue(std::string_view raw);
std::string_view title(ContentSearchType type);
std::string_view description(ContentSearchType type);
bool defaultEnabled(ContentSearchType type);
// Only the four archive categories are switched by the user.
bool isUserConfigurable(ContentSearchType type);
// The type identifier whose icon stands for the category.
std::string iconType(ContentSearchType type);
// zipContents for zipDirectory, tarContents for tarDirectory.
std::optional<ContentSearchType> contentsCounterpart(ContentSearchType type);

// By the file's type identifier, else by its extension.
std::optional<ContentSearchType> classify(const std::string& path);
// The same with the file's type identifier already read.
std::optional<ContentSearchType> classifyFile(const std::string& path, const std::optional<std::string>& type);
// `ext` lower-cased.
std::optional<ContentSearchType> classify(const std::optional<std::string>& type, std::string_view ext);
// An archive member by the extension of its path.
std::optional<ContentSearchType> classifyByName(std::string_view memberPath);
std::optional<ContentSearchType> classifyByExtension(std::string_view ext);
bool isRichText(std::string_view type);
bool isSQLite(std::string_view ext);

} // namespace ContentSearchTypes

// The user's switches of the configurable categories, kept in "contentSearchEnabledTypes". The store
// is read once, when the object is made; later changes come through setEnabled only.
class ContentSearchTypeSettings {
  public:
    static constexpr std::string_view defaultsKey = "contentSearchEnabledTypes";

    // The program makes one over its settings (the commands and the Settings window share it).
    explicit ContentSearchTypeSettings(DefaultsStore& store);

    // Configurable categories: the stored switch, else the default; the others always their default.
    bool isEnabled(ContentSearchType type) const;
    // Stores the switch, writes the whole dictionary and posts "preferencesDidChange".
    void setEnabled(bool value, ContentSearchType type);
    std::map<std::string, bool> enabled() const;

  private:
    DefaultsStore& store;
    // Commands read the switches from the search filter queue too (copy()).
    mutable std::mutex lock;
    std::map<std::string, bool> enabled_;
};

} // namespace tarnivo
