#pragma once

#include <string>
#include <string_view>

namespace halvorn::app {

// The proof that whoever trades a sign-in's one-time token is the program that started that sign-in (a proof key
// for code exchange, method S256): the verifier never leaves the program but in the token exchange; the sign-in
// page's address carries only its challenge. A one-time token another local user obtained with another challenge
// is worth nothing to them here, and this program's verifier is worth nothing without its token.
struct ProofKey {
    std::string Verifier;  // 43 characters of unpadded base64url: 32 bytes from the system's random source
    std::string Challenge; // the unpadded base64url of the verifier's SHA-256

    bool operator==(const ProofKey&) const = default;

    // A fresh key. Throws std::runtime_error when the random source fails.
    static ProofKey New();

    // The challenge of a verifier.
    static std::string ChallengeOf(std::string_view verifier);

    // The name the sign-in page's address gives the method ("code_challenge_method").
    static constexpr std::string_view Method = "S256";
};

} // namespace halvorn::app
