#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace tarnivo {

// Raised when a MemPtr read, claim or advance would leave its buffer, or a write is asked of a
// read-only cursor.
class MemPtrBoundsError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// A cursor over a raw byte buffer that reads typed values, claims space for writing and counts the
// bytes claimed. A plain value: copying it copies the cursor, never the buffer. It does not own the
// buffer, but it knows the buffer's end and checks every read, claim and advance against it.
class MemPtr {
  public:
    MemPtr(void* address, std::size_t size, std::int64_t countOfBytesWritten = 0)
        : address(static_cast<std::byte*>(address)), end(this->address + size), writable(true),
          countOfBytesWritten(countOfBytesWritten)
    {
    }
    MemPtr(const void* address, std::size_t size, std::int64_t countOfBytesWritten = 0)
        : address(static_cast<std::byte*>(const_cast<void*>(address))), end(this->address + size),
          writable(false), countOfBytesWritten(countOfBytesWritten)
    {
    }

    // A new zero-filled buffer of `size` bytes and a cursor at its start (std::bad_alloc when out
    // of memory). Release it with free(cursor.asUnsafeMutableRawPointer()) of that first cursor.
    static MemPtr calloc(std::size_t size);
    // A new uninitialised buffer, or null.
    static void* alloc(std::size_t size);
    static void free(void* address);

    // Copies a T from the position; remembers its size for advance().
    template <typename T> T valueAs()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        require(sizeof(T));
        T value;
        std::memcpy(&value, address, sizeof(T));
        sizeOfLastValueAsType = sizeof(T);
        return value;
    }

    // Claims sizeof(T) bytes at the position for writing: counts them and remembers their size.
    // The position must be aligned for T.
    template <typename T> T* pointerTo()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!writable)
            throw MemPtrBoundsError("MemPtr: write through a read-only cursor");
        require(sizeof(T));
        if (reinterpret_cast<std::uintptr_t>(address) % alignof(T) != 0)
            throw MemPtrBoundsError("MemPtr: misaligned claim");
        sizeOfLastValueAsType = sizeof(T);
        countOfBytesWritten += static_cast<std::int64_t>(sizeof(T));
        return reinterpret_cast<T*>(address);
    }

    // A cursor past the value last read or claimed (or here, when there was none); its remembered
    // size is 0 and the count travels with it.
    MemPtr advance() const { return advance(static_cast<std::size_t>(sizeOfLastValueAsType)); }
    MemPtr advance(std::size_t by) const
    {
        if (by > remaining())
            throw MemPtrBoundsError("MemPtr: advance past the end of the buffer");
        MemPtr next(*this);
        next.address += by;
        next.sizeOfLastValueAsType = 0;
        return next;
    }
    template <typename T> MemPtr advanceBySizeOfType() const { return advance(sizeof(T)); }

    void* asUnsafeMutableRawPointer() const { return address; }
    std::int64_t bytesWrittenSinceInitialInit() const { return countOfBytesWritten; }
    std::size_t remaining() const { return static_cast<std::size_t>(end - address); }

  private:
    void require(std::size_t size) const
    {
        if (size > remaining())
            throw MemPtrBoundsError("MemPtr: access past the end of the buffer");
    }

    std::byte* address;
    std::byte* end;
    bool writable;
    std::int64_t sizeOfLastValueAsType = 0;
    std::int64_t countOfBytesWritten;
};

} // namespace tarnivo
