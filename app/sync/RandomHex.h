#pragma once

#include <cstddef>
#include <string>

namespace halvorn::app {

// `bytes` bytes from the system's cryptographic random source as lower-case hexadecimal digits (install ids,
// sign-in states). Throws std::runtime_error when the source fails.
std::string RandomHex(std::size_t bytes);

} // namespace halvorn::app
