#include "registration/ReferenceSkyTilesOnFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// A reference of 3 x 4 tiles of 10 pixels whose medians rise by 1 a tile across and by 10 a tile down, so that
// reading between tile centres is exact. A frame shifted against it sees each tile's neighbour, half-way between
// two tiles or, past the reference's edge, nothing.
TEST(ReferenceSkyTilesOnFrame, ReadsTheReferenceWhereTheFramesTileCentresFall) {
    constexpr int rows = 3;
    constexpr int cols = 4;
    constexpr float None = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> medians;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            medians.push_back(static_cast<float>(10 * r + c));
        }
    }
    struct Case {
        std::string Name;
        SimilarityTransform FrameOntoReference;
        std::vector<float> Seen;
    };
    const std::vector<Case> cases{
        {"identity", SimilarityTransform::Identity(), medians},
        {"a tile to the right",
         SimilarityTransform{.Ar = 1, .Br = 10},
         {1, 2, 3, None, 11, 12, 13, None, 21, 22, 23, None}},
        {"half a tile to the right",
         SimilarityTransform{.Ar = 1, .Br = 5},
         {0.5f, 1.5f, 2.5f, None, 10.5f, 11.5f, 12.5f, None, 20.5f, 21.5f, 22.5f, None}},
        {"a tile up", SimilarityTransform{.Ar = 1, .Bi = -10}, {None, None, None, None, 0, 1, 2, 3, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        const auto seen = ReferenceSkyTilesOnFrame(medians, rows, cols, 10, 40, 30, c.FrameOntoReference);
        ASSERT_EQ(seen.size(), c.Seen.size()) << c.Name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (std::isnan(c.Seen[i])) {
                EXPECT_TRUE(std::isnan(seen[i])) << c.Name << " tile " << i;
            } else {
                EXPECT_FLOAT_EQ(seen[i], c.Seen[i]) << c.Name << " tile " << i;
            }
        }
    }
}

} // namespace
} // namespace halvorn
