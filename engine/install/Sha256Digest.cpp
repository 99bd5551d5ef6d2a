/*
 * Feeds bytes into an OpenSSL digest context that is set up on construction, and gives the result
 * as hexadecimal text. Pieces count in the order they are added, and FinishHex comes once, after
 * the last.
 */
#include "install/Sha256Digest.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace halvorn {

struct Sha256Digest::Context {
    struct Deleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> Handle{EVP_MD_CTX_new()};
};

Sha256Digest::Sha256Digest() : m_context(std::make_unique<Context>()) {
    // EVP_MD_CTX_new returns null when it fails, so the handle is tested before it is used.
    if (!m_context->Handle || EVP_DigestInit_ex(m_context->Handle.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("Could not start a SHA-256 digest.");
    }
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Add(std::span<const std::byte> bytes) {
    if (EVP_DigestUpdate(m_context->Handle.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("Could not compute a SHA-256 digest.");
    }
}

std::string Sha256Digest::FinishHex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->Handle.get(), digest.data(), &length) != 1) {
        throw std::runtime_error("Could not compute a SHA-256 digest.");
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The leading zero keeps two digits for each byte: 10 becomes "0a", and 32 bytes give 64
        // digits.
        fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
    }
    return hex;
}

} // namespace halvorn
