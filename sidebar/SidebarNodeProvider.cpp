#include "sidebar/SidebarNodeProvider.h"

#include <algorithm>

#include "core/StringUtils.h"
#include "query/FavoriteFolders.h"
#include "query/TextSupport.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"

namespace tarnivo {

namespace {

SidebarImage symbol(std::string name, std::vector<std::string> palette = {})
{
    return {SidebarImage::Kind::symbol, std::move(name), std::move(palette)};
}

const SidebarImage sidebarFolder = symbol("folder", {"systemBlue"});

// The name with its first character upper-cased.
std::string capitalizedFirst(const std::string& name)
{
    auto characters = graphemeClusters(name);
    if (characters.empty())
        return name;
    return uppercased(characters.front()) + name.substr(characters.front().size());
}

SidebarNode::QueryFunc downloadsQuery(std::string when)
{
    return [when = std::move(when)](const DefaultsStore& store) {
        return ": " + FavoriteFolders(store).downloadsName().value_or("downloads") + " " + when;
    };
}

} // namespace

SidebarNodeProvider::SidebarNodeProvider(DefaultsStore& store)
    : contentOrder{{GroupKey::contentSavedSearches, &SidebarNodeProvider::contentSavedSearches},
                   {GroupKey::contentChanged, &SidebarNodeProvider::contentChanged},
                   {GroupKey::contentDownloads, &SidebarNodeProvider::contentDownloads},
                   {GroupKey::contentHistory, &SidebarNodeProvider::contentHistory},
                   {GroupKey::contentFavorites, &SidebarNodeProvider::contentFavorites},
                   {GroupKey::contentPopular, &SidebarNodeProvider::contentPopular}},
      store(store)
{
    loadContentOrder();
}

void SidebarNodeProvider::loadContentOrder()
{
    auto stored = store.array(contentOrderKey);
    if (!stored)
        return;
    std::vector<Entry> ordered;
    auto rest = contentOrder;
    for (const auto& key : *stored) {
        if (!key.is_string())
            continue;
        auto found = std::ranges::find(rest, key.get<std::string>(), &Entry::key);
        if (found == rest.end())
            continue;
        ordered.push_back(std::move(*found));
        rest.erase(found);
    }
    std::ranges::move(rest, std::back_inserter(ordered));
    contentOrder = std::move(ordered);
}

void SidebarNodeProvider::saveContentOrder() const
{
    DefaultsValue keys = DefaultsValue::array();
    for (const auto& entry : contentOrder)
        keys.push_back(entry.key);
    store.set(contentOrderKey, std::move(keys));
}

std::vector<SidebarNode::Ptr> SidebarNodeProvider::nodes() const
{
    std::vector<SidebarNode::Ptr> sections;
    for (const auto& entry : contentOrder)
        if (auto section = entry.funcPtr(*this))
            sections.push_back(std::move(section));
    return sections;
}

std::vector<SidebarNode::Ptr> SidebarNodeProvider::defaultNodes() const
{
    std::vector<SidebarNode::Ptr> sections;
    for (auto section : {savedSearchesNode(), changed(), downloads(), favorites()})
        if (section)
            sections.push_back(std::move(section));
    return sections;
}

std::vector<SidebarNode::Ptr> SidebarNodeProvider::transmittedNodes() const
{
    auto sections = nodes();
    return sections.empty() ? defaultNodes() : sections;
}

bool SidebarNodeProvider::shows(const char* setting) const
{
    return store.boolValue(setting);
}

SidebarNode::Ptr SidebarNodeProvider::contentSavedSearches() const
{
    return shows("sidebarShouldShowSavedSearches") ? savedSearchesNode() : nullptr;
}

SidebarNode::Ptr SidebarNodeProvider::savedSearchesNode() const
{
    std::vector<SidebarNode::Ptr> children;
    for (const auto& [id, item] : SavedSearches::load(store))
        children.push_back(SidebarNode::savedSearch(item));
    if (children.empty())
        return nullptr;
    return SidebarNode::group(GroupKey::contentSavedSearches, std::move(children), sidebarFolder);
}

const std::vector<SidebarNode::Ptr>& SidebarNodeProvider::builtInChangedQueries()
{
    using enum SidebarNodeCategory;
    static const std::vector<SidebarNode::Ptr> entries{
        std::make_shared<SidebarNode>(query, "Recently", std::string(": recent"), symbol("clock")),
        std::make_shared<SidebarNode>(query, "Today", std::string(": today"),
                                      symbol("calendar.day.timeline.left")),
        std::make_shared<SidebarNode>(query, "This Week", std::string(": this week"), symbol("calendar")),
        std::make_shared<SidebarNode>(query, "This Month", std::string(": this month"), symbol("calendar")),
    };
    return entries;
}

const std::vector<SidebarNode::Ptr>& SidebarNodeProvider::builtDownloadsInQueries()
{
    using enum SidebarNodeCategory;
    static const std::vector<SidebarNode::Ptr> entries{
        std::make_shared<SidebarNode>(query, "Today", downloadsQuery("today"),
                                      symbol("calendar.day.timeline.left")),
        std::make_shared<SidebarNode>(query, "This Week", downloadsQuery("this week"), symbol("calendar")),
    };
    return entries;
}

SidebarNode::Ptr SidebarNodeProvider::contentChanged() const
{
    return shows("sidebarShouldShowChanged") ? changed() : nullptr;
}

SidebarNode::Ptr SidebarNodeProvider::changed()
{
    return SidebarNode::group(GroupKey::contentChanged, builtInChangedQueries(), sidebarFolder);
}

SidebarNode::Ptr SidebarNodeProvider::contentDownloads() const
{
    return shows("sidebarShouldShowDownloads") ? downloads() : nullptr;
}

SidebarNode::Ptr SidebarNodeProvider::downloads()
{
    return SidebarNode::group(GroupKey::contentDownloads, builtDownloadsInQueries(), sidebarFolder);
}

SidebarNode::Ptr SidebarNodeProvider::contentHistory() const
{
    if (!shows("sidebarShouldShowHistory"))
        return nullptr;
    std::vector<SidebarNode::Ptr> children;
    auto items = HistoryController::load(store);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        children.push_back(std::make_shared<SidebarNode>(SidebarNodeCategory::history, it->query(),
                                                         it->query(), symbol(it->image())));
    if (children.empty())
        return nullptr;
    return SidebarNode::group(GroupKey::contentHistory, std::move(children), sidebarFolder);
}

SidebarNode::Ptr SidebarNodeProvider::contentFavorites() const
{
    return shows("sidebarShouldShowQuickFolders") ? favorites() : nullptr;
}

SidebarNode::Ptr SidebarNodeProvider::favorites() const
{
    FavoriteFolders favorites(store);
    auto downloads = favorites.downloadsName();
    std::vector<std::string> names;
    for (auto& name : favorites.folderNames())
        if (!name.empty() && name != downloads)
            names.push_back(std::move(name));
    if (names.empty())
        return nullptr;
    std::vector<SidebarNode::Ptr> children;
    for (const auto& name : localizedSort(std::move(names)))
        children.push_back(SidebarNode::favourite(capitalizedFirst(name), name, ": " + name, sidebarFolder));
    return SidebarNode::group(GroupKey::contentFavorites, std::move(children),
                              symbol("heart", {"systemRed"}));
}

SidebarNode::Ptr SidebarNodeProvider::contentPopular() const
{
    if (!shows("sidebarShouldShowPopular"))
        return nullptr;
    auto favoritePaths = FavoriteFolders(store).paths();
    std::vector<SidebarNode::Ptr> children;
    for (const auto& item : RecentItems(store).itemsForDisplay())
        if (std::ranges::find(favoritePaths, item.path) == favoritePaths.end())
            children.push_back(SidebarNode::popularURL(item.path));
    if (children.empty())
        return nullptr;
    return SidebarNode::group(GroupKey::contentPopular, std::move(children), symbol("folder"));
}

} // namespace tarnivo
