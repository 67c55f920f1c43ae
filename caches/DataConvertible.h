#pragma once

#include "core/StringUtils.h"

#include <bit>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tarnivo {

// Bytes of one key or value of a legacy cache file.
using LMDBData = std::vector<std::uint8_t>;

// Seconds between 1970-01-01 and 2001-01-01, the reference date of cache files.
inline constexpr double referenceDateOffset = 978307200.0;

// The byte encoding of every key and value stored through the LMDB layer. These encodings are a
// file format: integers and floating-point numbers little-endian at their exact width, texts as
// plain UTF-8, booleans as one byte. fromData gives nothing for bytes that are not an encoding of T.
template <typename T> struct DataConvertible;

template <> struct DataConvertible<LMDBData> {
    static LMDBData asData(const LMDBData& v) { return v; }
    static std::optional<LMDBData> fromData(std::span<const std::uint8_t> d)
    {
        return LMDBData(d.begin(), d.end());
    }
};

template <> struct DataConvertible<std::string> {
    static LMDBData asData(const std::string& v) { return LMDBData(v.begin(), v.end()); }
    static std::optional<std::string> fromData(std::span<const std::uint8_t> d)
    {
        return utf8Data(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    }
};

template <> struct DataConvertible<bool> {
    static LMDBData asData(bool v) { return {static_cast<std::uint8_t>(v ? 1 : 0)}; }
    static std::optional<bool> fromData(std::span<const std::uint8_t> d)
    {
        if (d.size() != 1)
            return std::nullopt;
        return d[0] != 0;
    }
};

namespace detail {
// The unsigned integer type of T's size, for moving T's bits.
template <typename T>
using SameSizeUnsigned =
    std::conditional_t<sizeof(T) == 1, std::uint8_t,
                       std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                          std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <typename T> LMDBData littleEndianBytes(T v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    using U = SameSizeUnsigned<T>;
    static_assert(sizeof(U) == sizeof(T));
    const U bits = std::bit_cast<U>(v);
    LMDBData out(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(bits) >> (8 * i));
    return out;
}

template <typename T> std::optional<T> fromLittleEndianBytes(std::span<const std::uint8_t> d)
{
    if (d.size() != sizeof(T))
        return std::nullopt;
    using U = SameSizeUnsigned<T>;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::uint64_t>(d[i]) << (8 * i);
    return std::bit_cast<T>(static_cast<U>(bits));
}
} // namespace detail

template <typename T>
requires((std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>) struct DataConvertible<T> {
    static LMDBData asData(T v) { return detail::littleEndianBytes(v); }
    static std::optional<T> fromData(std::span<const std::uint8_t> d)
    {
        return detail::fromLittleEndianBytes<T>(d);
    }
};

// A point in time: the Double encoding of its seconds since 2001-01-01 00:00:00 UTC.
template <> struct DataConvertible<std::chrono::system_clock::time_point> {
    using TimePoint = std::chrono::system_clock::time_point;
    static LMDBData asData(TimePoint v)
    {
        const double seconds =
            std::chrono::duration<double>(v.time_since_epoch()).count() - referenceDateOffset;
        return detail::littleEndianBytes(seconds);
    }
    static std::optional<TimePoint> fromData(std::span<const std::uint8_t> d)
    {
        const std::optional<double> seconds = detail::fromLittleEndianBytes<double>(d);
        if (!seconds)
            return std::nullopt;
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::duration<double>(*seconds + referenceDateOffset)));
    }
};

template <typename T> LMDBData asData(const T& v)
{
    return DataConvertible<T>::asData(v);
}

} // namespace tarnivo
