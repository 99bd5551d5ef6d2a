#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace halvorn {

// Sorts unsigned keys by digits of DigitBits bits, least significant first, skipping the digits all keys share; the
// buffer and the places are scratch. Wider digits take fewer passes over the keys but more counters (2^DigitBits per
// digit), which pays for many keys. Positive finite floats sort as their bit patterns do, so a sample of them sorts
// this way too. Each pass places the keys only after it has found all their places: a loop that reads a counter and
// writes a key to a place that depends on it stalls on every key.
template <typename Key, int DigitBits = 8>
void RadixSort(std::vector<Key>& keys, std::vector<Key>& buffer, std::vector<std::uint32_t>& places) {
    static_assert(DigitBits > 0 && DigitBits <= 16 && (8 * sizeof(Key)) % DigitBits == 0);
    constexpr std::size_t DigitValues = std::size_t{1} << DigitBits;
    constexpr int Digits = static_cast<int>(8 * sizeof(Key) / DigitBits);
    if (keys.empty()) {
        return;
    }
    std::vector<std::uint32_t> counts(Digits * DigitValues);
    for (const Key key : keys) {
        for (int digit = 0; digit < Digits; ++digit) {
            ++counts[static_cast<std::size_t>(digit) * DigitValues +
                     ((key >> (DigitBits * digit)) & (DigitValues - 1))];
        }
    }
    buffer.resize(keys.size());
    places.resize(keys.size());
    for (int digit = 0; digit < Digits; ++digit) {
        std::uint32_t* digitCounts = counts.data() + static_cast<std::size_t>(digit) * DigitValues;
        const int shift = DigitBits * digit;
        if (digitCounts[(keys.front() >> shift) & (DigitValues - 1)] == keys.size()) {
            continue;
        }
        std::uint32_t start = 0;
        for (std::size_t value = 0; value < DigitValues; ++value) {
            start += std::exchange(digitCounts[value], start);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            places[i] = digitCounts[(keys[i] >> shift) & (DigitValues - 1)]++;
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            buffer[places[i]] = keys[i];
        }
        keys.swap(buffer);
    }
}

} // namespace halvorn
