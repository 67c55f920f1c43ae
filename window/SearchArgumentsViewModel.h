#pragma once

#include "core/ChangeObservers.h"
#include "query/SearchArgumentsCatalog.h"
#include "window/SearchArgumentsPopupController.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnivo {

// What the Add Criteria menu reads and changes, through the closures of its environment, so that the
// menu knows nothing of the window it serves. Main thread.
class SearchArgumentsViewModel {
  public:
    using Tag = SearchArgumentsPopupController::Tag;
    struct Environment {
        SearchArgumentsContext context = SearchArgumentsContext::searchWindow;
        bool isAppStore = false;
        bool imageRecognitionAvailable = true;
        std::function<std::string()> currentQuery = [] { return std::string(); };
        // The new query text and the part of it to select.
        std::function<void(const std::string& query, const std::string& select)> setQuery =
            [](const std::string&, const std::string&) {};
        std::function<bool()> isSoundexOn = [] { return false; };
        std::function<void(bool)> setSoundexOn = [](bool) {};
        std::function<bool()> isShowInvisibleItemsOn = [] { return false; };
        std::function<void(bool)> setShowInvisibleItems = [](bool) {};
        // The tags offered under "Label or Tag".
        std::function<std::vector<Tag>()> tags = [] { return std::vector<Tag>(); };
        std::function<void(ConfigAction)> openConfig = [](ConfigAction) {};
    };

    explicit SearchArgumentsViewModel(Environment env) : env(std::move(env)) {}

    const Environment env;
    // Told after every change the model applies, so that the menu shows the new state.
    ChangeObservers changes;

    // The catalog's criteria for the environment, built anew on every call.
    std::vector<SearchCriterion> criteria() const;
    // Whether the window's query holds the example's command.
    bool isCommandActive(const std::string& commandExample) const;
    // Takes the example's command out of the query when it holds it, else puts it in written as its
    // example; nothing when the example means no command.
    void toggle(const std::string& commandExample);
    bool isOptionOn(SearchOption option) const;
    void setOption(SearchOption option, bool on);
    static std::string tagExample(const std::string& name) { return SearchArgumentsPopupController::tagExample(name); }
};

} // namespace tarnivo
