#pragma once

#include "display/Stretch.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace halvorn {

// Stretch::Map of one curve with a memory of the values it has mapped. Camera frames hold whole numbers, so the
// block means of a preview repeat a few thousand values over most of the sky; each is taken through the curve
// (several double divisions) once and then looked up. The answers are exactly Stretch::Map's. One per thread: it
// is not safe for concurrent use.
class CachedMap {
public:
    explicit CachedMap(const Stretch::Curve& curve);

    std::uint8_t operator()(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const std::size_t slot = (bits * HashMultiplier) >> (64 - SlotBits);
        if (m_keys[slot] != bits) {
            m_keys[slot] = bits;
            m_bytes[slot] = Stretch::Map(m_curve, value);
        }
        return m_bytes[slot];
    }

private:
    static constexpr int SlotBits = 13;
    static constexpr std::uint64_t HashMultiplier = 0x9E3779B97F4A7C15ull; // 2^64 / golden ratio

    Stretch::Curve m_curve;
    std::vector<std::uint64_t> m_keys; // the bits of the value each slot holds; every slot always holds one
    std::vector<std::uint8_t> m_bytes; // Stretch::Map of that value
};

} // namespace halvorn
