#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/QueryContainer.h"
#include "query/TextSupport.h"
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

// What one comparison reads of a row, taken once per sort.
struct SortKey {
    UINodeSortKeys::Key name; // collation key of the display name
    std::int64_t sortScore = 0;
    std::uint64_t totalSize = 0;
    std::int64_t modDate = 0;
    std::int64_t created = 0;
    std::int64_t lastAccessDate = 0;
    UINodeSortKeys::Key kind;
    std::string text; // the inside, tags or path column's key
    std::int64_t rank = 0;
};

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
int threeWay(const std::string& a, const std::string& b)
{
    return a.compare(b); // one pass over the bytes
}

} // namespace

std::vector<UINode::Ptr> UINode::sortNodes(const std::vector<Ptr>& nodes, Column byColumn,
                                           bool currentColumnReversed, const QueryContainer* forQuery,
                                           const DefaultsStore& defaults)
{
    bool moveFoldersToTop = false;
    bool moveItemsStartingWithQueryToTop = false;
    std::string queryWords;
    if (forQuery) {
        moveFoldersToTop = Preferences::boolValue(Preferences::Keys::moveFoldersToTop, defaults);
        moveItemsStartingWithQueryToTop =
            Preferences::boolValue(Preferences::Keys::moveItemsStartingWithQueryToTop, defaults);
        for (const auto& part : forQuery->searchWordParts())
            queryWords += part.textLowered;
    }
    if (byColumn == Column::image)
        return nodes;

    std::vector<SortKey> keys;
    keys.reserve(nodes.size());
    for (const Ptr& node : nodes) {
        auto state = node->state();
        SortKey key;
        key.name = UINodeSortKeys::name(*node, *state);
        if (moveFoldersToTop && state->kind == Kind::folder)
            key.sortScore = -1000;
        if (moveItemsStartingWithQueryToTop) {
            std::string stem = lastPathComponent(node->fileURL);
            if (const std::string extension = pathExtension(stem); !extension.empty())
                stem.resize(stem.size() - extension.size() - 1);
            if (lowercased(stem).starts_with(queryWords))
                key.sortScore -= 500;
        }
        key.totalSize = state->totalSize;
        key.modDate = node->modificationDate;
        key.created = node->creationDate;
        key.lastAccessDate = node->lastAccessDate;
        key.rank = state->contentSearchResultsRank;
        switch (byColumn) {
        case Column::kind:
            key.kind = UINodeSortKeys::kind(*node, state->displayKind);
            break;
        case Column::inside:
            key.text = nfc(node->displayInside);
            break;
        case Column::path:
            key.text = nfc(node->displayPath);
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
        keys.push_back(std::move(key));
    }

    // The column's verdict (negative: lhs first when ascending); 0 falls to the name, ascending.
    auto byValue = [byColumn](const SortKey& l, const SortKey& r) {
        switch (byColumn) {
        case Column::size:
            return threeWay(l.totalSize, r.totalSize);
        case Column::modDate:
            return threeWay(l.modDate, r.modDate);
        case Column::created:
            return threeWay(l.created, r.created);
        case Column::lastAccessDate:
            return threeWay(l.lastAccessDate, r.lastAccessDate);
        case Column::kind:
            return threeWay(*l.kind, *r.kind);
        case Column::inside:
        case Column::tags:
        case Column::path:
            return threeWay(l.text, r.text);
        case Column::rank:
            return threeWay(l.rank, r.rank);
        default:
            return 0;
        }
    };
    const int direction = currentColumnReversed ? -1 : 1;
    auto before = [&](const SortKey& l, const SortKey& r) {
        if (byColumn == Column::name) {
            if (int c = threeWay(l.sortScore, r.sortScore))
                return c * direction < 0;
            return threeWay(*l.name, *r.name) * direction < 0;
        }
        if (int c = byValue(l, r))
            return c * direction < 0;
        return *l.name < *r.name;
    };
    // The keys stay in place; only their positions move.
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t l, std::uint32_t r) { return before(keys[l], keys[r]); });

    std::vector<Ptr> sorted;
    sorted.reserve(nodes.size());
    for (std::uint32_t i : order)
        sorted.push_back(nodes[i]);
    return sorted;
}

} // namespace tarnivo
