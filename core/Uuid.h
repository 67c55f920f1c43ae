#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// A random (version 4) universally unique identifier.
class Uuid {
  public:
    // A new random identifier.
    static Uuid random();

    // The 8-4-4-4-12 hexadecimal form, either case; none for any other text.
    static std::optional<Uuid> fromString(std::string_view text);

    // Lower-case 8-4-4-4-12 hex form.
    std::string toString() const;
    // Upper-case 8-4-4-4-12 hex form (the peer protocol's).
    std::string toUpperString() const;

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

  private:
    std::string text(const char* digits) const;
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace tarnivo

template <> struct std::hash<tarnivo::Uuid> {
    std::size_t operator()(const tarnivo::Uuid& u) const noexcept
    {
        std::size_t h = 0;
        for (auto b : u.bytes())
            h = h * 131 + b;
        return h;
    }
};
