#pragma once

#include "core/DefaultsStore.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnivo {

class Command;

enum class SearchOption { showInvisibleItems, soundex };
enum class ConfigAction { textContent, imageRecognition, commandReference };
// Which Add Criteria list to offer: a query window's or the visual query editor's.
enum class SearchArgumentsContext { searchWindow, queryEditor };

struct SearchCriterion;

// What choosing a criterion does.
struct CriterionKind {
    struct CommandExample {
        std::string example;
        bool operator==(const CommandExample&) const = default;
    };
    struct Submenu {
        std::vector<SearchCriterion> items;
        bool operator==(const Submenu&) const;
    };
    struct Tags {
        bool operator==(const Tags&) const = default;
    };
    struct Divider {
        bool operator==(const Divider&) const = default;
    };
    std::variant<CommandExample, SearchOption, ConfigAction, Submenu, Tags, Divider> value;
    bool operator==(const CriterionKind&) const = default;
};

struct SearchCriterion {
    std::string title;
    CriterionKind kind;
    bool operator==(const SearchCriterion&) const = default;
};

struct ToggledQuery {
    std::string query;
    // The text the window selects in the new query; empty when a command was removed.
    std::string autoSelect;
    bool operator==(const ToggledQuery&) const = default;
};

// The criteria of the Add Criteria menus and what an example text means for a query. Most criteria are
// examples in the query language, so adding one is the same as typing it and the parser recognises it.
namespace SearchArgumentsCatalog {
std::vector<SearchCriterion> criteria(SearchArgumentsContext context, bool isAppStore,
                                      bool imageRecognitionAvailable);
// The first command parsed from the example, or none.
std::shared_ptr<Command> commandForExample(const std::string& example);
bool isCommandActive(const std::string& example, const std::string& query);
// The query with the example's command removed when it is active and added otherwise; none when the
// example holds no command.
std::optional<ToggledQuery> toggledQuery(const std::string& currentQuery, const std::string& example);
} // namespace SearchArgumentsCatalog

} // namespace tarnivo
