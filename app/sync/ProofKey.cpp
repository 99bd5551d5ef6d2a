/*
 * Makes the key pair of a sign-in: random bytes become the verifier's text, and the SHA-256 of
 * that text becomes the challenge, both written by the same base64url step.
 */
#include "sync/ProofKey.h"

#include "sync/TokenProtector.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace halvorn::app {

namespace {

constexpr std::size_t VerifierBytes = 32;

// Base64 with the address-safe alphabet and no padding.
std::string Base64Url(std::string_view bytes) {
    std::string text = TokenProtector::EncodeBase64(bytes);
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    // 32 bytes encode to 44 characters with one '=' at the end, so 43 remain.
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    return text;
}

} // namespace

ProofKey ProofKey::New() {
    std::array<unsigned char, VerifierBytes> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("The system's random source failed.");
    }
    std::string verifier = Base64Url(std::string_view(reinterpret_cast<const char*>(random.data()), random.size()));
    // The hash covers the verifier's text, not the raw bytes, and must be taken before the
    // verifier is moved out below.
    std::string challenge = ChallengeOf(verifier);
    return {.Verifier = std::move(verifier), .Challenge = std::move(challenge)};
}

std::string ProofKey::ChallengeOf(std::string_view verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available.");
    }
    // The buffer fits the largest digest; only the first `length` bytes, 32 for SHA-256, belong to
    // this one.
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

} // namespace halvorn::app
