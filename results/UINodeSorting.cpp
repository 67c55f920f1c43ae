/*
 * Sorts rows by a column and merges new rows into a list already sorted. orderingFor gathers the
 * preferences and query words, keyOf turns a row into a precomputed key, before compares two keys,
 * and merge uses them to place rows. Since rows are compared by key alone, the costly text work is
 * done once per row and not once per comparison. Name keys are cached on the row and kind keys in
 * a table shared by all rows.
 */
#include "core/Locked.h"
#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/QueryContainer.h"
#include "query/TextSupport.h"
#include "results/SortedNodes.h"
#include "results/UINode.h"

#include <algorithm>
#include <unordered_map>

namespace tarnivo {

// The collation keys of names, kept with each row, and of kind texts, kept once for all rows: a
// window's rows share a few kinds.
struct UINodeSortKeys {
    using Key = std::shared_ptr<const std::string>;
    // While the row has no mail header the name changes only with the count of found items, so the
    // kept key serves without making the name again.
    static Key name(const UINode& node, const UINode::Changable& state)
    {
        // Read before the name is made. If the count goes from 3 to 4 meanwhile, the key is stored
        // under 3, and the next call sees the mismatch and makes it again.
        const std::int32_t count = node.foundItemCount;
        if (!state.mailHeader) {
            std::lock_guard hold(node.lock);
            if (node.sortKeyName && node.sortKeyNameCount == count)
                return node.sortKeyName;
        }
        // Made without holding the lock, so two threads may both do the work; the later one's key
        // is kept.
        auto key = std::make_shared<const std::string>(collationKey(node.displayName()));
        if (!state.mailHeader) {
            std::lock_guard hold(node.lock);
            node.sortKeyName = key;
            node.sortKeyNameCount = count;
        }
        return key;
    }
    // The table lives as long as the program and is never emptied, which suits a small set of
    // distinct texts.
    static Key kind(const std::string& text)
    {
        static Locked<std::unordered_map<std::string, Key>> kinds;
        if (auto kept = kinds.read([&](const auto& map) {
                const auto it = map.find(text);
                return it == map.end() ? nullptr : it->second;
            }))
            return kept;
        auto key = std::make_shared<const std::string>(collationKey(text));
        // Another thread may have added the text since the lookup; try_emplace then keeps the
        // first key, so all callers share one string.
        return kinds.access([&](auto& map) { return map.try_emplace(text, key).first->second; });
    }
};

namespace {

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
// Preferred over the template for strings. Only the sign of the result means anything, as it is
// not limited to -1 and 1.
int threeWay(const std::string& a, const std::string& b)
{
    return a.compare(b); // one pass over the bytes
}

} // namespace

SortedNodes::Ordering SortedNodes::orderingFor(Column column, bool reversed, const QueryContainer* forQuery,
                                               const DefaultsStore& defaults)
{
    Ordering ordering{column, reversed};
    // Without a query neither preference is read, and the ordering keeps its defaults for both.
    if (forQuery) {
        ordering.moveFoldersToTop = Preferences::boolValue(Preferences::Keys::moveFoldersToTop, defaults);
        ordering.moveItemsStartingWithQueryToTop =
            Preferences::boolValue(Preferences::Keys::moveItemsStartingWithQueryToTop, defaults);
        // The parts are joined with nothing between them: "foo" and "bar" become "foobar", which a
        // name must then start with.
        for (const auto& part : forQuery->searchWordParts())
            ordering.queryWords += part.textLowered;
    }
    return ordering;
}

SortedNodes::SortedNodes(Ordering ordering) : ordering_(std::move(ordering)) {}

// Builds all that before() needs for the current column. The key is a snapshot: a row whose state
// changes later keeps its old place until a new key is made for it.
SortedNodes::Key SortedNodes::keyOf(const UINode& node) const
{
    auto state = node.state();
    Key key;
    key.name = UINodeSortKeys::name(node, *state);
    // Lower scores sort first in ascending order. A folder takes 1000 off and a name match 500, so
    // matching folders (-1500) precede other folders (-1000), then matching files (-500), then the
    // rest. Only the name column looks at the score.
    if (ordering_.moveFoldersToTop && state->kind == UINode::Kind::folder)
        key.sortScore = -1000;
    if (ordering_.moveItemsStartingWithQueryToTop) {
        std::string stem = lastPathComponent(node.fileURL);
        // The extension comes without its dot, hence the extra 1: "report.txt" has 10 characters,
        // less 3 and 1, which leaves "report".
        if (const std::string extension = pathExtension(stem); !extension.empty())
            stem.resize(stem.size() - extension.size() - 1);
        // With no query words every name matches, and the same shift for all rows leaves their
        // order alone.
        if (lowercased(stem).starts_with(ordering_.queryWords))
            key.sortScore -= 500;
    }
    const auto shared = [](std::string text) { return std::make_shared<const std::string>(std::move(text)); };
    switch (ordering_.column) {
    case Column::size:
        key.totalSize = state->totalSize;
        break;
    case Column::modDate:
        key.number = node.modificationDate;
        break;
    case Column::created:
        key.number = node.creationDate;
        break;
    case Column::lastAccessDate:
        key.number = node.lastAccessDate;
        break;
    case Column::rank:
        key.number = state->contentSearchResultsRank;
        break;
    case Column::kind:
        key.text = UINodeSortKeys::kind(state->displayKind);
        break;
    case Column::inside:
        key.text = shared(nfc(node.displayInside()));
        break;
    case Column::path:
        key.text = shared(nfc(node.displayPath()));
        break;
    case Column::tags: {
        // Sorted in a copy, so that two rows with the same tags get equal keys whatever order the
        // tags were stored in.
        std::vector<std::string> tags = state->tagNames;
        std::sort(tags.begin(), tags.end());
        std::string joined;
        for (std::size_t i = 0; i < tags.size(); ++i)
            joined += (i ? "," : "") + tags[i];
        key.text = shared(collationKey(joined, CollationOrder::caseInsensitive));
        break;
    }
    default:
        break;
    }
    return key;
}

// Must be a strict ordering, false for equal keys, as both the sort and the merge rely on that to
// detect ties.
bool SortedNodes::before(const Key& l, const Key& r) const
{
    // Every pair ties here, so the stable sort keeps the input order and merge puts new rows after
    // those held.
    if (ordering_.givenOrder)
        return false;
    const int direction = ordering_.reversed ? -1 : 1;
    if (ordering_.column == Column::name) {
        if (int c = threeWay(l.sortScore, r.sortScore))
            return c * direction < 0;
        return threeWay(*l.name, *r.name) * direction < 0;
    }
    // The column's verdict (negative: lhs first when ascending); 0 falls to the name, ascending.
    int c = 0;
    switch (ordering_.column) {
    case Column::size:
        c = threeWay(l.totalSize, r.totalSize);
        break;
    case Column::modDate:
    case Column::created:
    case Column::lastAccessDate:
    case Column::rank:
        c = threeWay(l.number, r.number);
        break;
    case Column::kind:
    case Column::inside:
    case Column::tags:
    case Column::path:
        c = threeWay(*l.text, *r.text);
        break;
    default:
        break;
    }
    if (c)
        return c * direction < 0;
    return *l.name < *r.name;
}

// Adds rows to the held list, which must already be in this ordering, and returns where they
// landed, ascending, in the final list. Held names a, c and new names d, b give a, b, c, d and
// return 1 and 3, so the positions follow the sorted order, not the order of the input.
std::vector<std::uint32_t> SortedNodes::merge(const std::vector<UINode::Ptr>& more)
{
    std::vector<std::uint32_t> landed;
    landed.reserve(more.size());
    // This column has no sort key: rows are appended as they come, and no keys are made or stored
    // for them.
    if (ordering_.column == Column::image) {
        for (std::size_t i = 0; i < more.size(); ++i)
            landed.push_back(std::uint32_t(nodes_.size() + i));
        nodes_.insert(nodes_.end(), more.begin(), more.end());
        return landed;
    }
    std::vector<Key> keys;
    keys.reserve(more.size());
    for (const auto& node : more)
        keys.push_back(keyOf(*node));
    // The keys stay in place; only their positions move.
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that new rows with equal keys stay in the order they were given.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t l, std::uint32_t r) { return before(keys[l], keys[r]); });

    std::vector<UINode::Ptr> nodes;
    std::vector<Key> merged;
    nodes.reserve(nodes_.size() + more.size());
    merged.reserve(nodes_.size() + more.size());
    std::size_t held = 0;
    for (std::uint32_t i : order) {
        // Rows already held win ties, as they came first.
        while (held < nodes_.size() && !before(keys[i], keys_[held])) {
            nodes.push_back(std::move(nodes_[held]));
            merged.push_back(std::move(keys_[held]));
            ++held;
        }
        // The list's length before the push is the new row's final position, because everything
        // that sorts ahead of it is already in.
        landed.push_back(std::uint32_t(nodes.size()));
        nodes.push_back(more[i]);
        // This key can be given away now, since the remaining turns compare only later entries of
        // the order.
        merged.push_back(std::move(keys[i]));
    }
    // Whatever is still held sorts after the last new row, or there were no new rows at all.
    for (; held < nodes_.size(); ++held) {
        nodes.push_back(std::move(nodes_[held]));
        merged.push_back(std::move(keys_[held]));
    }
    // Both lists are replaced together; keys_[n] must go on describing nodes_[n] for the next
    // merge.
    nodes_ = std::move(nodes);
    keys_ = std::move(merged);
    return landed;
}

std::vector<UINode::Ptr> UINode::sortNodes(const std::vector<Ptr>& nodes, Column byColumn,
                                           bool currentColumnReversed, const QueryContainer* forQuery,
                                           const DefaultsStore& defaults)
{
    // Merging into an empty list amounts to one stable sort, so rows that tie keep the caller's
    // order.
    SortedNodes sorted(SortedNodes::orderingFor(byColumn, currentColumnReversed, forQuery, defaults));
    sorted.merge(nodes);
    return sorted.nodes();
}

} // namespace tarnivo
