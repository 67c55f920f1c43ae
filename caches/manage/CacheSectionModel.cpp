#include "caches/manage/CacheSectionModel.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "caches/index/ContentIndex.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "core/StringUtils.h"

namespace tarnivo {

namespace {

OperationQueue& viewerQueue()
{
    static OperationQueue queue(4, "CacheViewer");
    return queue;
}

std::string lowered(std::string_view text)
{
    std::string out(text.size(), '\0');
    if (asciiLoweredInto(text, out.data()))
        return out;
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    out.clear();
    unicode.toUTF8String(out);
    return out;
}

std::string uppered(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string firstCharacter(std::string_view entry)
{
    const auto boundaries = graphemeBoundaries(entry);
    return std::string(entry.substr(0, boundaries.size() > 1 ? boundaries[1] : entry.size()));
}

// The entries in the order of the user's language, letter case ignored; ties keep their order.
void sortLocalized(std::vector<std::string>& entries)
{
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(collationKey(entries[i], CollationOrder::caseInsensitive), i);
    std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<std::string> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, index] : keys)
        sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
}

bool matches(std::string_view loweredEntry, std::string_view text, CacheViewerSearchMode mode)
{
    return mode == CacheViewerSearchMode::startsWith ? loweredEntry.starts_with(text)
                                                     : loweredEntry.find(text) != std::string_view::npos;
}

} // namespace

std::string FSPathItem::displayPath() const
{
    constexpr std::string_view volumes = "/Volumes";
    return path.starts_with(volumes) ? path.substr(volumes.size()) : path;
}

// What one load made: the sorted entries, their groups and the groups' entries lowered.
struct CacheSectionModel::Loaded {
    Entries all;
    Groups groups;
    std::vector<std::vector<std::string>> loweredGroups;
};

const CacheSectionModel::Entries CacheSectionModel::noEntries = std::make_shared<const std::vector<std::string>>();
const CacheSectionModel::Groups CacheSectionModel::noGroups = std::make_shared<const std::vector<EntryGroup>>();

std::shared_ptr<WordsSectionModel> WordsSectionModel::create()
{
    return std::shared_ptr<WordsSectionModel>(new WordsSectionModel());
}

std::shared_ptr<FSItemsSectionModel> FSItemsSectionModel::create()
{
    return std::shared_ptr<FSItemsSectionModel>(new FSItemsSectionModel());
}

void CacheSectionModel::loading(bool on)
{
    if (setLoading)
        setLoading(on);
}

void CacheSectionModel::setSelected(std::optional<std::string> entry)
{
    if (selected_ == entry)
        return;
    selected_ = std::move(entry);
    changed();
}

void CacheSectionModel::clearPaths()
{
    paths_.clear();
    changed();
}

std::string CacheSectionModel::groupingKey(std::string_view entry)
{
    if (entry.empty())
        return "#";
    const auto first = static_cast<unsigned char>(entry[0]);
    if (first < 0x80 && (entry.size() == 1 || static_cast<unsigned char>(entry[1]) < 0x80)) {
        // One ASCII character: no mark can follow it.
        if (std::isdigit(first))
            return "#";
        if (first == '.')
            return ".";
        if (std::ispunct(first) && std::string_view("$+<=>^`|~").find(char(first)) == std::string_view::npos)
            return "#";
        return std::string(1, char(std::toupper(first)));
    }
    const std::string character = lowered(firstCharacter(entry));
    const auto [scalar, next] = scalarAt(character, 0);
    if (scalar < 0)
        return "#";
    const auto category = u_charType(scalar);
    if (category == U_DECIMAL_DIGIT_NUMBER)
        return "#";
    const bool punctuation = category == U_DASH_PUNCTUATION || category == U_START_PUNCTUATION ||
                             category == U_END_PUNCTUATION || category == U_CONNECTOR_PUNCTUATION ||
                             category == U_OTHER_PUNCTUATION || category == U_INITIAL_PUNCTUATION ||
                             category == U_FINAL_PUNCTUATION;
    if (punctuation && character != ".")
        return "#";
    return uppered(character);
}

std::vector<EntryGroup> CacheSectionModel::makeGroups(const std::vector<std::string>& entries)
{
    std::vector<EntryGroup> groups;
    std::unordered_map<std::string, std::size_t> indexOfKey;
    for (const auto& entry : entries) {
        auto key = groupingKey(entry);
        auto [at, isNew] = indexOfKey.try_emplace(key, groups.size());
        if (isNew)
            groups.push_back(EntryGroup{std::move(key), {}});
        groups[at->second].entries.push_back(entry);
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < groups.size(); ++i)
        keys.emplace_back(collationKey(groups[i].key, CollationOrder::caseInsensitive), i);
    std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<EntryGroup> ordered;
    ordered.reserve(groups.size());
    for (const auto& [sortKey, index] : keys) {
        ordered.push_back(std::move(groups[index]));
        std::ranges::sort(ordered.back().entries); // UTF-8 bytes compare in code-point order
    }
    return ordered;
}

void CacheSectionModel::load(const std::shared_ptr<ContentIndex>& cache)
{
    chosenCacheID = cache ? std::optional(cache->id) : std::nullopt;
    if (!cache) {
        entries_ = filtered_ = noEntries;
        grouped_ = noGroups;
        selected_.reset();
        loaded.reset();
        loadedCacheID.reset();
        changed();
        return;
    }
    if (loadedCacheID == cache->id && loaded && !loaded->all->empty()) {
        entries_ = loaded->all;
        applyFilter(lastQuery, lastMode);
        return;
    }
    loading(true);
    viewerQueue().addOperation([weak = weak_from_this(), cache, kind = kind] {
        auto made = std::make_shared<Loaded>();
        std::vector<std::string> all;
        // A cache that can't be read lists nothing; the cache logs why.
        try {
            all = kind == Kind::words ? cache->allWords() : cache->allFSItemNames();
        } catch (const std::exception&) {
            all.clear();
        }
        if (kind == Kind::words) {
            sortLocalized(all);
        } else {
            std::ranges::sort(all);
            all.erase(std::unique(all.begin(), all.end()), all.end());
        }
        auto groups = makeGroups(all);
        made->loweredGroups.reserve(groups.size());
        for (const auto& group : groups) {
            auto& lower = made->loweredGroups.emplace_back();
            lower.reserve(group.entries.size());
            for (const auto& entry : group.entries)
                lower.push_back(lowered(entry));
        }
        made->all = std::make_shared<const std::vector<std::string>>(std::move(all));
        made->groups = std::make_shared<const std::vector<EntryGroup>>(std::move(groups));
        MainQueue::post([weak, made, id = cache->id] {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->chosenCacheID != id) {
                self->loading(false);
                return;
            }
            self->loadedCacheID = id;
            self->loaded = made;
            self->entries_ = made->all;
            self->applyFilter(self->lastQuery, self->lastMode);
            if (self->selected_ && std::ranges::find(*made->all, *self->selected_) == made->all->end())
                self->selected_.reset();
            self->changed();
            self->loading(false);
        });
    });
}

void CacheSectionModel::applyFilter(const std::string& text, CacheViewerSearchMode mode)
{
    lastQuery = text;
    lastMode = mode;
    const std::string wanted = lowered(trimmingCharactersIn(text, CharacterSet::whitespacesAndNewlines));
    if (filterCancelled)
        *filterCancelled = true;
    if (!loaded || loaded->all->empty()) {
        filtered_ = noEntries;
        grouped_ = noGroups;
        changed();
        return;
    }
    if (wanted.empty()) {
        filtered_ = loaded->all;
        grouped_ = loaded->groups;
        changed();
        return;
    }
    auto cancelled = filterCancelled = std::make_shared<std::atomic<bool>>(false);
    loading(true);
    viewerQueue().addOperation([weak = weak_from_this(), snapshot = loaded, wanted, mode, cancelled] {
        auto endCancelled = [weak] {
            MainQueue::post([weak] {
                if (auto self = weak.lock())
                    self->loading(false);
            });
        };
        std::vector<std::string> flat;
        std::vector<EntryGroup> kept;
        for (std::size_t g = 0; g < snapshot->groups->size(); ++g) {
            if (*cancelled)
                return endCancelled();
            const auto& group = (*snapshot->groups)[g];
            const auto& lower = snapshot->loweredGroups[g];
            EntryGroup keptGroup{group.key, {}};
            for (std::size_t i = 0; i < group.entries.size(); ++i)
                if (matches(lower[i], wanted, mode))
                    keptGroup.entries.push_back(group.entries[i]);
            if (!keptGroup.entries.empty()) {
                flat.insert(flat.end(), keptGroup.entries.begin(), keptGroup.entries.end());
                kept.push_back(std::move(keptGroup));
            }
        }
        if (*cancelled)
            return endCancelled();
        MainQueue::post([weak, flat = std::move(flat), kept = std::move(kept), cancelled]() mutable {
            auto self = weak.lock();
            if (!self)
                return;
            // A newer filter may have been asked for meanwhile: its answer counts, not this one.
            if (!*cancelled) {
                self->filtered_ = std::make_shared<const std::vector<std::string>>(std::move(flat));
                self->grouped_ = std::make_shared<const std::vector<EntryGroup>>(std::move(kept));
                self->changed();
            }
            self->loading(false);
        });
    });
}

void CacheSectionModel::loadPaths(const std::shared_ptr<ContentIndex>& cache)
{
    if (!cache || !selected_) {
        clearPaths();
        return;
    }
    loading(true);
    viewerQueue().addOperation([weak = weak_from_this(), cache, noted = *selected_, kind = kind] {
        auto answer = [weak, noted](std::vector<FSPathItem> items) {
            MainQueue::post([weak, noted, items = std::move(items)]() mutable {
                auto self = weak.lock();
                if (!self)
                    return;
                if (self->selected_ == noted) {
                    self->paths_ = std::move(items);
                    self->changed();
                }
                self->loading(false);
            });
        };
        try {
            cache->open();
        } catch (const std::exception&) {
            return answer({});
        }
        std::vector<std::string> found;
        try {
            found = kind == Kind::words ? cache->findDocumentsForWord(noted) : cache->pathsForFSItemName(noted);
        } catch (const std::exception&) {
            cache->close();
            return answer({});
        }
        std::vector<std::pair<std::string, FSPathItem>> keyed;
        keyed.reserve(found.size());
        for (auto& path : found) {
            std::error_code error;
            const bool folder = std::filesystem::is_directory(path, error);
            keyed.emplace_back(collationKey(path, CollationOrder::caseInsensitive), FSPathItem{std::move(path), folder});
        }
        std::ranges::stable_sort(keyed, {}, &std::pair<std::string, FSPathItem>::first);
        std::vector<FSPathItem> items;
        items.reserve(keyed.size());
        for (auto& [key, item] : keyed)
            items.push_back(std::move(item));
        answer(std::move(items));
        cache->close();
    });
}

} // namespace tarnivo
