#include "platform/crypto/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarnivo::Digest {

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const EVP_MD* method(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::md5:
        return EVP_md5();
    case Algorithm::sha1:
        return EVP_sha1();
    case Algorithm::sha256:
        return EVP_sha256();
    }
    return nullptr;
}

} // namespace

struct Digests::Contexts {
    std::vector<Context> all;
};

Digests::Digests(const std::vector<Algorithm>& algorithms) : contexts(std::make_unique<Contexts>())
{
    for (Algorithm algorithm : algorithms) {
        Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        if (!context || EVP_DigestInit_ex(context.get(), method(algorithm), nullptr) != 1)
            throw std::runtime_error("a digest is not available");
        contexts->all.push_back(std::move(context));
    }
}

Digests::~Digests() = default;
Digests::Digests(Digests&&) noexcept = default;
Digests& Digests::operator=(Digests&&) noexcept = default;

void Digests::update(std::string_view bytes)
{
    for (const auto& context : contexts->all)
        if (EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("a digest failed");
}

std::vector<std::string> Digests::hex()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> texts;
    for (const auto& context : contexts->all) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
            throw std::runtime_error("a digest failed");
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 0xf];
        }
        texts.push_back(std::move(text));
    }
    contexts->all.clear();
    return texts;
}

std::string md5Hex(std::string_view bytes)
{
    Digests digests({Algorithm::md5});
    digests.update(bytes);
    return digests.hex().front();
}

} // namespace tarnivo::Digest
