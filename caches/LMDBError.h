#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tarnivo {

// The one error of the LMDB layer, made from an LMDB or system return code.
class LMDBError : public std::runtime_error {
  public:
    enum class Kind {
        other,
        keyExists,
        notFound,
        pageNotFound,
        corrupted,
        panic,
        versionMismatch,
        invalid,
        mapFull,
        dbsFull,
        readersFull,
        tlsFull,
        txnFull,
        cursorFull,
        pageFull,
        mapResized,
        incompatible,
        badReaderSlot,
        badTransaction,
        badValueSize,
        badDBI,
        problem,
        operationNotPermitted,
        invalidParameter,
        outOfDiskSpace,
        outOfMemory,
        ioError,
        accessViolation,
    };

    explicit LMDBError(std::int32_t returnCode);
    // A failure found by this layer itself (a damaged or busy file), with its own explanation.
    LMDBError(Kind kind, std::int32_t returnCode, const std::string& message);

    Kind kind() const { return kind_; }
    // The LMDB or system return code; the payload of `other`.
    std::int32_t returnCode() const { return returnCode_; }

    static Kind kindFor(std::int32_t returnCode);

  private:
    Kind kind_;
    std::int32_t returnCode_;
};

// Throws the error for a non-zero return code.
void checkLMDB(int returnCode);

// Bit operations for the option sets of the LMDB layer (enums whose values are LMDB flag bits).
template <typename E> struct IsLMDBOptionSet : std::false_type {
};

template <typename E>
requires IsLMDBOptionSet<E>::value constexpr E operator|(E a, E b)
{
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <typename E>
requires IsLMDBOptionSet<E>::value constexpr bool contains(E set, E member)
{
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(set) & static_cast<U>(member)) == static_cast<U>(member);
}

template <typename E>
requires IsLMDBOptionSet<E>::value constexpr unsigned int rawValue(E set)
{
    return static_cast<unsigned int>(static_cast<std::underlying_type_t<E>>(set));
}

} // namespace tarnivo
