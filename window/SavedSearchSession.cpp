/*
 * Keeps one saved search in step with the window. searchStarted copies the window's text, location
 * and hidden-places setting into currentSearch_ and marks it dirty; the save actions store it, or
 * a new item made from the window; changeCurrentSavedSearch goes the other way and puts an item
 * into the window.
 */
#include "window/SavedSearchSession.h"

#include "query/TextSupport.h"

namespace tarnivo {

namespace {

std::string firstCharacterUppercased(const std::string& text)
{
    // Cut by grapheme, not byte, so a first letter of several bytes is replaced whole.
    auto characters = graphemeClusters(text);
    return characters.empty() ? text
                              : uppercased(characters.front()) + text.substr(characters.front().size());
}

} // namespace

std::shared_ptr<SavedSearchSession> SavedSearchSession::create(Window window)
{
    return std::shared_ptr<SavedSearchSession>(new SavedSearchSession(std::move(window)));
}

// defaults() reads window, so window must be initialised before savedSearches.
SavedSearchSession::SavedSearchSession(Window window) : window(std::move(window)), savedSearches(defaults())
{
}

DefaultsStore& SavedSearchSession::defaults() const
{
    return window.defaults ? *window.defaults : DefaultsStore::standard();
}

void SavedSearchSession::takeWindowSearch(SavedSearchItem& item) const
{
    item.queryString = window.queryText();
    item.searchHiddenLocations = defaults().boolValue("searchInsideSystemAndApps");
    item.location = window.locationName();
}

SavedSearchSession::MenuItemState SavedSearchSession::validateMenuItemSavedSearches(int tag) const
{
    const auto query = window.currentQuery();
    if (!query || query->baseString().empty())
        return {false, tag == saveMenuTag ? "Save" : ""};
    if (tag != saveMenuTag)
        return {true, ""};
    const std::string& name = currentSearch_.displayName;
    // True needs both a name and a change: a named search just saved gives false until
    // searchStarted marks it dirty.
    return {!name.empty() && currentSearch_.dirty,
            name.empty() ? "Save" : "Save Changes To \u201D" + name + "\u201D"};
}

void SavedSearchSession::saveAction()
{
    // Writes currentSearch_ as it stands; text typed since the last search is not in it.
    savedSearches.add(currentSearch_);
    savedSearches.save();
    currentSearch_.dirty = false;
}

void SavedSearchSession::saveAsAction()
{
    const auto query = window.currentQuery();
    std::string name = !currentSearch_.displayName.empty()     ? currentSearch_.displayName
                       : query && !query->baseString().empty() ? query->baseString()
                                                               : "Untitled";
    name = firstCharacterUppercased(savedSearches.makeUniqueName(name));
    if (!askForSearchName)
        return;
    // The window is read once the name is confirmed, so changes made while the question is open
    // are saved too.
    askForSearchName(name, [weak = weak_from_this()](const std::string& confirmed) {
        auto self = weak.lock();
        if (!self)
            return;
        SavedSearchItem item = SavedSearchItem::makeNew();
        item.displayName = confirmed;
        self->takeWindowSearch(item);
        self->savedSearches.add(item);
        self->savedSearches.save();
        self->currentSearch_ = item;
    });
}

void SavedSearchSession::changeCurrentSavedSearch(const SavedSearchItem& item, bool performSearch)
{
    currentSearch_ = item;
    currentSearch_.dirty = false;
    // Set before searchText(), as a search begun there reads this setting.
    defaults().set("searchInsideSystemAndApps", item.searchHiddenLocations);
    window.searchText(item.queryString, item.location, performSearch);
}

void SavedSearchSession::searchStarted()
{
    // Text such as "/tmp" leaves the current saved search and its dirty mark as they were.
    if (window.queryText().starts_with('/'))
        return;
    takeWindowSearch(currentSearch_);
    currentSearch_.dirty = true;
}

} // namespace tarnivo
