#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnivo {

// Raised when predicate text cannot be parsed.
class MetadataPredicateError : public std::runtime_error {
  public:
    enum class Code {
        emptyText,
        unexpectedCharacter,
        unexpectedToken,
        unexpectedEnd,
        unterminatedString,
        invalidEscape,
        invalidNumber,
        invalidOptions,
        tooDeeplyNested,
    };

    MetadataPredicateError(Code code, std::size_t offset, const std::string& message)
        : std::runtime_error(message + " at offset " + std::to_string(offset)), code_(code), offset_(offset)
    {
    }

    Code code() const { return code_; }
    // Byte offset into the predicate text where the problem was found.
    std::size_t offset() const { return offset_; }

  private:
    Code code_;
    std::size_t offset_;
};

} // namespace tarnivo
