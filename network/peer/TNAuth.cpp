/*
 * Makes the random values used for pairing and checks a client's proof that it holds the token.
 * All randomness comes from OpenSSL's RAND_bytes, and its failure is passed on as an empty
 * optional, so callers must test for it before using a value.
 */
#include "network/peer/TNAuth.h"

#include "core/Base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>

namespace tarnivo::TNAuth {

namespace {

std::optional<std::string> randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        return std::nullopt;
    return bytes;
}

// The result is the raw 32-byte code, not hex or Base64 text. No separator stands between nonce
// and UUID, so the other end must join them in the same order.
std::string proof(std::string_view token, std::string_view nonce, std::string_view clientUUID)
{
    std::string message;
    message.reserve(nonce.size() + clientUUID.size());
    message.append(nonce).append(clientUUID);
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), token.data(), int(token.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), code, &length);
    return std::string(reinterpret_cast<const char*>(code), length);
}

} // namespace

std::optional<std::string> generateToken()
{
    auto bytes = randomBytes(32);
    if (!bytes)
        return std::nullopt;
    return base64Encode(*bytes);
}

std::optional<std::string> generateNonce()
{
    return randomBytes(16);
}

std::optional<int> uniform(int low, int high)
{
    // Both ends are included, hence the + 1: 0 to 9 has a span of 10.
    const std::uint32_t span = std::uint32_t(high - low) + 1;
    // Draws above the last whole multiple of the span are redrawn, so every value is equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    for (;;) {
        std::uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1)
            return std::nullopt;
        // For a span of 10 the limit is 4294967290, so a draw of 4294967293 is thrown away, while
        // 27 gives low + 7.
        if (draw < limit)
            return low + int(draw % span);
    }
}

bool verifyProof(std::string_view token, std::string_view nonce, std::string_view clientUUID,
                 std::string_view sent)
{
    const std::string expected = proof(token, nonce, clientUUID);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers.
    return sent.size() == expected.size() && CRYPTO_memcmp(sent.data(), expected.data(), expected.size()) == 0;
}

} // namespace tarnivo::TNAuth
