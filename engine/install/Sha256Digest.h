#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace halvorn {

// A SHA-256 digest computed piece by piece (OpenSSL's EVP interface).
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    void Add(std::span<const std::byte> bytes);
    // The digest of everything added, as 64 lower-case hexadecimal digits. Ends the digest.
    std::string FinishHex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace halvorn
