/*
 * Seals a token into one Base64 text with OpenSSL's AES-256-GCM and opens it again. Protect fills
 * a single buffer in the order version, nonce, ciphertext, tag and encodes it; Unprotect decodes,
 * checks size and version, then runs the matching cipher steps. Both sides share the constants
 * below, and nothing is kept between calls. Failing to seal throws, while a text that does not
 * open gives an empty optional.
 */
#include "sync/TokenProtector.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace halvorn::app {

namespace {

constexpr unsigned char Version = 0x01;
constexpr std::size_t NonceBytes = 12;
constexpr std::size_t TagBytes = 16;
// Fed to the cipher on both sides but not stored in the text. Changing one character makes the tag
// check fail for every token sealed before.
constexpr std::string_view AdditionalData = "halvorn sync-token v1";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The unique_ptr frees the context on every way out, throws included. Unprotect comes through here
// too, so a failed allocation throws there instead of giving none.
CipherContext NewContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw std::runtime_error("The sign-in could not be sealed: no cipher context");
    }
    return context;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::string TokenProtector::EncodeBase64(std::string_view bytes) {
    // Four characters for every three bytes begun: 29 bytes give 4 * (31 / 3) = 40.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), Bytes(bytes),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> TokenProtector::DecodeBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes(3 * (text.size() / 4), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), Bytes(text),
                                       static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    // Only the last two characters can be padding. "QQ==" decodes to length 3 with padding 2,
    // which leaves 1 byte.
    for (auto at = text.rbegin(); at != text.rend() && *at == '=' && padding < 2; ++at) {
        ++padding;
    }
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

TokenProtector::Key TokenProtector::NewKey() {
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("The sign-in key could not be made: the system's random source failed");
    }
    return key;
}

std::string TokenProtector::Protect(std::string_view token, const Key& key) {
    // GCM ciphertext is as long as its plaintext, so the size is known beforehand: a 40-byte token
    // takes 1 + 12 + 40 + 16 = 69 bytes, or 92 characters.
    std::string sealed(1 + NonceBytes + token.size() + TagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = Version;
    unsigned char* nonce = out + 1;
    // GCM needs a fresh nonce for each message under one key, so the same token seals to a
    // different text each time.
    if (RAND_bytes(nonce, static_cast<int>(NonceBytes)) != 1) {
        throw std::runtime_error("The sign-in could not be sealed: the system's random source failed");
    }
    const CipherContext context = NewContext();
    int length = 0;
    unsigned char* cipherText = nonce + NonceBytes;
    // The order matters: nonce length before nonce, additional data (null output) before the
    // token, and the tag only after the final step.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(AdditionalData),
                          static_cast<int>(AdditionalData.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(token), static_cast<int>(token.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                            cipherText + token.size()) != 1) {
        throw std::runtime_error("The sign-in could not be sealed: the cipher failed");
    }
    return EncodeBase64(sealed);
}

std::optional<std::string> TokenProtector::Unprotect(std::string_view text, const Key& key) {
    const auto sealed = DecodeBase64(text);
    // At least 29 bytes, or the subtraction for cipherBytes would wrap around.
    if (!sealed || sealed->size() < 1 + NonceBytes + TagBytes ||
        static_cast<unsigned char>(sealed->front()) != Version) {
        return std::nullopt;
    }
    const auto* in = Bytes(*sealed);
    const unsigned char* nonce = in + 1;
    const unsigned char* cipherText = nonce + NonceBytes;
    const std::size_t cipherBytes = sealed->size() - 1 - NonceBytes - TagBytes;
    // Copied because the control call takes a non-const pointer.
    std::vector<unsigned char> tag(cipherText + cipherBytes, cipherText + cipherBytes + TagBytes);
    std::string token(cipherBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(token.data());
    const CipherContext context = NewContext();
    int length = 0;
    // The tag must be set before the final step, which compares it. Until that succeeds the bytes
    // in token are unverified, so they are not returned.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(AdditionalData),
                          static_cast<int>(AdditionalData.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &length, cipherText, static_cast<int>(cipherBytes)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1) {
        return std::nullopt;
    }
    return token;
}

} // namespace halvorn::app
