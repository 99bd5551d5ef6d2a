/*
 * Checks that DataPlane::Of reads a picture's sample list row by row, gives an empty plane for a
 * picture without samples, and throws when the sample count does not match the size.
 */
#include "measure/DataPlane.h"

#include "pictures/FitsImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(DataPlane, ViewsThePictureDataByColumnAndRow) {
    FitsImage image;
    image.Width = 3;
    image.Height = 2;
    image.Data = {0, 1, 2, 10, 11, 12};
    const DataPlane plane = DataPlane::Of(image);
    EXPECT_EQ(plane.Width, 3);
    EXPECT_EQ(plane.Height, 2);
    // At takes the column first: (2, 1) is sample 1 x 3 + 2 = 5, the value 12.
    EXPECT_EQ(plane.At(2, 1), 12);
    EXPECT_EQ(plane.At(0, 1), 10);
}

TEST(DataPlane, HeaderOnlyPictureIsEmpty) {
    FitsImage image;
    image.Width = 4000;
    image.Height = 3000;
    const DataPlane plane = DataPlane::Of(image);
    EXPECT_EQ(plane.Width, 0);
    EXPECT_EQ(plane.Height, 0);
    EXPECT_TRUE(plane.Samples.empty());
}

TEST(DataPlane, RefusesSamplesThatDoNotMatchTheSize) {
    // The negative sizes multiply to exactly the 6 samples given, so comparing the product with
    // the count is not enough to refuse them.
    for (const auto& [width, height, count] : {std::tuple{3, 2, 5}, std::tuple{3, 2, 7}, std::tuple{-3, -2, 6}}) {
        FitsImage image;
        image.Width = width;
        image.Height = height;
        image.Data.assign(static_cast<std::size_t>(count), 0.0f);
        EXPECT_THAT([&] { DataPlane::Of(image); },
                    ThrowsMessage<std::invalid_argument>(
                        StrEq("The picture's data plane does not hold width x height samples")));
    }
}

} // namespace
} // namespace halvorn
