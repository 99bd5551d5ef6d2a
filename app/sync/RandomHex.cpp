/*
 * Draws random bytes from OpenSSL and writes them as hexadecimal text, throwing instead of
 * returning weak output.
 */
#include "sync/RandomHex.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace halvorn::app {

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("The system's random source failed");
    }
    std::string text;
    for (const unsigned char byte : random) {
        // The padding keeps leading zeros: 10 becomes "0a", so the text has exactly two digits a
        // byte.
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

} // namespace halvorn::app
