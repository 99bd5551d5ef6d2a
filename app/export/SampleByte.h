#pragma once

#include <cstdint>

namespace halvorn::app {

// The 8-bit value nearest to a 16-bit one, (s x 255 + 32767) / 65535 in integers: 32767 gives 127, 32768 gives 128.
// The multiply, add and shift give exactly that quotient for every 16-bit s, without a division.
inline std::uint8_t ToByte(std::uint16_t sample) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(sample) * 255U + 32895U) >> 16);
}

} // namespace halvorn::app
