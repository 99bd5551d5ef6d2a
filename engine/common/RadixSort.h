#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn {

// Sorts unsigned keys by 8-bit digits, least significant first, skipping the digits all keys share; the buffer and
// the places are scratch. Positive finite floats sort as their bit patterns do, so a sample of them sorts this way
// too. Many keys are sorted in parallel: each pass counts the digit in consecutive blocks of keys, and each block
// then places its keys after those of the blocks before it with the same digit, so the passes stay stable and the
// order does not depend on the thread count. Each block places its keys only after it has found all their places: a
// loop that reads a counter and writes a key to a place that depends on it stalls on every key.
template <typename Key>
void RadixSort(std::vector<Key>& keys, std::vector<Key>& buffer, std::vector<std::uint32_t>& places) {
    constexpr int DigitBits = 8;
    constexpr std::size_t DigitValues = std::size_t{1} << DigitBits;
    constexpr int Digits = static_cast<int>(sizeof(Key));
    // Below this many keys a block is not worth a thread's start; the blocks' counters stay small.
    constexpr std::size_t BlockKeys = 32768;
    constexpr std::size_t MostBlocks = 16;
    const std::size_t count = keys.size();
    if (count == 0) {
        return;
    }
    const std::size_t blocks = std::clamp<std::size_t>(count / BlockKeys, 1, MostBlocks);
    const auto blockStart = [count, blocks](std::size_t block) { return count * block / blocks; };
    std::vector<std::uint32_t> counts(blocks * DigitValues);
    buffer.resize(count);
    places.resize(count);
    for (int digit = 0; digit < Digits; ++digit) {
        const int shift = DigitBits * digit;
        const auto digitOf = [shift](Key key) { return static_cast<std::size_t>((key >> shift) & (DigitValues - 1)); };
        std::fill(counts.begin(), counts.end(), 0u);
        tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t block) {
            std::uint32_t* blockCounts = counts.data() + block * DigitValues;
            for (std::size_t i = blockStart(block); i < blockStart(block + 1); ++i) {
                ++blockCounts[digitOf(keys[i])];
            }
        });
        // Where each block's keys of each digit value start: digit values in order, blocks in order within each.
        std::uint32_t start = 0;
        for (std::size_t value = 0; value < DigitValues; ++value) {
            for (std::size_t block = 0; block < blocks; ++block) {
                start += std::exchange(counts[block * DigitValues + value], start);
            }
        }
        // Every key shares the digit when one value's keys start at the first place and end at the last.
        const std::size_t shared = digitOf(keys.front());
        const std::size_t nextValue = shared + 1;
        if (counts[shared] == 0 && (nextValue == DigitValues ? start : counts[nextValue]) == count) {
            continue;
        }
        tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t block) {
            std::uint32_t* blockStarts = counts.data() + block * DigitValues;
            const std::size_t first = blockStart(block), last = blockStart(block + 1);
            for (std::size_t i = first; i < last; ++i) {
                places[i] = blockStarts[digitOf(keys[i])]++;
            }
            for (std::size_t i = first; i < last; ++i) {
                buffer[places[i]] = keys[i];
            }
        });
        keys.swap(buffer);
    }
}

} // namespace halvorn
