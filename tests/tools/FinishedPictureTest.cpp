#include "shared/FinishedPicture.h"

#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn::tools {
namespace {

using namespace halvorn::testing;
using ::testing::ElementsAre;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// FITS holds the bottom row first: the picture comes out with the file's second row on top.
TEST(FinishedPicture, GreyPlaneIsRoundedHeldAndTurnedTopFirst) {
    TempDir folder;
    const auto path = folder / "grey.fits";
    const std::vector<double> stored = {-5.0, 0.5, 1.5, 2.5, /* top row: */ 65534.6, 70000.0, NaN, 100.0};
    WriteBytes(path, FitsFile(-32, {4, 2}, stored));
    const StretchedImage image = FinishedPicture::Read(path);
    EXPECT_EQ(image.Width, 4);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.Channels, 1);
    EXPECT_THAT(image.Pixels, ElementsAre(65535, 65535, 0, 100, 0, 0, 2, 2));
}

TEST(FinishedPicture, ThreePlanesAreInterleavedRedGreenBlue) {
    TempDir folder;
    const auto path = folder / "colour.fits";
    // Two columns, two rows, three planes: red 1..4, green 10..40, blue 100..400, bottom row first in each.
    const std::vector<double> stored = {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400};
    WriteBytes(path, FitsFile(-32, {2, 2, 3}, stored));
    const StretchedImage image = FinishedPicture::Read(path);
    EXPECT_EQ(image.Channels, 3);
    EXPECT_THAT(image.Pixels, ElementsAre(3, 30, 300, 4, 40, 400, 1, 10, 100, 2, 20, 200));
}

} // namespace
} // namespace halvorn::tools
