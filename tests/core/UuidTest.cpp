/*
 * Checks that identifiers survive the way to text and back, that malformed text is refused, and
 * that a forked process doesn't repeat its parent's identifiers.
 */
#include "core/Uuid.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

// The third text has the right length of 36 but no hyphens; the later ones are one character
// short, one too long, or have one wrong character.
TEST(Uuid, RejectsEveryOtherText)
{
    for (const char* text : {"", "not a uuid", "0123456789abcdef0123456789abcdef0123",
                             "01234567-89ab-cdef-0123-456789abcde", "01234567-89ab-cdef-0123-456789abcdefa",
                             "01234567+89ab-cdef-0123-456789abcdef", "0123456g-89ab-cdef-0123-456789abcdef"})
        EXPECT_FALSE(Uuid::fromString(text)) << text;
}

// A child forked after the parent made identifiers goes on with identifiers of its own.
TEST(Uuid, AForkedChildDrawsItsOwnIdentifiers)
{
    (void)Uuid::random();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto bytes = Uuid::random().bytes();
        ::_exit(::write(pipeEnds[1], bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // Parent and child each draw once after the fork, so generator state copied by the fork would
    // give equal bytes.
    const Uuid parents = Uuid::random();
    std::array<std::uint8_t, 16> childs{};
    const ssize_t got = ::read(pipeEnds[0], childs.data(), childs.size());
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A short read would leave zeros in childs, and the comparison below would pass without
    // proving anything.
    ASSERT_EQ(got, ssize_t(childs.size()));
    EXPECT_NE(parents.bytes(), childs);
}

} // namespace tarnivo
