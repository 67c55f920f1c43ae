#include "platform/fs/FSErrors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarnivo {

TEST(FSErrors, ErrorNumbersAreWrittenByName)
{
    const struct {
        int error;
        const char* name;
    } cases[] = {{EACCES, "EACCES"}, {ENOENT, "ENOENT"}, {ENOTDIR, "ENOTDIR"},
                 {EAGAIN, "EAGAIN"}, {ECANCELED, "ECANCELED"}, {ENOTSUP, "EOPNOTSUPP"}};
    for (const auto& c : cases)
        EXPECT_EQ(errnoName(c.error), c.name) << c.error;
    // A number without a name still says which one it was.
    EXPECT_EQ(errnoName(99999), "99999");
}

} // namespace tarnivo
