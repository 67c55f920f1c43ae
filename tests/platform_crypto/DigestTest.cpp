#include "platform/crypto/Digest.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(Digest, Md5OfKnownTexts)
{
    // RFC 1321's test suite, and the key of a file URI as the thumbnail cache names it.
    EXPECT_EQ(Digest::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Digest::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest::md5Hex("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697");
}

} // namespace
} // namespace tarnivo
