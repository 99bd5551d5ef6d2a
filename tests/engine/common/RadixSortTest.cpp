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

// Keys of many shapes, each sorted with narrow and wide digits and compared with std::sort: digits that all keys
// share are skipped, so keys equal in their low or high bytes, or all equal, are the cases to catch.
template <typename Key> std::vector<std::vector<Key>> KeySets() {
    std::mt19937_64 random(11);
    std::vector<std::vector<Key>> sets = {{}, {7}, std::vector<Key>(1000, 42)};
    std::vector<Key> any(5000), highOnly(3000), lowOnly(3000);
    for (Key& key : any) {
        key = static_cast<Key>(random());
    }
    for (Key& key : highOnly) {
        key = static_cast<Key>(static_cast<Key>(random() % 50) << (8 * sizeof(Key) - 8));
    }
    for (Key& key : lowOnly) {
        key = static_cast<Key>(random() % 300);
    }
    sets.push_back(any);
    sets.push_back(highOnly);
    sets.push_back(lowOnly);
    return sets;
}

template <typename Key, int DigitBits> void ExpectSortedAsStdSortDoes() {
    for (std::vector<Key> keys : KeySets<Key>()) {
        std::vector<Key> expected = keys;
        std::sort(expected.begin(), expected.end());
        std::vector<Key> buffer;
        std::vector<std::uint32_t> places;
        RadixSort<Key, DigitBits>(keys, buffer, places);
        EXPECT_EQ(keys, expected) << sizeof(Key) << " bytes, " << DigitBits << "-bit digits, " << keys.size()
                                  << " keys";
    }
}

TEST(RadixSort, SortsAsStdSortForEveryDigitWidth) {
    ExpectSortedAsStdSortDoes<std::uint32_t, 8>();
    ExpectSortedAsStdSortDoes<std::uint32_t, 16>();
    ExpectSortedAsStdSortDoes<std::uint64_t, 8>();
    ExpectSortedAsStdSortDoes<std::uint64_t, 16>();
    ExpectSortedAsStdSortDoes<std::uint16_t, 16>();
}

TEST(RadixSort, PositiveFloatsSortByTheirBitPatterns) {
    const std::vector<float> values = {3.5f, 1e-30f, 400.25f, 7e30f, 1.0f, 0.999999f, 2.0f, 399.75f, 1e-44f};
    std::vector<std::uint32_t> keys;
    for (const float value : values) {
        keys.push_back(std::bit_cast<std::uint32_t>(value));
    }
    std::vector<std::uint32_t> buffer;
    std::vector<std::uint32_t> places;
    RadixSort<std::uint32_t, 16>(keys, buffer, places);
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
