/*
 * Wraps a libcrypto digest context: the constructor allocates and initialises it, update feeds it,
 * and hex finalises it and spells out the bytes. A libcrypto call that reports failure surfaces as
 * an exception.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace kestrova {

namespace {

// libcrypto fails only when it cannot allocate, or when it was built without SHA-256.
[[noreturn]] void failed(const char* what) {
    throw std::runtime_error(std::string("SHA-256: ") + what + " failed");
}

} // namespace

struct Sha256::Context {
    EVP_MD_CTX* digest = nullptr;
    // Also runs when the Sha256 constructor throws, as context_ is already built by then;
    // EVP_MD_CTX_free accepts null.
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->digest = EVP_MD_CTX_new();
    if (!context_->digest)
        throw std::bad_alloc();
    if (EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1)
        failed("EVP_DigestInit_ex");
}

// Defaulted here, where Context is complete, as unique_ptr's deleter needs.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (EVP_DigestUpdate(context_->digest, bytes.data(), bytes.size()) != 1)
        failed("EVP_DigestUpdate");
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest, digest, &length) != 1)
        failed("EVP_DigestFinal_ex");
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa5 gives "a5".
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0f];
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.hex();
}

} // namespace kestrova
