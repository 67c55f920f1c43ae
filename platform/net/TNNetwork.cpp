/*
 * Supplies the pre-shared key and builds TLS contexts that authenticate with it. transportTLS()
 * attaches the key and identity to the context, and during a handshake OpenSSL calls serverPSK()
 * or clientPSK(), which find them again through the connection's context. The attached data has to
 * outlive the handshakes that use it.
 */
#include "platform/net/TNNetwork.h"

#include <boost/asio/ssl/context.hpp>
#include <openssl/ssl.h>

#include <cstring>

#ifndef TARNIVO_PEER_TRANSPORT_KEY
#error "TARNIVO_PEER_TRANSPORT_KEY (64 hexadecimal digits) comes from the build"
#endif

namespace tarnivo::TNNetwork {

namespace {

std::string builtInKey()
{
    std::string_view hex = TARNIVO_PEER_TRANSPORT_KEY;
    static_assert(sizeof(TARNIVO_PEER_TRANSPORT_KEY) == 2 * transportKeySize + 1);
    // Two digits make one byte: "3f" gives 3 << 4 | 15, or 63. Setting bit 0x20 folds upper-case
    // letters to lower case, so "3F" gives the same.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string key;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        key += char(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    return key;
}

// The key and identity a TLS context answers with; owned by the context's holder.
struct PSK {
    std::string key;
    std::string identity;
};

int pskIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

const PSK* pskOf(SSL* ssl)
{
    return static_cast<const PSK*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pskIndex()));
}

unsigned copyKey(const PSK& psk, unsigned char* out, unsigned max)
{
    // A key cut short would not match the peer's, so too small a buffer gives 0, which means no
    // key.
    if (psk.key.size() > max)
        return 0;
    std::memcpy(out, psk.key.data(), psk.key.size());
    return unsigned(psk.key.size());
}

unsigned serverPSK(SSL* ssl, const char* identity, unsigned char* out, unsigned max)
{
    const PSK* psk = pskOf(ssl);
    if (!psk || !identity || psk->identity != identity)
        return 0; // an unknown identity fails the handshake
    return copyKey(*psk, out, max);
}

unsigned clientPSK(SSL* ssl, const char*, char* identity, unsigned maxIdentity, unsigned char* out,
                   unsigned max)
{
    const PSK* psk = pskOf(ssl);
    // The identity goes out with its closing null, so "tarnivo" needs 8 bytes.
    if (!psk || psk->identity.size() + 1 > maxIdentity)
        return 0;
    std::memcpy(identity, psk->identity.c_str(), psk->identity.size() + 1);
    return copyKey(*psk, out, max);
}

} // namespace

std::string transportKey(const DefaultsStore& defaults)
{
    // A stored value of another length is passed over, so the result has 32 bytes either way.
    if (auto stored = defaults.data(transportKeyDefaultsKey); stored && stored->size() == transportKeySize)
        return std::string(stored->begin(), stored->end());
    return builtInKey();
}

std::shared_ptr<boost::asio::ssl::context> transportTLS(const Parameters& parameters, bool server)
{
    namespace ssl = boost::asio::ssl;
    // The context keeps its key: both live in one allocation, released together.
    struct Holder {
        ssl::context context{ssl::context::tls};
        PSK psk;
    };
    auto holder = std::make_shared<Holder>();
    holder->psk = {parameters.key, parameters.identity};
    SSL_CTX* ctx = holder->context.native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, "PSK-AES128-GCM-SHA256");
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_ex_data(ctx, pskIndex(), &holder->psk);
    if (server)
        SSL_CTX_set_psk_server_callback(ctx, serverPSK);
    else
        SSL_CTX_set_psk_client_callback(ctx, clientPSK);
    // Points at the context but owns the whole Holder. An SSL object holds a reference to its
    // SSL_CTX, not to the Holder, so its user must keep this pointer as well.
    return std::shared_ptr<ssl::context>(holder, &holder->context);
}

} // namespace tarnivo::TNNetwork
