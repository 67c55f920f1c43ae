#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/QueryContainer.h"
#include "query/TextSupport.h"
#include "results/SortedNodes.h"
#include "results/UINode.h"

#include <algorithm>

namespace tarnivo {

// The collation keys a row keeps between sorts, made again only when its text has changed.
struct UINodeSortKeys {
    using Key = std::shared_ptr<const std::string>;
    // The name changes only with the mail header and the count of found items, so while neither is
    // there or changed the kept key serves without making the name again.
    static Key name(const UINode& node, const UINode::Changable& state)
    {
        const std::int64_t count = node.foundItemCount;
        if (!state.mailHeader) {
            std::lock_guard lock(node.sortKeyMutex);
            if (node.sortKeyName.key && node.sortKeyNameCount == count && !node.sortKeyNameFromMail)
                return node.sortKeyName.key;
        }
        Key key = kept(node, node.displayName(), node.sortKeyName);
        std::lock_guard lock(node.sortKeyMutex);
        node.sortKeyNameCount = count;
        node.sortKeyNameFromMail = state.mailHeader.has_value();
        return key;
    }
    static Key kind(const UINode& node, const std::string& text) { return kept(node, text, node.sortKeyKind); }

  private:
    static Key kept(const UINode& node, const std::string& text, UINode::KeptKey& keptKey)
    {
        {
            std::lock_guard lock(node.sortKeyMutex);
            if (keptKey.key && keptKey.text == text)
                return keptKey.key;
        }
        auto key = std::make_shared<const std::string>(collationKey(text));
        std::lock_guard lock(node.sortKeyMutex);
        keptKey = {text, key};
        return key;
    }
};

namespace {

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
int threeWay(const std::string& a, const std::string& b)
{
    return a.compare(b); // one pass over the bytes
}

} // namespace

SortedNodes::Ordering SortedNodes::orderingFor(Column column, bool reversed, const QueryContainer* forQuery,
                                               const DefaultsStore& defaults)
{
    Ordering ordering{column, reversed};
    if (forQuery) {
        ordering.moveFoldersToTop = Preferences::boolValue(Preferences::Keys::moveFoldersToTop, defaults);
        ordering.moveItemsStartingWithQueryToTop =
            Preferences::boolValue(Preferences::Keys::moveItemsStartingWithQueryToTop, defaults);
        for (const auto& part : forQuery->searchWordParts())
            ordering.queryWords += part.textLowered;
    }
    return ordering;
}

SortedNodes::SortedNodes(Ordering ordering) : ordering_(std::move(ordering)) {}

SortedNodes::Key SortedNodes::keyOf(const UINode& node) const
{
    auto state = node.state();
    Key key;
    key.name = UINodeSortKeys::name(node, *state);
    if (ordering_.moveFoldersToTop && state->kind == UINode::Kind::folder)
        key.sortScore = -1000;
    if (ordering_.moveItemsStartingWithQueryToTop) {
        std::string stem = lastPathComponent(node.fileURL);
        if (const std::string extension = pathExtension(stem); !extension.empty())
            stem.resize(stem.size() - extension.size() - 1);
        if (lowercased(stem).starts_with(ordering_.queryWords))
            key.sortScore -= 500;
    }
    key.totalSize = state->totalSize;
    key.modDate = node.modificationDate;
    key.created = node.creationDate;
    key.lastAccessDate = node.lastAccessDate;
    key.rank = state->contentSearchResultsRank;
    switch (ordering_.column) {
    case Column::kind:
        key.kind = UINodeSortKeys::kind(node, state->displayKind);
        break;
    case Column::inside:
        key.text = nfc(node.displayInside());
        break;
    case Column::path:
        key.text = nfc(node.displayPath());
        break;
    case Column::tags: {
        std::vector<std::string> tags = state->tagNames;
        std::sort(tags.begin(), tags.end());
        std::string joined;
        for (std::size_t i = 0; i < tags.size(); ++i)
            joined += (i ? "," : "") + tags[i];
        key.text = collationKey(joined, CollationOrder::caseInsensitive);
        break;
    }
    default:
        break;
    }
    return key;
}

bool SortedNodes::before(const Key& l, const Key& r) const
{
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
        c = threeWay(l.modDate, r.modDate);
        break;
    case Column::created:
        c = threeWay(l.created, r.created);
        break;
    case Column::lastAccessDate:
        c = threeWay(l.lastAccessDate, r.lastAccessDate);
        break;
    case Column::kind:
        c = threeWay(*l.kind, *r.kind);
        break;
    case Column::inside:
    case Column::tags:
    case Column::path:
        c = threeWay(l.text, r.text);
        break;
    case Column::rank:
        c = threeWay(l.rank, r.rank);
        break;
    default:
        break;
    }
    if (c)
        return c * direction < 0;
    return *l.name < *r.name;
}

std::vector<std::uint32_t> SortedNodes::merge(const std::vector<UINode::Ptr>& more)
{
    std::vector<std::uint32_t> landed;
    landed.reserve(more.size());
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
        landed.push_back(std::uint32_t(nodes.size()));
        nodes.push_back(more[i]);
        merged.push_back(std::move(keys[i]));
    }
    for (; held < nodes_.size(); ++held) {
        nodes.push_back(std::move(nodes_[held]));
        merged.push_back(std::move(keys_[held]));
    }
    nodes_ = std::move(nodes);
    keys_ = std::move(merged);
    return landed;
}

std::vector<UINode::Ptr> UINode::sortNodes(const std::vector<Ptr>& nodes, Column byColumn,
                                           bool currentColumnReversed, const QueryContainer* forQuery,
                                           const DefaultsStore& defaults)
{
    SortedNodes sorted(SortedNodes::orderingFor(byColumn, currentColumnReversed, forQuery, defaults));
    sorted.merge(nodes);
    return sorted.nodes();
}

} // namespace tarnivo
