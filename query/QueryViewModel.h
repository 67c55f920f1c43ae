#pragma once

#include "query/QueryContainer.h"
#include "query/QueryStyling.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class Command;

// How the name words match, as the visual query editor's wildcard menu rewrites them.
enum class MatchKind { contains, isExactly, startsWith, endsWith };

// The menu title, which is also the mode's identity: "contains", "is", "starts with", "ends with".
std::string_view matchKindTitle(MatchKind kind);
std::optional<MatchKind> matchKindFromTitle(std::string_view title);
// Whether the mode's menu item is disabled for the name text.
bool matchKindDisabled(MatchKind kind, std::string_view nameText);
// Each word loses one leading and one trailing "*" and gets the mode's own; spacing stays as it was.
std::string modifyTokens(std::string_view text, MatchKind kind);

// The visual query editor's private copy of a query window's query. Every edit replaces the copy with a
// container parsed from new text; the window's query field changes only when ok() gives the final text.
// Main thread only.
class QueryViewModel {
  public:
    explicit QueryViewModel(const std::string& queryText);

    const QueryContainer& query() const { return query_; }

    // "Name does not contain:"; applied to the query on ok() only.
    std::string excludeText;

    // The name row: the words before the colon without the minus words, loaded each time the row shows.
    std::string nameText;
    MatchKind matchKind = MatchKind::contains;
    void loadNameText();
    std::string nameLabel() const;
    // Puts nameText in front of the colon; the minus words and the commands stay.
    void changedSearchText();
    void chooseMatchKind(MatchKind kind);

    // The command rows in display order; none shows the empty-state text instead.
    std::vector<std::shared_ptr<Command>> commandRows() const
    {
        return QueryStyling::commandsForDisplay(query_);
    }
    static constexpr std::string_view emptyRowsText = "Choose \"Add Criteria\" to add extra options to your search.";
    static double rowHeight(const Command& command);
    // Removes the row's command and every command of its kind it can replace.
    void removeRow(std::size_t row);
    // A row editor changed its command (`edited`, only tested for presence) in place: the query is written
    // anew from its commands. A change that does not read back as the same commands is refused: the text
    // stays and problem() says why. Each step is logged; a change without a command only is.
    void commandChanged(const Command* edited);
    const std::optional<std::string>& problem() const { return problem_; }
    // The Add Criteria pop-up inside the editor writes the working query through this.
    void setQueryText(const std::string& text);

    // OK: the minus words become those of excludeText; gives the text for the window's query field.
    std::string ok();

  private:
    QueryContainer query_;
    std::optional<std::string> problem_;
};

} // namespace tarnivo
