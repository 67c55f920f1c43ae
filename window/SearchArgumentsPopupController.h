#pragma once

#include "query/SearchArgumentsCatalog.h"
#include "platform/tags/FileLabels.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class Command;
class DefaultsStore;
class QueryTextFieldsInterface;

// The Add Criteria pop-up beside a query field: its criteria with their check marks, and the query text
// after a choice, with the part the user is expected to change selected. It reads and writes the query
// through the field it is given; a query window's instance also holds the window's sound-alike switch.
// Main thread only.
class SearchArgumentsPopupController {
  public:
    struct Tag {
        std::string name;
        std::optional<LabelColor> color;
        bool operator==(const Tag&) const = default;
    };

    SearchArgumentsPopupController(SearchArgumentsContext context, DefaultsStore& defaults);

    void setQueryTextFields(std::weak_ptr<QueryTextFieldsInterface> fields) { queryTextFields = std::move(fields); }
    SearchArgumentsContext context() const { return context_; }
    std::vector<SearchCriterion> criteria() const;

    // The check mark of a criterion with an example, read from the current query text.
    bool isChecked(const std::string& example) const;
    // Removes the example's command when the query holds it, else inserts it written as its example.
    void choose(const std::string& example);
    // Writes the command into the query; with useExample written as its example text, selected.
    void insert(const std::shared_ptr<Command>& command, bool useExample);
    void remove(const Command& command);
    // Writes the text without a search; a "**" pair is removed and what it enclosed selected, else the
    // first occurrence of portion.
    void set(const std::string& text, const std::string& portion);

    bool soundexOn = false;
    // Whether searches go inside system folders and applications, kept under this key.
    static constexpr const char* showInvisibleKey = "searchInsideSystemAndApps";
    bool showsInvisibleItems() const;
    void toggleShowInvisibleItems();

    struct TagList {
        std::vector<Tag> labels;    // the standard labels with their colours
        std::vector<Tag> knownTags; // the known tags that are none of the labels, without a colour
    };
    static TagList tagList();
    // The labels, then the known tags, in one list; "Other" is a menu's own last row.
    static std::vector<Tag> tags();
    static std::string tagExample(const std::string& name) { return ": tag " + name; }

    std::string queryText() const;

  private:
    SearchArgumentsContext context_;
    DefaultsStore& defaults;
    std::weak_ptr<QueryTextFieldsInterface> queryTextFields;
};

} // namespace tarnivo
