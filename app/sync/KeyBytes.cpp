/*
 * Checks the length before copying, so the memcpy neither overruns the view nor leaves key bytes
 * zero.
 */
#include "sync/KeyBytes.h"

#include <cstring>

namespace halvorn::app {

std::optional<TokenProtector::Key> KeyFromBytes(std::string_view bytes) {
    TokenProtector::Key key{};
    if (bytes.size() != key.size()) {
        return std::nullopt;
    }
    std::memcpy(key.data(), bytes.data(), key.size());
    return key;
}

} // namespace halvorn::app
