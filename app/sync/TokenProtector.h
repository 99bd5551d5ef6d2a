#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// The stored API token sealed with AES-256-GCM: the text kept under "apiTokenProtected" is the standard Base64 of
// the byte 0x01, a 12-byte random nonce, the ciphertext and the 16-byte tag, with "halvorn sync-token v1" as
// additional data. Whoever holds the key reads the token, so the key is kept apart from the file (SyncKeyStore).
class TokenProtector {
public:
    using Key = std::array<unsigned char, 32>;

    // A new key from the system's cryptographic random source. Throws std::runtime_error when the source fails.
    static Key NewKey();

    // Throws std::runtime_error when the system's random source or the cipher fails.
    static std::string Protect(std::string_view token, const Key& key);

    // The token, or none for a text that is not Base64, has another version byte, was sealed with another key or
    // was altered.
    static std::optional<std::string> Unprotect(std::string_view text, const Key& key);

    static std::string EncodeBase64(std::string_view bytes);
    static std::optional<std::string> DecodeBase64(std::string_view text);
};

} // namespace halvorn::app
