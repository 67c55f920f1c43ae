/*
 * Backs MemPtr cursors with buffers from the C heap.
 */
#include "core/MemPtr.h"

#include <cstdlib>
#include <new>

namespace tarnivo {

MemPtr MemPtr::calloc(std::size_t size)
{
    // A zero size still asks for one byte, so null can only mean failure.
    void* buffer = std::calloc(size ? size : 1, 1);
    if (!buffer)
        throw std::bad_alloc();
    return MemPtr(buffer, size);
}

void* MemPtr::alloc(std::size_t size)
{
    return std::malloc(size ? size : 1);
}

void MemPtr::free(void* address)
{
    std::free(address);
}

} // namespace tarnivo
