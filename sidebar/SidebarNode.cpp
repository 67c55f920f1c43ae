#include "sidebar/SidebarNode.h"

#include "platform/fs/PathText.h"
#include "query/FavoriteFolders.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"

namespace tarnivo {

std::optional<SidebarNodeCategory> sidebarNodeCategory(int rawValue)
{
    if (rawValue < 1 || rawValue > 8)
        return std::nullopt;
    return SidebarNodeCategory(rawValue);
}

bool deletable(SidebarNodeCategory category)
{
    using enum SidebarNodeCategory;
    return category == favourite || category == recent || category == savedSearch || category == history;
}

std::string GroupKey::dispayName(const std::string& key)
{
    static const std::map<std::string, std::string> names{
        {contentSavedSearches, "Saved Searches"}, {contentChanged, "Changed"},
        {contentDownloads, "Downloads"},          {contentHistory, "History"},
        {contentFavorites, FavoriteFolders::displayName}, {contentPopular, "Recent"},
    };
    auto found = names.find(key);
    return found != names.end() ? found->second : std::string();
}

SidebarNode::SidebarNode(SidebarNodeCategory type, std::string name, QueryFunc query, std::optional<SidebarImage> image)
    : type(type), name(std::move(name)), image(std::move(image)), queryFunc(std::move(query))
{
}

SidebarNode::SidebarNode(SidebarNodeCategory type, std::string name, std::string query,
                         std::optional<SidebarImage> image)
    : type(type), name(std::move(name)), image(std::move(image)), queryString(std::move(query))
{
}

SidebarNode::Ptr SidebarNode::favourite(std::string displayName, std::string key, std::string query,
                                        std::optional<SidebarImage> image)
{
    auto node = std::make_shared<SidebarNode>(SidebarNodeCategory::favourite, std::move(displayName), std::move(query),
                                              std::move(image));
    node->key = std::move(key);
    return node;
}

SidebarNode::Ptr SidebarNode::savedSearch(const SavedSearchItem& item)
{
    auto node = std::make_shared<SidebarNode>(SidebarNodeCategory::savedSearch, item.displayName, QueryFunc(),
                                              SidebarImage{SidebarImage::Kind::symbol, item.image(), {}});
    node->item = item;
    return node;
}

SidebarNode::Ptr SidebarNode::popularURL(const std::string& path)
{
    auto node = std::make_shared<SidebarNode>(SidebarNodeCategory::recent, lastPathComponent(path), QueryFunc(),
                                              SidebarImage{SidebarImage::Kind::fileIcon, path, {}});
    node->targetURL = path;
    return node;
}

SidebarNode::Ptr SidebarNode::group(const std::string& key, std::vector<Ptr> children, std::optional<SidebarImage> image)
{
    auto node = std::make_shared<SidebarNode>(SidebarNodeCategory::group, GroupKey::dispayName(key), QueryFunc(),
                                              std::move(image));
    node->key = key;
    node->children = std::move(children);
    return node;
}

std::string SidebarNode::query(const DefaultsStore& store) const
{
    if (item)
        return item->queryString;
    if (queryString)
        return *queryString;
    return queryFunc ? queryFunc(store) : std::string();
}

std::optional<std::string> SidebarNode::url(const DefaultsStore& store) const
{
    if (targetURL)
        return targetURL;
    if (!key)
        return std::nullopt;
    FavoriteFolders favorites(store);
    auto found = favorites.keyFolderPairs.find(*key);
    return found != favorites.keyFolderPairs.end() ? std::optional(found->second) : std::nullopt;
}

void SidebarNode::deleteEntry(DefaultsStore& store) const
{
    if (targetURL && type == SidebarNodeCategory::recent) {
        RecentItems(store).deleteURL(*targetURL, true);
    } else if (type == SidebarNodeCategory::favourite) {
        if (!key)
            return;
        FavoriteFolders favorites(store);
        favorites.deleteName(*key);
        favorites.save();
    } else if (type == SidebarNodeCategory::savedSearch && item) {
        SavedSearches searches(store);
        searches.deleteItem(*item);
        searches.save();
    } else if (type == SidebarNodeCategory::history && queryString) {
        HistoryController(store).deleteQuery(*queryString);
    }
}

} // namespace tarnivo
