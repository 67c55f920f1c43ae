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

TEST(Digest, SeveralDigestsOfOneStreamFedInPieces)
{
    using Digest::Algorithm;
    const struct {
        std::vector<std::string> pieces;
        std::vector<std::string> hex; // MD5, SHA-1, SHA-256
    } cases[] = {
        {{}, {"d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
        {{"a", "", "bc"}, {"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
                           "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}},
    };
    for (const auto& c : cases) {
        Digest::Digests digests({Algorithm::md5, Algorithm::sha1, Algorithm::sha256});
        for (const auto& piece : c.pieces)
            digests.update(piece);
        EXPECT_EQ(digests.hex(), c.hex);
    }
}

} // namespace
} // namespace tarnivo
