#include "common/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Keys of many shapes, few (sorted on the calling thread) and many (sorted in blocks on many threads), compared with
// std::sort: digits that all keys share are skipped, so keys equal in their low or high bytes, or all equal, are the
// cases to catch.
template <typename Key> std::vector<std::vector<Key>> KeySets(std::size_t size) {
    std::mt19937_64 random(11 + size);
    std::vector<std::vector<Key>> sets = {{}, {7}, std::vector<Key>(size, 42), std::vector<Key>(size, Key(~Key{0}))};
    std::vector<Key> any(size), highOnly(size), lowOnly(size), descending(size);
    for (std::size_t i = 0; i < size; ++i) {
        any[i] = static_cast<Key>(random());
        highOnly[i] = static_cast<Key>(static_cast<Key>(random() % 50) << (8 * sizeof(Key) - 8));
        lowOnly[i] = static_cast<Key>(random() % 300);
        descending[i] = static_cast<Key>(size - i);
    }
    for (auto* set : {&any, &highOnly, &lowOnly, &descending}) {
        sets.push_back(*set);
    }
    return sets;
}

template <typename Key> void ExpectSortedAsStdSortDoes(std::size_t size) {
    for (std::vector<Key> keys : KeySets<Key>(size)) {
        std::vector<Key> expected = keys;
        std::sort(expected.begin(), expected.end());
        std::vector<Key> buffer;
        std::vector<std::uint32_t> places;
        RadixSort(keys, buffer, places);
        EXPECT_EQ(keys, expected) << sizeof(Key) << " bytes, " << keys.size() << " keys";
    }
}

TEST(RadixSort, SortsAsStdSortFewKeysAndMany) {
    for (const std::size_t size : {std::size_t{5000}, std::size_t{300001}}) {
        ExpectSortedAsStdSortDoes<std::uint16_t>(size);
        ExpectSortedAsStdSortDoes<std::uint32_t>(size);
        ExpectSortedAsStdSortDoes<std::uint64_t>(size);
    }
}

TEST(RadixSort, PositiveFloatsSortByTheirBitPatterns) {
    const std::vector<float> values = {3.5f, 1e-30f, 400.25f, 7e30f, 1.0f, 0.999999f, 2.0f, 399.75f, 1e-44f};
    std::vector<std::uint32_t> keys;
    for (const float value : values) {
        keys.push_back(std::bit_cast<std::uint32_t>(value));
    }
    std::vector<std::uint32_t> buffer;
    std::vector<std::uint32_t> places;
    RadixSort(keys, buffer, places);
    std::vector<float> sorted;
    for (const std::uint32_t key : keys) {
        sorted.push_back(std::bit_cast<float>(key));
    }
    std::vector<float> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

} // namespace
} // namespace halvorn
