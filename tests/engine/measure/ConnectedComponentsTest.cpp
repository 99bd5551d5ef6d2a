#include "measure/ConnectedComponents.h"

#include "support/StarPrinters.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace halvorn {
namespace {

std::vector<std::uint8_t> Parse(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> mask;
    for (const auto& row : rows) {
        for (const char c : row) {
            mask.push_back(c == '#' ? 1 : 0);
        }
    }
    return mask;
}

// The region with its pixel list sorted, as the list's order is the search's business.
Region Sorted(Region region) {
    if (region.Pixels) {
        std::sort(region.Pixels->begin(), region.Pixels->end());
    }
    return region;
}

TEST(ConnectedComponents, FindsFourConnectedRegionsInRasterOrderAndClearsTheMask) {
    auto mask = Parse({"##....#", "##...##", "..##...", "..##..#"});
    const auto regions = ConnectedComponents::Regions(mask, 7, 4, 100);
    // Two squares touching only at a corner stay apart; each region comes where the raster scan first meets it.
    const std::vector<Region> expected{
        {.Pixels = std::vector<int>{0, 1, 7, 8}, .MinX = 0, .MinY = 0, .MaxX = 2, .MaxY = 2, .Count = 4},
        {.Pixels = std::vector<int>{6, 12, 13}, .MinX = 5, .MinY = 0, .MaxX = 7, .MaxY = 2, .Count = 3},
        {.Pixels = std::vector<int>{16, 17, 23, 24}, .MinX = 2, .MinY = 2, .MaxX = 4, .MaxY = 4, .Count = 4},
        {.Pixels = std::vector<int>{27}, .MinX = 6, .MinY = 3, .MaxX = 7, .MaxY = 4, .Count = 1},
    };
    ASSERT_EQ(regions.size(), expected.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(Sorted(regions[i]), expected[i]) << "region " << i;
    }
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](std::uint8_t cell) { return cell == 0; }));
}

TEST(ConnectedComponents, ListsPixelsOnlyUpToTheLimit) {
    auto mask = Parse({"###.##", "###.##"});
    const auto regions = ConnectedComponents::Regions(mask, 6, 2, 4);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].Count, 6);
    EXPECT_FALSE(regions[0].Pixels.has_value());
    EXPECT_EQ(regions[1].Count, 4);
    ASSERT_TRUE(regions[1].Pixels.has_value());
    EXPECT_EQ(regions[1].Pixels->size(), 4u);
}

TEST(ConnectedComponents, AWindingRegionOfMillionsOfPixelsIsOneRegion) {
    // A serpentine: full even rows joined at alternating ends, a path of about two million pixels that a
    // recursive search would follow to the bottom of its call stack.
    const int width = 2000;
    const int height = 2001;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height, 0);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool set = y % 2 == 0 || x == ((y / 2) % 2 == 0 ? width - 1 : 0);
            mask[static_cast<std::size_t>(y) * width + x] = set;
            count += set;
        }
    }
    const auto regions = ConnectedComponents::Regions(mask, width, height, 5000);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0], (Region{.MinX = 0, .MinY = 0, .MaxX = width, .MaxY = height, .Count = count}));
}

TEST(ConnectedComponents, EmptyAndOnePixelMasks) {
    std::vector<std::uint8_t> none;
    EXPECT_TRUE(ConnectedComponents::Regions(none, 0, 0, 10).empty());
    std::vector<std::uint8_t> one{1};
    EXPECT_EQ(ConnectedComponents::Regions(one, 1, 1, 10),
              (std::vector<Region>{{.Pixels = std::vector<int>{0}, .MaxX = 1, .MaxY = 1, .Count = 1}}));
}

} // namespace
} // namespace halvorn
