#include "pictures/Debayer.h"

#include "support/DisplayPrinters.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <vector>

namespace halvorn {
namespace {

TEST(DebayerTest, SuperPixelTakesEachCellsColoursAndDropsAnOddEdge) {
    // 5 x 3: two whole cells in the first two rows; the fifth column and the third row are dropped.
    const std::vector<float> mosaic = {1,  2,  3,  4,  99, //
                                       5,  6,  7,  8,  99, //
                                       99, 99, 99, 99, 99};
    struct Case {
        BayerLayout Layout;
        std::vector<float> Red;
        std::vector<float> Green;
        std::vector<float> Blue;
    };
    const std::vector<Case> cases = {
        {{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1}, {1, 3}, {3.5f, 5.5f}, {6, 8}}, // RGGB
        {{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}, {2, 4}, {3.5f, 5.5f}, {5, 7}}, // GRBG
        {{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1}, {5, 7}, {3.5f, 5.5f}, {2, 4}}, // GBRG
        {{.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}, {6, 8}, {3.5f, 5.5f}, {1, 3}}, // BGGR
        // Red and blue on one position leave no two greens: the main diagonal is used.
        {{.RedRow = 0, .RedCol = 0, .BlueRow = 0, .BlueCol = 0}, {1, 3}, {3.5f, 5.5f}, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout.ToString());
        const auto planes = Debayer::SuperPixel(mosaic, 5, 3, c.Layout);
        ASSERT_EQ(planes.size(), 3u);
        EXPECT_EQ(std::vector<float>(planes[0].begin(), planes[0].end()), c.Red);
        EXPECT_EQ(std::vector<float>(planes[1].begin(), planes[1].end()), c.Green);
        EXPECT_EQ(std::vector<float>(planes[2].begin(), planes[2].end()), c.Blue);
    }
}

TEST(DebayerTest, SuperPixelOfATinyMosaicIsEmptyAndResultsDoNotDependOnTheThreadCount) {
    const BayerLayout rggb;
    EXPECT_TRUE(Debayer::SuperPixel(std::vector<float>{1}, 1, 1, rggb)[0].empty());

    std::vector<float> mosaic(1202 * 800);
    for (std::size_t i = 0; i < mosaic.size(); ++i) {
        mosaic[i] = static_cast<float>((i * 2654435761u) % 4096) * 0.37f;
    }
    std::vector<FloatBuffer> one;
    std::vector<FloatBuffer> many;
    tbb::task_arena(1).execute([&] { one = Debayer::SuperPixel(mosaic, 1202, 800, rggb); });
    tbb::task_arena(8).execute([&] { many = Debayer::SuperPixel(mosaic, 1202, 800, rggb); });
    EXPECT_EQ(one, many);
    EXPECT_EQ(one[0].size(), 601u * 400u);
}

} // namespace
} // namespace halvorn
