#include "core/Uuid.h"

#include "core/StringUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>
#include <system_error>

namespace tarnivo {

namespace {

// Bumped in every forked child, so that no thread there goes on with bytes its parent drew too.
std::atomic<unsigned> forkGeneration{0};

// Kernel random bytes drawn a block at a time per thread: one call for 64 identifiers (every search
// result has one), none of them ever handed out twice, in the parent or in a forked child.
class RandomBytes {
  public:
    void take(std::uint8_t* into, std::size_t count)
    {
        static const bool forkHandled = [] {
            return ::pthread_atfork(nullptr, nullptr, [] { ++forkGeneration; }) == 0;
        }();
        if (!forkHandled || generation != forkGeneration.load(std::memory_order_relaxed)) {
            generation = forkGeneration.load(std::memory_order_relaxed);
            used = block.size();
        }
        while (count > 0) {
            if (used == block.size()) {
                fill(block.data(), block.size());
                used = 0;
            }
            const std::size_t n = std::min(count, block.size() - used);
            std::memcpy(into, block.data() + used, n);
            used += n;
            into += n;
            count -= n;
        }
    }

  private:
    static void fill(std::uint8_t* into, std::size_t count)
    {
        std::size_t filled = 0;
        while (filled < count) {
            const ssize_t n = ::getrandom(into + filled, count - filled, 0);
            if (n > 0)
                filled += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR)
                throw std::system_error(errno, std::generic_category(), "getrandom");
        }
    }

    std::array<std::uint8_t, 1024> block{};
    std::size_t used = block.size();
    unsigned generation = 0;
};

} // namespace

Uuid Uuid::random()
{
    thread_local RandomBytes bytes;
    Uuid u;
    bytes.take(u.bytes_.data(), u.bytes_.size());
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
