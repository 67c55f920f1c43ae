#pragma once

#include "results/UINode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// Rows in display order together with what their comparisons read, so rows that arrive later merge
// into the order instead of sorting the whole list again. The keys are taken when a row comes in;
// whoever changes what rows sort by starts a new one (a full sort).
class SortedNodes {
  public:
    // Everything besides the rows that decides their order.
    struct Ordering {
        Column column = Column::name;
        bool reversed = false;
        bool moveFoldersToTop = false;
        bool moveItemsStartingWithQueryToTop = false;
        std::string queryWords; // lowered, joined; the lift compares names with it
        bool givenOrder = false; // rows keep the order they came in (a listing ranked by its maker)
        bool operator==(const Ordering&) const = default;
    };
    // With a query, "moveFoldersToTop" and "moveItemsStartingWithQueryToTop" lift rows of a name sort.
    static Ordering orderingFor(Column column, bool reversed, const QueryContainer* forQuery,
                                const DefaultsStore& defaults);

    explicit SortedNodes(Ordering ordering);

    // Adds rows in order; among equal rows those already held come first, then the new ones in the
    // order given, so merging batch by batch gives what one stable sort of all of them gives. Returns
    // where the added rows landed: ascending positions in the merged list.
    std::vector<std::uint32_t> merge(const std::vector<UINode::Ptr>& more);

    const std::vector<UINode::Ptr>& nodes() const { return nodes_; }
    const Ordering& ordering() const { return ordering_; }

  private:
    // What one comparison reads of a row: the name and the sort column's value, nothing else (one is
    // kept per row).
    struct Key {
        std::shared_ptr<const std::string> name; // collation key of the display name
        std::shared_ptr<const std::string> text; // the kind, inside, tags or path column's key
        std::int64_t number = 0;                  // the date or rank column's value
        std::uint64_t totalSize = 0;              // the size column's value
        std::int32_t sortScore = 0;
    };
    Key keyOf(const UINode& node) const;
    bool before(const Key& l, const Key& r) const;


    Ordering ordering_;
    std::vector<UINode::Ptr> nodes_;
    std::vector<Key> keys_;
};

} // namespace tarnivo
