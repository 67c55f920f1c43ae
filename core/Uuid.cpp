#include "core/Uuid.h"

#include "core/StringUtils.h"

#include <cerrno>
#include <system_error>
#include <sys/random.h>

namespace tarnivo {

Uuid Uuid::random()
{
    // Straight from the kernel for each identifier: no generator state in the process, so a forked child
    // never draws its parent's identifiers.
    Uuid u;
    std::size_t filled = 0;
    while (filled < u.bytes_.size()) {
        const ssize_t n = ::getrandom(u.bytes_.data() + filled, u.bytes_.size() - filled, 0);
        if (n > 0)
            filled += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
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
