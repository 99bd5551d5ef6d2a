#pragma once

#include "sync/TokenProtector.h"

#include <optional>
#include <string_view>

namespace halvorn::app {

// A sealing key from the bytes a key store kept; none when they are not exactly a key's length (a damaged or
// foreign entry opens nothing).
std::optional<TokenProtector::Key> KeyFromBytes(std::string_view bytes);

} // namespace halvorn::app
