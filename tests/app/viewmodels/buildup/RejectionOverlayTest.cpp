/*
 * Checks the two halves of RejectionOverlay: Significant, which filters a rejection step's maps
 * down to what stands out, and Blend, Picture and Crop, which tint pixel bytes in place from such
 * maps. Pixels are four bytes each, with red at offset 2 and the fourth byte left alone by Blend.
 * Maps and buffers of unequal length are passed on purpose, as the functions must stay within the
 * shorter one.
 */
#include "viewmodels/buildup/RejectionOverlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

// Width and Height stay at their defaults, since only the crop map is read against a rectangle
// here.
BuildUpRejection Map(std::vector<int> counts, int cropWidth = 0, int cropHeight = 0,
                     std::vector<std::uint8_t> cells = {}) {
    return BuildUpRejection{.Rejected = 7,
                            .Bin = 2,
                            .Map = std::make_shared<const std::vector<int>>(std::move(counts)),
                            .CropWidth = cropWidth,
                            .CropHeight = cropHeight,
                            .CropMap = std::make_shared<const std::vector<std::uint8_t>>(std::move(cells))};
}

TEST(RejectionOverlay, EvenCountsKeepNothingAndALoneCountInAMillionStays) {
    // A count matters only against the others: a hundred cells of 5 have none that stands out,
    // while a single 3 among zeros does. The remaining fields must come through unchanged.
    const BuildUpRejection even = RejectionOverlay::Significant(Map(std::vector<int>(100, 5)));
    EXPECT_EQ(*even.Map, std::vector<int>(100, 0));
    EXPECT_EQ(even.Rejected, 7);
    EXPECT_EQ(even.Bin, 2);
    std::vector<int> sparse(1'000'000, 0);
    sparse[123] = 3;
    const BuildUpRejection lone = RejectionOverlay::Significant(Map(sparse));
    EXPECT_EQ((*lone.Map)[123], 3);
    EXPECT_TRUE(RejectionOverlay::Significant(Map({})).Map->empty());
}

struct CellCase {
    const char* Name;
    std::vector<std::uint8_t> Cells; // 3 x 3
    std::vector<std::uint8_t> Kept;
};

TEST(RejectionOverlay, DetailPixelsNeedARejectedNeighbour) {
    // Diagonal cells count as neighbours. The far corners lie two cells apart, so they are all
    // dropped, which also shows that the search does not wrap round the borders.
    const CellCase cases[] = {
        {"alone", {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"diagonal pair", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"border pair", {0, 0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0}},
        {"far corners", {1, 0, 1, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const CellCase& c : cases) {
        const BuildUpRejection kept = RejectionOverlay::Significant(Map({}, 3, 3, c.Cells));
        EXPECT_EQ(*kept.CropMap, c.Kept) << c.Name;
    }
    // A map of another length than its rectangle is never read past its end.
    EXPECT_EQ(*RejectionOverlay::Significant(Map({}, 3, 3, {1, 1})).CropMap, (std::vector<std::uint8_t>{0, 0}));
}

struct BlendCase {
    std::uint8_t Old;
    std::uint8_t Target;
    double Factor;
    std::uint8_t Result;
};

TEST(RejectionOverlay, BlendCutsTowardsZero) {
    // Each channel becomes Old + (Target - Old) x Factor with the fraction cut: 56 x 0.9 = 50.4
    // gives 50, and 200 - 152 x 0.5 gives 124.
    const BlendCase cases[] = {{0, 255, 0.6, 153}, {0, 56, 0.9, 50}, {200, 48, 0.5, 124}, {10, 10, 1.0, 10}};
    for (const BlendCase& c : cases) {
        std::vector<std::uint8_t> pixels{c.Old, c.Old, c.Old, 77};
        RejectionOverlay::Blend(pixels, 0, c.Target, c.Target, c.Target, c.Factor);
        EXPECT_EQ(pixels, (std::vector<std::uint8_t>{c.Result, c.Result, c.Result, 77})) << int(c.Old);
    }
    // The second argument counts pixels, so pixel 1 needs bytes 4 to 7. The buffer ends after byte
    // 5, and nothing is written, not even the part that would fit.
    std::vector<std::uint8_t> short_{1, 2, 3, 4, 5, 6};
    RejectionOverlay::Blend(short_, 1, 255, 255, 255, 1.0);
    EXPECT_EQ(short_, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

struct PictureCase {
    const char* Name;
    int Bin;
    int Faint;
    int Strong;
    double Factor; // towards the colour it is tinted with
    bool StrongColour;
};

TEST(RejectionOverlay, PictureStrengthsFollowTheCountsAgainstTheBin) {
    const PictureCase cases[] = {{"strong bin 1", 1, 0, 1, 1.0, true},
                                 {"faint bin 1", 1, 1, 0, 0.75, false},
                                 {"faint 4 of bin 2", 2, 4, 0, 0.75, false},
                                 {"faint 1 of bin 2", 2, 1, 0, 0.4875, false}};
    for (const PictureCase& c : cases) {
        std::vector<std::uint8_t> pixels{0, 0, 0, 255};
        const std::vector<int> strong{c.Strong};
        RejectionOverlay::Picture(pixels, std::vector<int>{c.Faint}, strong, c.Bin);
        const int red = c.StrongColour ? 255 : 190;
        // The small addend keeps a product that lands just under a whole number from being cut one
        // too low.
        EXPECT_EQ(pixels[2], static_cast<std::uint8_t>(red * c.Factor + 1e-9)) << c.Name;
    }
    // Cells beyond a short strong map are only tinted faintly.
    std::vector<std::uint8_t> two(8, 0);
    RejectionOverlay::Picture(two, std::vector<int>{1, 1}, std::vector<int>{1}, 1);
    EXPECT_EQ(two[2], 255);
    EXPECT_EQ(two[6], 142); // 190 x 0.75
}

TEST(RejectionOverlay, CropTintsStrongOverFaint) {
    std::vector<std::uint8_t> pixels(12, 0);
    // The first pixel is set in both maps and takes the strong tint alone: 229 is blended from 0,
    // whereas blending over the faint 114 would give 240.
    RejectionOverlay::Crop(pixels, std::vector<std::uint8_t>{1, 1, 0}, std::vector<std::uint8_t>{1});
    EXPECT_EQ(pixels[2], 229); // 255 x 0.9
    EXPECT_EQ(pixels[6], 114); // 190 x 0.6
    EXPECT_EQ(pixels[10], 0);
}

} // namespace
} // namespace halvorn::app
