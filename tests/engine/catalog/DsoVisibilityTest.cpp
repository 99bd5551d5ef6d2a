#include "catalog/DsoVisibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A flat grid of cells with a disc of another brightness, radius 10 cells, centred at (30.5, 20.5) from the top.
PreviewLuminance FlatWithDisc(std::uint8_t sky, std::uint8_t disc, int width = 100, int height = 100) {
    PreviewLuminance luminance{.Pixels = std::vector<std::uint8_t>(static_cast<size_t>(width) * height, sky),
                               .Width = width,
                               .Height = height,
                               .Reduction = 1};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (std::hypot(column - 30.5, row - 20.5) <= 10) {
                luminance.Pixels[static_cast<size_t>(row) * width + column] = disc;
            }
        }
    }
    return luminance;
}

DsoMark Mark(double x, double y, double sizePx) {
    DsoMark mark;
    mark.X = x;
    mark.Y = y;
    mark.SizePx = sizePx;
    return mark;
}

TEST(DsoVisibility, LuminanceAveragesTheColourBytesOfEachCell) {
    PreviewImage preview{.Pixels = {}, .Width = 5, .Height = 2};
    for (int i = 0; i < 10; ++i) {
        const auto value = static_cast<std::uint8_t>(i * 10);
        preview.Pixels.insert(preview.Pixels.end(), {value, value, static_cast<std::uint8_t>(value + 3), 255});
    }
    const PreviewLuminance luminance = DsoVisibility::Luminance(preview, 2);
    EXPECT_EQ(luminance.Reduction, 3);
    EXPECT_EQ(luminance.Width, 1);
    EXPECT_EQ(luminance.Height, 1);
    // The cell holds pixels 0..2 of row 0 and 5..7 of row 1; the third row of the cell lies outside the preview.
    EXPECT_THAT(luminance.Pixels, ElementsAre((3 * (0 + 10 + 20 + 50 + 60 + 70) + 6 * 3) / 27));

    const PreviewLuminance full = DsoVisibility::Luminance(preview, 2048);
    EXPECT_EQ(full.Reduction, 1);
    EXPECT_EQ(full.Width, 5);
    EXPECT_EQ(full.Pixels[6], (3 * 60 + 3) / 3);
}

TEST(DsoVisibility, LuminanceRefusesNoCellsAndMismatchedPreviews) {
    const PreviewImage preview{.Pixels = std::vector<std::uint8_t>(16, 1), .Width = 2, .Height = 2};
    EXPECT_THAT([&] { DsoVisibility::Luminance(preview, 0); },
                ThrowsMessage<std::invalid_argument>(StrEq("The luminance grid needs at least 1 cell, not 0")));
    const PreviewImage broken{.Pixels = std::vector<std::uint8_t>(15, 1), .Width = 2, .Height = 2};
    EXPECT_THROW(DsoVisibility::Luminance(broken, 10), std::invalid_argument);
}

TEST(DsoVisibility, MarksStandOutWhenBrighterOrDarkerThanTheirRing) {
    // Picture rows count from the bottom: Y = 100 - 20.5 - 0.5 puts the mark on the disc at row 20.5.
    const double onDiscY = 79;
    const std::vector<DsoMark> marks{Mark(30, onDiscY, 20), Mark(30, 20, 20)};
    EXPECT_THAT(DsoVisibility::Visible(FlatWithDisc(50, 50), marks, 100, 1), ElementsAre(false, false));
    EXPECT_THAT(DsoVisibility::Visible(FlatWithDisc(50, 30), marks, 100, 1), ElementsAre(true, false));
    EXPECT_THAT(DsoVisibility::Visible(FlatWithDisc(50, 60), marks, 100, 1), ElementsAre(true, false));
    // A scale of one half reads the same cells for a picture twice as large.
    EXPECT_THAT(DsoVisibility::Visible(FlatWithDisc(50, 60), {{Mark(60.5, 158.5, 40)}}, 200, 0.5), ElementsAre(true));
}

TEST(DsoVisibility, MarksThatCannotBeTestedStayVisible) {
    const PreviewLuminance flat = FlatWithDisc(50, 50);
    const std::vector<DsoMark> marks{Mark(-5, 50, 20),    Mark(50, 120, 20),
                                     Mark(NaN, 50, 20),   Mark(50, 50, NaN),
                                     Mark(1e300, 50, 20), Mark(50, -std::numeric_limits<double>::infinity(), 20)};
    EXPECT_THAT(DsoVisibility::Visible(flat, marks, 100, 1), ElementsAre(true, true, true, true, true, true));
    // Too few ring cells in a tiny grid.
    EXPECT_THAT(DsoVisibility::Visible(FlatWithDisc(50, 50, 3, 3), {{Mark(1, 1, 2)}}, 3, 1), ElementsAre(true));
    PreviewLuminance broken = flat;
    broken.Pixels.pop_back();
    EXPECT_THROW(DsoVisibility::Visible(broken, marks, 100, 1), std::invalid_argument);
}

} // namespace
} // namespace halvorn
