/*
 * Keeps the user's ignored folders and extensions, loaded from the defaults store, and decides
 * whether a path is hidden by them. Two item lists hold the texts, and the matchers and composed
 * extensions are derived from them for lookups. A change to a list must be followed by
 * rebuildMatchers, or includesFolder and containsExtension go on answering from the old entries.
 * The display rows are built anew on request and lead back to the stored items by id, which is how
 * edits and deletions by row index work.
 */
#include "search/IgnoreItems.h"

#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"

#include <algorithm>

namespace tarnivo {

namespace {

const std::string_view ignoreFoldersKey = Preferences::keyText(Preferences::Keys::ignoreFolders);
const std::string_view ignoreExtensionsKey = Preferences::keyText(Preferences::Keys::ignoreExtensions);

// Texts are compared in their composed form, so canonically equivalent texts are equal.
std::string canonicalText(std::string_view text)
{
    return nfc(text);
}

// A key that is missing, not an array, or holds anything but texts loads as an empty list.
std::vector<std::string> storedTexts(const DefaultsStore& defaults, std::string_view key)
{
    std::vector<std::string> texts;
    auto value = defaults.object(key);
    if (!value || !value->is_array())
        return texts;
    for (const auto& element : *value) {
        if (!element.is_string())
            return {};
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> components;
    for (const std::string_view piece : pathComponents(path))
        components.push_back(canonicalText(piece));
    return components;
}

// Whether `run` occurs as consecutive components of `components`.
bool holdsRun(const std::vector<std::string>& components, const std::vector<std::string>& run)
{
    // {a, b, c} holds {b, c} but not {a, c}. An empty run would be found in every list that has
    // components, so the caller handles that case itself.
    if (run.size() > components.size())
        return false;
    return std::search(components.begin(), components.end(), run.begin(), run.end()) != components.end();
}

} // namespace

IgnoreItems::IgnoreItems(DefaultsStore& defaults) : defaults(defaults)
{
    constexpr std::string_view volumesPrefix = "/Volumes/";
    for (auto& text : storedTexts(defaults, ignoreFoldersKey)) {
        // "/Volumes/Data/x" is held as "Data/x" and "/Volumes/Data" as "Data", which changes how
        // they match: without the leading slash they become a path text and a single component.
        // The store keeps the long form until the next save.
        if (text.starts_with(volumesPrefix))
            text.erase(0, volumesPrefix.size());
        // Ids are made anew at each load and are not saved, so they must not be kept beyond this
        // object's life.
        pathComponents_.push_back({IgnoreItemType::pathComponent, Uuid::random(), std::move(text)});
    }
    for (auto& text : storedTexts(defaults, ignoreExtensionsKey))
        pathExtensions_.push_back({IgnoreItemType::pathExtension, Uuid::random(), std::move(text)});
    rebuildMatchers();
}

void IgnoreItems::rebuildMatchers()
{
    folderMatchers.clear();
    for (const auto& item : pathComponents_) {
        FolderMatcher matcher;
        // Tested first, because a full path also contains a slash. "/a/b" becomes a run of
        // components, "a/b" a piece of text, "b" one whole component.
        if (item.text.starts_with('/')) {
            matcher.kind = FolderMatcher::Kind::fullPath;
            matcher.components = splitComponents(item.text);
        } else if (item.text.find('/') != std::string::npos) {
            matcher.kind = FolderMatcher::Kind::pathText;
            matcher.text = canonicalText(item.text);
        } else {
            matcher.components.push_back(canonicalText(item.text));
        }
        folderMatchers.push_back(std::move(matcher));
    }
    canonicalExtensions.clear();
    for (const auto& item : pathExtensions_)
        canonicalExtensions.push_back(canonicalText(item.text));
}

void IgnoreItems::save()
{
    auto texts = [](const std::vector<IgnoreItem>& items) {
        auto array = DefaultsValue::array();
        for (const auto& item : items)
            array.push_back(item.text);
        return array;
    };
    defaults.set(ignoreFoldersKey, texts(pathComponents_));
    defaults.set(ignoreExtensionsKey, texts(pathExtensions_));
}

bool IgnoreItems::contains(std::string_view path) const
{
    auto wanted = canonicalText(path);
    return std::any_of(pathComponents_.begin(), pathComponents_.end(),
                       [&](const IgnoreItem& item) { return canonicalText(item.text) == wanted; });
}

bool IgnoreItems::containsExtension(std::string_view extension) const
{
    auto wanted = canonicalText(extension);
    return std::find(canonicalExtensions.begin(), canonicalExtensions.end(), wanted) !=
           canonicalExtensions.end();
}

bool IgnoreItems::includesFolder(std::string_view path) const
{
    if (folderMatchers.empty() && canonicalExtensions.empty())
        return false;
    auto components = splitComponents(path);
    const std::string canonicalPath = canonicalText(path);
    for (const auto& matcher : folderMatchers) {
        switch (matcher.kind) {
        // The run may start at any depth: "/b/c" hides "/a/b/c/d" as well as "/b/c".
        case FolderMatcher::Kind::fullPath:
            // An entry such as "/" names no component: like every other full path it hides what lies
            // below it, which is every path.
            if (matcher.components.empty() ? path.find('/') != std::string_view::npos
                                           : holdsRun(components, matcher.components))
                return true;
            break;
        case FolderMatcher::Kind::pathText:
            // A plain substring search, so the text may begin and end inside a component: "b/c"
            // hides "/ab/cd".
            if (canonicalPath.find(matcher.text) != std::string::npos)
                return true;
            break;
        case FolderMatcher::Kind::component:
            // rebuildMatchers puts exactly one component in this kind of matcher, so front() is
            // valid. Whole names are compared: "tmp" hides "/a/tmp/b" but not "/a/tmp2".
            if (std::find(components.begin(), components.end(), matcher.components.front()) != components.end())
                return true;
            break;
        }
    }
    // Each component is checked, not just the last, so an ignored extension on a folder hides what
    // lies within it.
    for (const auto& component : components) {
        auto extension = pathExtension(component);
        if (!extension.empty() && std::find(canonicalExtensions.begin(), canonicalExtensions.end(),
                                            extension) != canonicalExtensions.end())
            return true;
    }
    return false;
}

std::vector<IgnoreItem> IgnoreItems::itemsForDisplay() const
{
    auto sorted = [](std::vector<IgnoreItem> rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const IgnoreItem& a, const IgnoreItem& b) {
            // Byte order of the composed UTF-8 text is the order of its Unicode scalar values.
            return canonicalText(a.text) < canonicalText(b.text);
        });
        return rows;
    };
    std::vector<IgnoreItem> extensions;
    for (const auto& item : pathExtensions_)
        extensions.push_back({item.type, item.id, "." + item.text});

    std::vector<IgnoreItem> rows;
    // Headings get fresh ids that belong to no stored item. Extensions b and a with folder x give
    // heading 0, .a 1, .b 2, heading 3, x 4.
    rows.push_back({IgnoreItemType::displayGroup, Uuid::random(), "Extensions"});
    for (auto& row : sorted(std::move(extensions)))
        rows.push_back(std::move(row));
    rows.push_back({IgnoreItemType::displayGroup, Uuid::random(), "Files & Folders"});
    for (auto& row : sorted(pathComponents_))
        rows.push_back(std::move(row));
    return rows;
}

void IgnoreItems::changeDisplayItemValue(std::size_t index, const std::string& newValue, bool save)
{
    // The index counts rows of a list built now, so it fits what the caller shows only if no item
    // changed in between. A heading's id is in neither list, so editing one changes no item.
    auto rows = itemsForDisplay();
    if (index >= rows.size())
        return;
    const auto& id = rows[index].id;
    auto byID = [&](const IgnoreItem& item) { return item.id == id; };
    if (auto it = std::find_if(pathComponents_.begin(), pathComponents_.end(), byID);
        it != pathComponents_.end()) {
        it->text = newValue;
    } else if (auto ext = std::find_if(pathExtensions_.begin(), pathExtensions_.end(), byID);
               ext != pathExtensions_.end()) {
        auto stripped = strippingCharactersIn(
            newValue, {CharacterSet::punctuation, CharacterSet::whitespacesAndNewlines});
        // The dot shown in the row is gone by now, so ".txt" is stored as "txt". When nothing is
        // left, the old extension stays.
        if (!stripped.empty())
            ext->text = std::move(stripped);
    }
    // Runs without saving too, so matching follows an unsaved edit at once; a later save writes
    // it, as both lists are stored whole.
    rebuildMatchers();
    if (save)
        this->save();
}

void IgnoreItems::deleteID(const Uuid& id)
{
    auto byID = [&](const IgnoreItem& item) { return item.id == id; };
    std::erase_if(pathComponents_, byID);
    std::erase_if(pathExtensions_, byID);
    rebuildMatchers();
    save();
}

void IgnoreItems::deleteDisplayItem(std::size_t atIndex)
{
    auto rows = itemsForDisplay();
    if (atIndex < rows.size())
        deleteID(rows[atIndex].id);
}

void IgnoreItems::add(const std::string& path)
{
    if (contains(path))
        return;
    pathComponents_.push_back({IgnoreItemType::pathComponent, Uuid::random(), path});
    rebuildMatchers();
    save();
}

void IgnoreItems::addFileExtension(std::string_view fileExtension)
{
    if (fileExtension.starts_with('.'))
        fileExtension.remove_prefix(1);
    // ".txt" adds "txt", while "." is empty once its dot is gone and adds nothing. The dot must go
    // before the duplicate check, since entries added here are stored without it.
    if (fileExtension.empty() || containsExtension(fileExtension))
        return;
    pathExtensions_.push_back({IgnoreItemType::pathExtension, Uuid::random(), std::string(fileExtension)});
    rebuildMatchers();
    save();
}

void IgnoreItems::startup(DefaultsStore& defaults)
{
    const auto firstLoad = Preferences::keyText(Preferences::Keys::firstIgnoreItemsLoad);
    if (!defaults.boolValue(firstLoad))
        defaults.set(firstLoad, true);
}

} // namespace tarnivo
