/*
 * Computes message digests through OpenSSL's EVP interface and writes them as text. A Digests
 * object owns one context per requested algorithm; update feeds the same bytes to each of them,
 * and text finishes them in the order requested and drops them. The one-shot functions run that
 * same sequence for a single algorithm. OpenSSL failures surface as std::runtime_error, whereas
 * text that isn't UTF-8 gives an empty optional.
 */
#include "platform/crypto/Digest.h"

#include "core/OperationQueue.h"
#include "core/StringUtils.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <atomic>
#include <stdexcept>

namespace tarnivo::Digest {

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// MD4 lives in OpenSSL's legacy provider, loaded into a library context of its own so the rest of the
// process keeps the default providers only.
const EVP_MD* md4()
{
    // Runs once, even when threads race to it, and its result is kept for the life of the process.
    // A failed load is kept too: MD4 then stays null and is not tried again.
    static const EVP_MD* method = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context || !OSSL_PROVIDER_load(context, "legacy"))
            return static_cast<EVP_MD*>(nullptr);
        return EVP_MD_fetch(context, "MD4", nullptr);
    }();
    return method;
}

// Null means the algorithm can't be had, as for MD4 without its provider; the Digests constructor
// turns that into an exception.
const EVP_MD* method(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::md4:
        return md4();
    case Algorithm::md5:
        return EVP_md5();
    case Algorithm::sha1:
        return EVP_sha1();
    case Algorithm::sha224:
        return EVP_sha224();
    case Algorithm::sha256:
        return EVP_sha256();
    case Algorithm::sha384:
        return EVP_sha384();
    case Algorithm::sha512:
        return EVP_sha512();
    }
    return nullptr;
}

std::string written(const unsigned char* digest, unsigned int size, Output output)
{
    if (output == Output::base64) {
        // Four characters for each three bytes begun, plus one for the terminating NUL that
        // EVP_EncodeBlock writes. A 16-byte digest takes 4 * 6 + 1 = 25, cut to 24 below.
        std::string text(4 * ((size + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(size));
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0xa5 becomes "a5".
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0xf];
    }
    return text;
}

} // namespace

// Asks nothing of OpenSSL, so MD4 has a length even where it can't be computed. A value outside
// the enumeration gives 0.
int length(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::md4:
    case Algorithm::md5:
        return 16;
    case Algorithm::sha1:
        return 20;
    case Algorithm::sha224:
        return 28;
    case Algorithm::sha256:
        return 32;
    case Algorithm::sha384:
        return 48;
    case Algorithm::sha512:
        return 64;
    }
    return 0;
}

// Defined here so that the header needs no OpenSSL types.
struct Digests::Contexts {
    std::vector<Context> all;
};

Digests::Digests(const std::vector<Algorithm>& algorithms) : contexts(std::make_unique<Contexts>())
{
    for (Algorithm algorithm : algorithms) {
        // The smart pointer owns the context before anything is checked, so a throw frees this one
        // and those already stored.
        Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        const EVP_MD* md = method(algorithm);
        if (!context || !md || EVP_DigestInit_ex(context.get(), md, nullptr) != 1)
            throw std::runtime_error("a digest is not available");
        contexts->all.push_back(std::move(context));
    }
}

// The destructor and moves are defaulted here because destroying the contexts needs their complete
// type. A moved-from object holds none and may only be assigned to or destroyed.
Digests::~Digests() = default;
Digests::Digests(Digests&&) noexcept = default;
Digests& Digests::operator=(Digests&&) noexcept = default;

void Digests::update(std::string_view bytes)
{
    auto& all = contexts->all;
    std::atomic<bool> failed{false};
    // Each index touches just its own context, so different indexes can run at once. A failure
    // sets the shared atomic flag and is thrown after the loop.
    const auto digest = [&](std::size_t, std::size_t i) {
        if (EVP_DigestUpdate(all[i].get(), bytes.data(), bytes.size()) != 1)
            failed = true;
        return true;
    };
    // Large pieces go to each digest at once, so several cost about what the slowest alone does.
    static constexpr std::size_t togetherFrom = 256 * 1024;
    // A single digest, or a piece below 256 KiB, is handled on the calling thread. The helper
    // queue is made at the first large piece and shared by later calls and other Digests objects.
    if (all.size() > 1 && bytes.size() >= togetherFrom) {
        static OperationQueue helpers(6, "Digests");
        forEachIndexTogether(helpers, all.size() - 1, all.size(), digest);
    } else {
        for (std::size_t i = 0; i < all.size(); ++i)
            digest(0, i);
    }
    if (failed)
        throw std::runtime_error("a digest failed");
}

std::vector<std::string> Digests::text(Output output)
{
    std::vector<std::string> texts;
    for (const auto& context : contexts->all) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
            throw std::runtime_error("a digest failed");
        texts.push_back(written(digest, size, output));
    }
    // Finished contexts can't take more bytes, so they are dropped; a second call returns an empty
    // list.
    contexts->all.clear();
    return texts;
}

std::string hashed(std::string_view bytes, Algorithm algorithm, Output output)
{
    // One algorithm gives exactly one text, so front() is valid.
    Digests digests({algorithm});
    digests.update(bytes);
    return digests.text(output).front();
}

std::optional<std::string> hashedText(std::string_view text, Algorithm algorithm, Output output)
{
    if (!utf8Data(text))
        return std::nullopt;
    return hashed(text, algorithm, output);
}

std::string md5Hex(std::string_view bytes)
{
    return hashed(bytes, Algorithm::md5, Output::hex);
}

} // namespace tarnivo::Digest
