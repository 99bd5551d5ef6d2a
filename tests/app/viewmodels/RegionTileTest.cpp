/*
 * Checks the label of a region's tile and the rule for when a set of regions gives tiles at all.
 * Both tests build their input with one helper, where a count of zero with NaN medians stands for
 * a region without stars.
 */
#include "viewmodels/common/RegionTile.h"

#include "measure/RegionProfile.h"
#include "services/NightVision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// The picture is 4 by 4 with four bytes a pixel, 64 in all, and is filled in even for a region
// without stars.
RegionProfile Region(int count, double fwhm, double ellip) {
    return {.Picture = {.Pixels = std::vector<std::uint8_t>(4 * 4 * 4, 255), .Width = 4, .Height = 4},
            .MedianEllip = ellip,
            .MedianFwhm = fwhm,
            .Count = count};
}

struct LabelCase {
    const char* Name;
    RegionProfile Region;
    // Arcseconds per pixel; zero or less means it is unknown, and the label falls back to pixels.
    double Scale;
    const char* Label;
};

class RegionTileLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RegionTileLabel, TellsTheRegionsStarSizeAndElongation) {
    EXPECT_EQ(RegionTile::LabelOf(GetParam().Region, GetParam().Scale).toStdString(), GetParam().Label);
}

// A size of 3 px at scale 1.5 reads 4.5″. Stars without a measured size still read "no stars". An
// ellipticity of 0.2 reads 22%, so the percentage is not simply the ellipticity times 100.
INSTANTIATE_TEST_SUITE_P(Cases, RegionTileLabel,
                         ::testing::Values(LabelCase{"NoStars", Region(0, std::nan(""), std::nan("")), 1.2, "no stars"},
                                           LabelCase{"NoSize", Region(4, std::nan(""), 0.1), 1.2, "no stars"},
                                           LabelCase{"Pixels", Region(4, 3.04, 0), 0, "3.0 px · 0%"},
                                           LabelCase{"Arcseconds", Region(4, 3, 0.2), 1.5, "4.5″ · 22%"},
                                           LabelCase{"NegativeScaleInPixels", Region(4, 2.56, 0.2), -1,
                                                     "2.6 px · 22%"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RegionTiles, SevenRegionsWithStarsGiveNineTilesFewerGiveNone) {
    const NightVision night(false);
    std::vector<RegionProfile> regions(9, Region(0, std::nan(""), std::nan("")));
    for (int i = 0; i < 6; ++i) {
        regions[static_cast<std::size_t>(i)] = Region(5, 3, 0.05);
    }
    // Regions 0 to 5 have stars, which makes six, one short of the seven needed.
    EXPECT_TRUE(RegionTile::Of(regions, 0, night).empty());
    regions[6] = Region(5, 3, 0.05);
    const auto tiles = RegionTile::Of(regions, 0, night);
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_FALSE(tiles[6].Image.isNull());
    // Regions 7 and 8 keep their places in the grid but get no image, although their profiles
    // carry pixels.
    EXPECT_TRUE(tiles[7].Image.isNull());
    EXPECT_EQ(tiles[8].Label, "no stars");
}

} // namespace
} // namespace halvorn::app
