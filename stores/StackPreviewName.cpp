/*
 * Hashes a stack's path and creation time together into a fixed-length PNG file name, so the same
 * pair gives the same name each time.
 */
#include "stores/StackPreviewName.h"

#include "stores/UtcDate.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace halvorn::app {
namespace {

constexpr std::size_t NameDigits = 20;
constexpr std::int64_t TicksPerSecond = 10'000'000;

} // namespace

std::string StackPreviewName(const std::string& path, std::chrono::sys_seconds created) {
    // A stack created one second after 1970 began gives 621355968010000000 here.
    const std::int64_t ticks = TicksBefore1970 + TicksPerSecond * created.time_since_epoch().count();
    const std::string text = path + "|" + std::to_string(ticks);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1) {
        throw std::runtime_error("SHA-1 is not available.");
    }
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string name;
    // Each byte yields two digits, so the loop ends after 10 of SHA-1's 20 bytes.
    for (unsigned int i = 0; i < length && name.size() < NameDigits; ++i) {
        name += Hex[digest[i] >> 4];
        name += Hex[digest[i] & 0xF];
    }
    name.resize(NameDigits);
    return name + ".png";
}

} // namespace halvorn::app
