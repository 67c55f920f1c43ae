#include "core/Uuid.h"

#include "core/StringUtils.h"

#include <mutex>
#include <random>

namespace tarnivo {

Uuid Uuid::random()
{
    // One generator seeded from the system's entropy source; guarded because identifiers are made on any
    // thread.
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    Uuid u;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < u.bytes_.size(); i += 8) {
            const std::uint64_t v = generator();
            for (std::size_t j = 0; j < 8; ++j)
                u.bytes_[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
        }
    }
    u.bytes_[6] = static_cast<std::uint8_t>((u.bytes_[6] & 0x0F) | 0x40);
    u.bytes_[8] = static_cast<std::uint8_t>((u.bytes_[8] & 0x3F) | 0x80);
    return u;
}

std::string Uuid::toString() const
{
    return text("0123456789abcdef");
}

std::string Uuid::toUpperString() const
{
    return text("0123456789ABCDEF");
}

std::string Uuid::text(const char* digits) const
{
    std::string s;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += '-';
        s += digits[bytes_[i] >> 4];
        s += digits[bytes_[i] & 0x0F];
    }
    return s;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid u;
    std::size_t n = 0;
    // Every group has an even length, so a pair of digits never spans a dash.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        u.bytes_[n++] = static_cast<std::uint8_t>(high * 16 + low);
        ++i;
    }
    return u;
}

} // namespace tarnivo
