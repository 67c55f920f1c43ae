/*
 * Compares digests with known values and with each other, over the ways to get one: a single call
 * for MD5, a general call that takes the algorithm and the text form, and an object that is fed
 * pieces and gives several digests of the same stream. The known values fix each algorithm's
 * result, and the comparisons show that cutting the input into pieces changes nothing. The tests
 * share no state.
 */
#include "platform/crypto/Digest.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(Digest, Md5OfKnownTexts)
{
    // RFC 1321's test suite, and the key of a file URI as the thumbnail cache names it.
    EXPECT_EQ(Digest::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Digest::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The whole URI is digested, with its scheme, not the bare path.
    EXPECT_EQ(Digest::md5Hex("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697");
}

TEST(Digest, SeveralDigestsOfOneStreamFedInPieces)
{
    using Digest::Algorithm;
    // The hex texts stand in the order in which the algorithms are given to the constructor. No
    // piece at all gives the digest of empty input, and the empty piece between "a" and "bc" must
    // leave that of "abc" unchanged.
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

TEST(Digest, LargePiecesDigestedTogetherGiveWhatEachGivesAlone)
{
    using Digest::Algorithm;
    std::string piece(1 << 20, '\0');
    // The values run 0, 131, 11 and so on, and repeat after 251 bytes. As 251 is prime,
    // neighbouring blocks of 64 or 128 bytes differ, so a block skipped or taken twice would show.
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>(i * 131 % 251);
    const std::vector<Algorithm> all{Algorithm::md4,    Algorithm::md5,    Algorithm::sha1,  Algorithm::sha224,
                                     Algorithm::sha256, Algorithm::sha384, Algorithm::sha512};
    Digest::Digests together(all);
    together.update(piece);
    // The first piece is a whole number of blocks; these four bytes leave an unfinished one at the
    // end.
    together.update("tail");
    const auto texts = together.hex();
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(texts[i], Digest::hashed(piece + "tail", all[i], Digest::Output::hex)) << i;
}

TEST(Digest, EveryAlgorithmInBothTextForms)
{
    using Digest::Algorithm;
    using Digest::Output;
    // The standard test vectors of "abc".
    const struct {
        Algorithm algorithm;
        // In bytes. Each takes two hex digits, so MD5's 16 bytes make a text of 32 characters.
        int length;
        std::string abc;
    } cases[] = {
        {Algorithm::md4, 16, "a448017aaf21d8525fc10ae87aa6729d"},
        {Algorithm::md5, 16, "900150983cd24fb0d6963f7d28e17f72"},
        {Algorithm::sha1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Algorithm::sha224, 28, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {Algorithm::sha256, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Algorithm::sha384, 48,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {Algorithm::sha512, 64,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest::length(c.algorithm), c.length);
        EXPECT_EQ(Digest::hashed("abc", c.algorithm, Output::hex), c.abc);
        EXPECT_EQ(Digest::hashed("abc", c.algorithm, Output::hex).size(), std::size_t(2 * c.length));
    }
    EXPECT_EQ(Digest::hashed("", Algorithm::md4, Output::hex), "31d6cfe0d16ae931b73c59d7e0c089c0");
    // The same 16 bytes that read d41d8c... in hex: d4 1d 8c becomes "1B2M". One byte is left over
    // after five groups of three, hence the "==".
    EXPECT_EQ(Digest::hashed("", Algorithm::md5, Output::base64), "1B2M2Y8AsgTpgAmY7PhCfg==");

    // Text is digested as its UTF-8 bytes; bytes that are no UTF-8 give no digest.
    EXPECT_EQ(Digest::hashedText("\u00e9t\u00e9", Algorithm::md5, Output::hex),
              Digest::hashed("\xc3\xa9t\xc3\xa9", Algorithm::md5, Output::hex));
    // The bytes ff and fe occur nowhere in valid UTF-8.
    EXPECT_FALSE(Digest::hashedText("\xff\xfe", Algorithm::md5, Output::hex));
}

} // namespace
} // namespace tarnivo
