#include "core/Uuid.h"

#include <gtest/gtest.h>

namespace tarnivo {

TEST(Uuid, TextRoundTripsInEitherCase)
{
    const auto u = Uuid::random();
    EXPECT_EQ(Uuid::fromString(u.toString()), u);
    std::string upper = u.toString();
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(u.toUpperString(), upper);
    EXPECT_EQ(Uuid::fromString(upper), u);
}

TEST(Uuid, RejectsEveryOtherText)
{
    for (const char* text : {"", "not a uuid", "0123456789abcdef0123456789abcdef0123",
                             "01234567-89ab-cdef-0123-456789abcde", "01234567-89ab-cdef-0123-456789abcdefa",
                             "01234567+89ab-cdef-0123-456789abcdef", "0123456g-89ab-cdef-0123-456789abcdef"})
        EXPECT_FALSE(Uuid::fromString(text)) << text;
}

} // namespace tarnivo
