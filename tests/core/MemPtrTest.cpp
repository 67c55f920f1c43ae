#include "core/MemPtr.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace tarnivo {

TEST(MemPtr, PacksThenParsesABuffer)
{
    MemPtr start = MemPtr::calloc(16);
    MemPtr cursor = start;
    for (std::uint32_t v : {7u, 8u, 9u}) {
        *cursor.pointerTo<std::uint32_t>() = v;
        cursor = cursor.advance();
    }
    EXPECT_EQ(cursor.bytesWrittenSinceInitialInit(), 12);
    EXPECT_EQ(cursor.remaining(), 4u);

    MemPtr reader(static_cast<const void*>(start.asUnsafeMutableRawPointer()), 16);
    EXPECT_EQ(reader.valueAs<std::uint32_t>(), 7u);
    reader = reader.advance();
    reader = reader.advance(); // nothing read since: stays put
    EXPECT_EQ(reader.valueAs<std::uint32_t>(), 8u);
    reader = reader.advance().advanceBySizeOfType<std::uint32_t>();
    EXPECT_EQ(reader.valueAs<std::uint32_t>(), 0u); // the zero-filled tail
    EXPECT_EQ(reader.bytesWrittenSinceInitialInit(), 0);
    MemPtr::free(start.asUnsafeMutableRawPointer());
}

TEST(MemPtr, EveryAccessIsCheckedAgainstTheEnd)
{
    std::array<std::uint8_t, 6> bytes{1, 2, 3, 4, 5, 6};
    MemPtr cursor(bytes.data(), bytes.size());
    EXPECT_THROW(cursor.valueAs<std::uint64_t>(), MemPtrBoundsError);
    EXPECT_THROW(cursor.advance(7), MemPtrBoundsError);
    MemPtr atEnd = cursor.advance(6); // the end itself is a valid position
    EXPECT_EQ(atEnd.remaining(), 0u);
    EXPECT_THROW(atEnd.valueAs<std::uint8_t>(), MemPtrBoundsError);
    EXPECT_THROW(cursor.advance(4).pointerTo<std::uint32_t>(), MemPtrBoundsError);
    EXPECT_EQ(cursor.advance(4).valueAs<std::uint16_t>(), 5u | (6u << 8));

    const MemPtr readOnly(static_cast<const void*>(bytes.data()), bytes.size());
    MemPtr copy = readOnly;
    EXPECT_THROW(copy.pointerTo<std::uint8_t>(), MemPtrBoundsError);
    EXPECT_EQ(copy.bytesWrittenSinceInitialInit(), 0);
}

TEST(MemPtr, CountTravelsWithTheChain)
{
    alignas(8) std::array<std::uint8_t, 32> bytes{};
    MemPtr cursor(bytes.data(), bytes.size(), 100);
    cursor.pointerTo<std::uint64_t>();
    MemPtr next = cursor.advance();
    EXPECT_EQ(next.bytesWrittenSinceInitialInit(), 108);
    EXPECT_EQ(static_cast<std::uint8_t*>(next.asUnsafeMutableRawPointer()), bytes.data() + 8);
    EXPECT_THROW(next.advance(1).pointerTo<std::uint32_t>(), MemPtrBoundsError); // misaligned
}

} // namespace tarnivo
