/*
 * Packs lists of 32-bit numbers into bytes and back. A lone number below 65536 is stored bare in
 * one or two bytes; other lists become runs of a marker, a count and big-endian values of equal
 * width. The delta functions store the gaps between increasing ids, which need fewer bytes than
 * the ids when they lie close together.
 */
#include "caches/PackedNumberList.h"

#include <cstddef>

namespace tarnivo {

namespace {

// The marker's value is also the byte width of the run, which size and unpackStored rely on.
enum class Markers : std::uint8_t { oneByte = 1, twoBytes = 2, threeBytes = 3, fourBytes = 4 };

std::size_t size(Markers marker)
{
    return static_cast<std::size_t>(marker);
}

void addMarker(Markers marker, std::vector<std::uint8_t>& data)
{
    data.push_back(static_cast<std::uint8_t>(marker));
}

Markers markerFor(std::uint32_t v)
{
    if (v < 256)
        return Markers::oneByte;
    if (v < 65536)
        return Markers::twoBytes;
    if (v < 16777216)
        return Markers::threeBytes;
    return Markers::fourBytes;
}

std::uint64_t maxValue(Markers marker)
{
    switch (marker) {
    case Markers::oneByte:
        return 255;
    case Markers::twoBytes:
        return 65535;
    case Markers::threeBytes:
        return 16777215;
    case Markers::fourBytes:
        break;
    }
    // Four bytes hold every 32-bit value, so the limit never ends such a run.
    return UINT64_MAX;
}

} // namespace

std::vector<std::uint8_t> storePacked(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint8_t> out;
    if (values.empty())
        return out;
    if (values.size() == 1 && values[0] < 256) {
        out.push_back(static_cast<std::uint8_t>(values[0]));
        return out;
    }
    // 300 is stored as 1, 44. The length alone tells the reader that the form is bare, because a
    // run takes at least three bytes.
    if (values.size() == 1 && values[0] < 65536) {
        out.push_back(static_cast<std::uint8_t>(values[0] / 256));
        out.push_back(static_cast<std::uint8_t>(values[0] % 256));
        return out;
    }
    std::size_t i = 0;
    while (i < values.size()) {
        const Markers marker = markerFor(values[i]);
        const std::uint64_t limit = maxValue(marker);
        std::size_t end = i;
        // The first value sets the width; smaller ones join the run, a wider one ends it, and the
        // count must fit one byte. {5, 300, 7} becomes 1 1 5, then 2 2 1 44 0 7.
        while (end < values.size() && values[end] <= limit && end - i < 255)
            ++end;
        addMarker(marker, out);
        out.push_back(static_cast<std::uint8_t>(end - i));
        const std::size_t width = size(marker);
        for (std::size_t k = i; k < end; ++k)
            for (std::size_t b = width; b-- > 0;)
                out.push_back(static_cast<std::uint8_t>(values[k] >> (8 * b)));
        i = end;
    }
    return out;
}

std::vector<std::uint32_t> unpackStored(std::span<const std::uint8_t> data)
{
    std::vector<std::uint32_t> out;
    if (data.empty())
        return out;
    if (data.size() == 1)
        return {data[0]};
    if (data.size() == 2)
        return {static_cast<std::uint32_t>(data[0]) * 256 + data[1]};
    std::size_t offset = 0;
    while (offset < data.size()) {
        const std::uint8_t width = data[offset];
        // The header must be whole before the count is read. A bad width or a run past the end
        // drops the numbers already read too, so an empty result stands for malformed as well as
        // empty input.
        if (width == 0 || width > 4 || offset + 2 > data.size())
            return {};
        const std::size_t count = data[offset + 1];
        const std::size_t end = offset + 2 + count * width;
        if (end > data.size())
            return {};
        for (std::size_t k = 0; k < count; ++k) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < width; ++b)
                v = (v << 8) | data[offset + 2 + k * width + b];
            out.push_back(v);
        }
        offset = end;
    }
    return out;
}

// Keeps the first value so that the sums can be restored: {10, 12, 20} gives {10, 2, 8}, and
// inverseDifferential turns that back.
std::vector<std::int64_t> differential(const std::vector<std::int64_t>& values)
{
    if (values.size() < 2)
        return values;
    std::vector<std::int64_t> out;
    out.reserve(values.size());
    out.push_back(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i)
        out.push_back(values[i] - values[i - 1]);
    return out;
}

std::vector<std::int64_t> inverseDifferential(const std::vector<std::int64_t>& values)
{
    if (values.size() < 2)
        return values;
    std::vector<std::int64_t> out;
    out.reserve(values.size());
    std::int64_t sum = 0;
    for (std::int64_t v : values) {
        sum += v;
        out.push_back(sum);
    }
    return out;
}

std::vector<std::uint8_t> storePackedDeltas(const std::vector<std::uint32_t>& ids)
{
    // Widened to signed 64 bits so that the subtraction itself cannot wrap.
    const std::vector<std::int64_t> wide(ids.begin(), ids.end());
    std::vector<std::uint32_t> deltas;
    deltas.reserve(ids.size());
    // Callers keep the ids increasing, so every delta fits 32 bits.
    for (std::int64_t d : differential(wide))
        deltas.push_back(static_cast<std::uint32_t>(d));
    return storePacked(deltas);
}

std::vector<std::uint32_t> unpackStoredDeltas(std::span<const std::uint8_t> data)
{
    const std::vector<std::uint32_t> packed = unpackStored(data);
    const std::vector<std::int64_t> wide(packed.begin(), packed.end());
    std::vector<std::uint32_t> ids;
    ids.reserve(packed.size());
    for (std::int64_t v : inverseDifferential(wide)) {
        // Sums can outgrow an id when the bytes are not a valid delta list: 4294967295 followed by
        // 1 reaches 4294967296, and the whole list is dropped.
        if (v < 0 || v > UINT32_MAX)
            return {};
        ids.push_back(static_cast<std::uint32_t>(v));
    }
    return ids;
}

} // namespace tarnivo
