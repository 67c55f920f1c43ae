#pragma once

#include <cstdint>

namespace tarnivo {

// Where a call was made, taken at the call site when used as a default argument. Stands in for
// SourceLocation, which clang 14 cannot provide over libstdc++ 12.
class SourceLocation {
  public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        SourceLocation location;
        location.file_ = file;
        location.function_ = function;
        location.line_ = line;
        return location;
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

  private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
};

} // namespace tarnivo
