/*
 * Passes the menu's questions and choices on to the catalog and the environment's closures,
 * keeping no copy of the query or the options.
 */
#include "window/SearchArgumentsViewModel.h"

namespace tarnivo {

std::vector<SearchCriterion> SearchArgumentsViewModel::criteria() const
{
    return SearchArgumentsCatalog::criteria(env.context, env.isAppStore, env.imageRecognitionAvailable);
}

bool SearchArgumentsViewModel::isCommandActive(const std::string& commandExample) const
{
    return SearchArgumentsCatalog::isCommandActive(commandExample, env.currentQuery());
}

void SearchArgumentsViewModel::toggle(const std::string& commandExample)
{
    const auto toggled = SearchArgumentsCatalog::toggledQuery(env.currentQuery(), commandExample);
    if (!toggled)
        return;
    // The query is written before the observers are told, since they read it back through
    // currentQuery and would otherwise show the old check marks.
    env.setQuery(toggled->query, toggled->autoSelect);
    changes.notify();
}

bool SearchArgumentsViewModel::isOptionOn(SearchOption option) const
{
    return option == SearchOption::soundex ? env.isSoundexOn() : env.isShowInvisibleItemsOn();
}

void SearchArgumentsViewModel::setOption(SearchOption option, bool on)
{
    if (option == SearchOption::soundex)
        env.setSoundexOn(on);
    else
        env.setShowInvisibleItems(on);
    // Sent even when the option already had this value.
    changes.notify();
}

} // namespace tarnivo
