#include "caches/WordContainer.h"

#include "caches/PackedNumberList.h"

#include <algorithm>
#include <span>

namespace tarnivo {

namespace {

constexpr std::size_t maxCount = 65535;

std::uint16_t capped(std::size_t n)
{
    return static_cast<std::uint16_t>(std::min(n, maxCount));
}

void appendLength(LMDBData& out, std::size_t n)
{
    const LMDBData bytes = asData(static_cast<std::uint32_t>(n));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

WordContainer::WordContainer(std::string word, std::uint32_t firstDocumentID, std::size_t ocurrences)
    : word_(std::move(word))
{
    documentIDs_[firstDocumentID] = capped(ocurrences);
}

WordContainer::WordContainer(std::string word, LMDBData loadedData, bool unpack)
    : word_(std::move(word)), loadedData_(std::move(loadedData))
{
    if (unpack)
        load();
}

void WordContainer::load()
{
    if (!loadedData_)
        return;
    const LMDBData record = std::move(*loadedData_);
    loadedData_.reset();
    documentIDs_.clear();
    const std::span<const std::uint8_t> bytes(record);
    auto length = [&](std::size_t at) -> std::optional<std::size_t> {
        if (bytes.size() < at || bytes.size() - at < 4)
            return std::nullopt;
        return *DataConvertible<std::uint32_t>::fromData(bytes.subspan(at, 4));
    };
    const std::optional<std::size_t> p = length(0);
    if (!p || bytes.size() - 4 < *p)
        return;
    const std::vector<std::uint32_t> ids = unpackStoredDeltas(bytes.subspan(4, *p));
    if (!bytes.subspan(4, *p).empty() && ids.empty())
        return;
    std::vector<std::uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return;
    const std::optional<std::size_t> c = length(4 + *p);
    if (!c || bytes.size() - 8 - *p < *c)
        return;
    const std::size_t countStart = 8 + *p;
    const std::size_t n = std::min(ids.size(), *c / 2);
    for (std::size_t i = 0; i < n; ++i)
        documentIDs_[ids[i]] =
            *DataConvertible<std::uint16_t>::fromData(bytes.subspan(countStart + 2 * i, 2));
}

std::vector<std::uint32_t> WordContainer::documents()
{
    load();
    std::vector<std::uint32_t> ids;
    ids.reserve(documentIDs_.size());
    for (const auto& [id, count] : documentIDs_)
        ids.push_back(id);
    return ids;
}

const std::map<std::uint32_t, std::uint16_t>& WordContainer::documentsAndUsage()
{
    load();
    return documentIDs_;
}

LMDBData WordContainer::packedDocumentIDs()
{
    return storePackedDeltas(documents());
}

LMDBData WordContainer::documentOccurenceCounts()
{
    load();
    LMDBData out;
    out.reserve(documentIDs_.size() * 2);
    for (const auto& [id, count] : documentIDs_) {
        const LMDBData bytes = asData(count);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

LMDBData WordContainer::dataToStore()
{
    const LMDBData ids = packedDocumentIDs();
    const LMDBData counts = documentOccurenceCounts();
    LMDBData out;
    out.reserve(8 + ids.size() + counts.size());
    appendLength(out, ids.size());
    out.insert(out.end(), ids.begin(), ids.end());
    appendLength(out, counts.size());
    out.insert(out.end(), counts.begin(), counts.end());
    return out;
}

void WordContainer::add(std::uint32_t fileID, std::size_t ocurrences)
{
    load();
    const std::size_t n = std::min(ocurrences, maxCount);
    const auto it = documentIDs_.find(fileID);
    if (it != documentIDs_.end())
        it->second = capped(static_cast<std::size_t>(it->second) + n);
    else
        documentIDs_[fileID] = capped(n + 1);
}

void WordContainer::remove(const std::unordered_set<std::uint32_t>& deadIDs)
{
    if (deadIDs.empty())
        return;
    load();
    std::erase_if(documentIDs_, [&](const auto& entry) { return deadIDs.contains(entry.first); });
}

} // namespace tarnivo
