/*
 * Converts an item to and from its flat byte record. Writing appends the fields in a fixed order,
 * and reading walks a cursor over the same order, so a change to one side needs the same change to
 * the other. Reading also applies the name rule before it hands out an item.
 */
#include "caches/ContentIndexFSItem.h"

namespace tarnivo {

bool ContentIndexFSItem::isAcceptableName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

LMDBData ContentIndexFSItem::asData() const
{
    // A name that fails the UTF-8 conversion is replaced, so the record still carries a readable
    // name.
    const std::string text = utf8Data(name) ? name : std::string("Unknown");
    // The fixed fields take 4+4+1+4+4+2+1+8 = 28 bytes; a five-byte name makes 33.
    LMDBData out;
    out.reserve(28 + text.size());
    auto append = [&out](const LMDBData& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(tarnivo::asData(fsid));
    append(tarnivo::asData(parentID));
    out.push_back(static_cast<std::uint8_t>(type));
    append(tarnivo::asData(creationDate));
    append(tarnivo::asData(modificationDate));
    append(tarnivo::asData(static_cast<std::uint16_t>(text.size())));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(version);
    append(tarnivo::asData(size));
    return out;
}

std::optional<ContentIndexFSItem> ContentIndexFSItem::fromData(std::span<const std::uint8_t> data)
{
    std::size_t cursor = 0;
    auto take = [&](std::size_t n) -> std::optional<std::span<const std::uint8_t>> {
        // The cursor never passes the end, so this subtraction cannot wrap. A failed take leaves
        // the cursor where it was.
        if (data.size() - cursor < n)
            return std::nullopt;
        auto part = data.subspan(cursor, n);
        cursor += n;
        return part;
    };
    ContentIndexFSItem item;
    // Declarators are initialised left to right, which keeps these reads in record order.
    const auto id = take(4), parent = take(4), type = take(1);
    if (!id || !parent || !type || (*type)[0] > 1)
        return std::nullopt;
    item.fsid = *detail::fromLittleEndianBytes<std::uint32_t>(*id);
    item.parentID = *detail::fromLittleEndianBytes<std::uint32_t>(*parent);
    item.type = static_cast<Types>((*type)[0]);
    const auto ctime = take(4), mtime = take(4), length = take(2);
    if (!ctime || !mtime || !length)
        return std::nullopt;
    item.creationDate = *detail::fromLittleEndianBytes<std::int32_t>(*ctime);
    item.modificationDate = *detail::fromLittleEndianBytes<std::int32_t>(*mtime);
    const auto nameBytes = take(*detail::fromLittleEndianBytes<std::uint16_t>(*length));
    if (!nameBytes || nameBytes->empty())
        return std::nullopt;
    std::optional<std::string> name = DataConvertible<std::string>::fromData(*nameBytes);
    if (!name)
        return std::nullopt;
    item.name = std::move(*name);
    if (!isAcceptableName(item.name))
        return std::nullopt;
    const auto version = take(1);
    if (!version) {
        item.version = 0;
        item.size = -1;
        return item;
    }
    item.version = (*version)[0];
    const auto size = take(8);
    // One to seven leftover bytes count as no size, while the version already read is kept.
    item.size = size ? *detail::fromLittleEndianBytes<std::int64_t>(*size) : -1;
    return item;
}

} // namespace tarnivo
