/*
 * Checks the two ways a histogram is made. A plane of floats goes through HistogramSource::From,
 * which keeps a sample of the finite values, their linear counts and the axis, and With then adds
 * the counts of stretched levels and the marks for a curve and a scale. A finished BGRA picture
 * goes straight to HistogramData::OfPicture, which counts display bytes and so has no linear axis.
 * The planes and pictures are small or regular enough that the expected counts can be worked out
 * by hand.
 */
#include "display/HistogramData.h"
#include "display/HistogramSource.h"

#include "support/DisplayPrinters.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace halvorn {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Every counted sample lands in one bin, so this sum gives the number of samples that were
// counted. It is held in an int, ample for the two million of the largest test here.
int Total(std::span<const int> counts) {
    return std::accumulate(counts.begin(), counts.end(), 0);
}

// A BGRA picture with `padding` spare bytes at the end of every row.
struct Picture {
    std::vector<std::uint8_t> Bytes;
    int Width = 0;
    int Height = 0;
    int Stride = 0;

    // Writes one opaque pixel in BGRA byte order. Rows are Stride bytes apart, not 4 x Width, so
    // padding is stepped over; x and y are not checked against the size.
    void Set(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::uint8_t* pixel = Bytes.data() + static_cast<std::size_t>(y) * Stride + 4 * static_cast<std::size_t>(x);
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = 255;
    }
};

Picture MakePicture(int width, int height, int padding, std::uint8_t grey) {
    Picture picture{.Bytes = {}, .Width = width, .Height = height, .Stride = 4 * width + padding};
    // Padding bytes hold a colour that would make the picture non-grey if they were read.
    picture.Bytes.assign(static_cast<std::size_t>(picture.Stride) * height, 77);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.Set(x, y, grey, grey, grey);
        }
    }
    return picture;
}

TEST(HistogramSourceTest, PlaneWithoutFiniteValuesGivesAnEmptySampleAndAUnitAxis) {
    const std::vector<float> plane = {NaNf, Inf, -Inf, NaNf};
    const auto source = HistogramSource::From(plane, 2, 2);
    EXPECT_TRUE(source.Sample.empty());
    // With no finite value to set the axis it runs from 0 to 1, so its length is never zero when
    // marks are divided by it.
    EXPECT_EQ(source.Low, 0);
    EXPECT_EQ(source.High, 1);
    EXPECT_EQ(source.Median, 0);
    EXPECT_EQ(source.Maximum, 0);
    EXPECT_EQ(source.Linear, std::vector<int>(256, 0));
    const auto data = source.With(Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1}, 1);
    EXPECT_EQ(Total(data.Stretched), 0);
}

TEST(HistogramSourceTest, EqualValuesFallInBin170) {
    const std::vector<float> plane(300 * 200, 42.0f);
    const auto source = HistogramSource::From(plane, 300, 200);
    EXPECT_EQ(source.Sample.size(), plane.size());
    EXPECT_EQ(source.Median, 42);
    EXPECT_EQ(source.Low, 0);
    // The axis ends at 1.5 x 42 = 63 here, not at 1.1 x 42 = 46.2 as the factor of the large plane
    // below would give. The value then sits at 42 / 63, two thirds of the way along 256 bins: bin
    // 170.
    EXPECT_DOUBLE_EQ(source.High, 63);
    EXPECT_EQ(source.Maximum, 42);
    EXPECT_EQ(source.Linear[170], static_cast<int>(plane.size()));
    EXPECT_EQ(Total(source.Linear), static_cast<int>(plane.size()));
}

TEST(HistogramSourceTest, LargePlaneIsSampledOnASquareGrid) {
    // 3000 x 3000 = 9 million values: every third column of every third row, values 0 ... 999 repeating across a
    // row, and negative values in the first row.
    const int size = 3000;
    std::vector<float> plane(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            plane[static_cast<std::size_t>(y) * size + x] = y == 0 ? -50.0f : static_cast<float>(x % 1000);
        }
    }
    plane[1] = 5000; // not on the grid: only the maximum sees it
    plane[3] = NaNf; // on the grid: not kept
    const auto source = HistogramSource::From(plane, size, size);
    EXPECT_EQ(source.Sample.size(), 1000u * 1000u - 1);
    EXPECT_EQ(source.Sample[0], -50.0f);
    // The NaN at column 3 is dropped without leaving a gap, so the first sampled row gives 999
    // values and the second begins at index 999, not 1000.
    EXPECT_EQ(source.Sample[1000 - 1], 0.0f); // the second row of the sample starts at row 3, column 0
    EXPECT_EQ(source.Maximum, 5000);
    EXPECT_EQ(source.Low, -50);
    // Each later sampled row holds every value 0 ... 999 once (every third column of 0 ... 2999, taken mod 1000):
    // the median is 499 and the 99.9th percentile 998, so High = 1.1 x 998.
    EXPECT_EQ(source.Median, 499);
    EXPECT_DOUBLE_EQ(source.High, 1.1 * 998);
    EXPECT_EQ(Total(source.Linear), static_cast<int>(source.Sample.size()));
    // The axis from -50 to 1097.8 has bins about 4.5 wide, so bin 0 ends near -45.5 and no value
    // from 0 upwards can join the negative row.
    EXPECT_EQ(source.Linear[0], 999); // the negative first row
}

TEST(HistogramSourceTest, WithoutACurveLevelsAreFractionsOfTheMaximumAndMarksStayNaN) {
    const std::vector<float> plane = {0, 10, 20, 30, 40, 50, 100, 200};
    const auto source = HistogramSource::From(plane, 4, 2);
    const auto data = source.With(std::nullopt, 200);
    EXPECT_TRUE(std::isnan(data.BlackMark));
    EXPECT_TRUE(std::isnan(data.MidMark));
    EXPECT_TRUE(std::isnan(data.WhiteMark));
    // Marks are fractions of the linear axis from Low to High, while Sky keeps the plane's own
    // units.
    EXPECT_DOUBLE_EQ(data.SkyMark, (source.Median - source.Low) / (source.High - source.Low));
    EXPECT_EQ(data.Sky, source.Median);
    EXPECT_EQ(data.Maximum, 200);
    EXPECT_FALSE(data.IsPicture);
    EXPECT_FALSE(data.Channels.has_value());
    EXPECT_EQ(data.Linear, source.Linear);
    // 10 / 200 x 255 = 12.75 -> 13; 50 -> 63.75 -> 64; 100 -> 127.5 -> 128 (half to even); 200 -> 255.
    for (const int bin : {0, 13, 38, 51, 64, 128, 255}) {
        EXPECT_EQ(data.Stretched[bin], 1) << bin;
    }
    // The value 20, at 20 / 200 x 255 = 25.5, has no bin in the list above; the total accounts for
    // it.
    EXPECT_EQ(Total(data.Stretched), 8);
}

TEST(HistogramSourceTest, CurveMarksFallWhereTheCurveSitsOnTheLinearAxis) {
    std::vector<float> plane(100);
    std::iota(plane.begin(), plane.end(), 0.0f);
    const auto source = HistogramSource::From(plane, 10, 10);
    const Stretch::Curve curve{.Maximum = 99, .Black = 0.2, .Midtone = 0.25, .White = 0.8};
    const auto data = source.With(curve, 1);
    const double range = source.High - source.Low;
    EXPECT_DOUBLE_EQ(data.BlackMark, 99 * 0.2 / range);
    // The midtone is a fraction of the span from black to white: 0.2 + 0.6 x 0.25 = 0.35 of the
    // maximum, or 34.65. Low is 0 for this plane, so nothing is taken away before dividing by the
    // range.
    EXPECT_DOUBLE_EQ(data.MidMark, 99 * (0.6 * 0.25 + 0.2) / range);
    EXPECT_DOUBLE_EQ(data.WhiteMark, 99 * 0.8 / range);
    // Every value at or below the black point maps to level 0, at or above the white point to 255.
    EXPECT_EQ(data.Stretched[0], 20);   // 0 ... 19.8
    // The values 80 ... 99 are only twenty; the twenty-first is 79, just below the white point at
    // 79.2 and close enough to round up to level 255.
    EXPECT_EQ(data.Stretched[255], 21); // 79.2 ... 99
}

TEST(HistogramSourceTest, StretchedCountsDoNotDependOnTheThreadCount) {
    std::vector<float> plane(1500 * 1000);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // The multiplier is odd, so any 65,536 neighbouring indices give each 16-bit value once:
        // the bins fill evenly and neighbouring samples differ widely.
        plane[i] = static_cast<float>((i * 2654435761u) % 65536);
    }
    const Stretch::Curve curve{.Maximum = 65535, .Black = 0.01, .Midtone = 0.2, .White = 1};
    HistogramData one;
    HistogramData many;
    // Sampling and stretching both run inside the arena, which limits them to its number of
    // threads.
    tbb::task_arena(1).execute([&] { one = HistogramSource::From(plane, 1500, 1000).With(curve, 1); });
    tbb::task_arena(8).execute([&] { many = HistogramSource::From(plane, 1500, 1000).With(curve, 1); });
    EXPECT_EQ(one.Stretched, many.Stretched);
    EXPECT_EQ(one.Linear, many.Linear);
}

TEST(HistogramDataTest, GreyPictureHasNoChannelsAndCountsItsGreyBytes) {
    auto picture = MakePicture(30, 20, 8, 100);
    for (int x = 0; x < 10; ++x) {
        picture.Set(x, 5, 200, 200, 200);
    }
    const auto data = HistogramData::OfPicture(picture.Bytes, picture.Width, picture.Height, picture.Stride);
    EXPECT_TRUE(data.IsPicture);
    EXPECT_FALSE(data.Channels.has_value());
    // Ten of the 30 x 20 = 600 pixels were set to 200, which leaves 590.
    EXPECT_EQ(data.Stretched[100], 590);
    EXPECT_EQ(data.Stretched[200], 10);
    EXPECT_TRUE(data.Linear.empty());
    EXPECT_EQ(data.Low, 0);
    EXPECT_EQ(data.High, 0);
    EXPECT_EQ(data.Maximum, 255);
    EXPECT_EQ(data.Sky, 100);
    // The sky is a display level here, the median of the counted bytes, and without a linear axis
    // it has no place to be marked.
    EXPECT_TRUE(std::isnan(data.SkyMark));
    EXPECT_TRUE(std::isnan(data.BlackMark));
}

TEST(HistogramDataTest, ColourPictureCountsChannelsAndLuminance) {
    auto picture = MakePicture(4, 2, 0, 10);
    picture.Set(0, 0, 255, 0, 0);
    picture.Set(1, 0, 0, 255, 0);
    picture.Set(2, 0, 0, 0, 255);
    const auto data = HistogramData::OfPicture(picture.Bytes, 4, 2, picture.Stride);
    ASSERT_TRUE(data.Channels.has_value());
    const auto& [red, green, blue] = *data.Channels;
    EXPECT_EQ(red[255], 1);
    // The pure green and pure blue pixels both have no red; the five untouched pixels stay at 10.
    EXPECT_EQ(red[0], 2);
    EXPECT_EQ(red[10], 5);
    EXPECT_EQ(green[255], 1);
    EXPECT_EQ(blue[255], 1);
    // Luminance: red 54.213 -> 54, green 182.376 -> 182, blue 18.411 -> 18, grey 10.
    EXPECT_EQ(data.Stretched[54], 1);
    EXPECT_EQ(data.Stretched[182], 1);
    EXPECT_EQ(data.Stretched[18], 1);
    EXPECT_EQ(data.Stretched[10], 5);
    // Five of the eight pixels are at level 10, so half the count is already reached there.
    EXPECT_EQ(data.Sky, 10);
}

TEST(HistogramDataTest, LargePictureIsSampledOnASquareGrid) {
    // 2000 x 1000 = 2 million pixels: step 1 (sqrt 2 -> 1); 3000 x 1500 = 4.5 million: step 2.
    EXPECT_EQ(Total(HistogramData::OfPicture(MakePicture(2000, 1000, 0, 5).Bytes, 2000, 1000, 8000).Stretched),
              2'000'000);
    // Step 2 keeps 1500 columns of 750 rows. The temporary picture lives until the whole
    // expression ends, so its bytes stay valid while they are counted.
    EXPECT_EQ(Total(HistogramData::OfPicture(MakePicture(3000, 1500, 0, 5).Bytes, 3000, 1500, 12000).Stretched),
              1500 * 750);
}

TEST(HistogramDataTest, MedianLevelIsTheBinWhereHalfTheCountIsReached) {
    EXPECT_EQ(HistogramData::MedianLevel(std::vector<int>{1, 1}), 0);
    EXPECT_EQ(HistogramData::MedianLevel(std::vector<int>{0, 2}), 1);
    // With a total of zero the half is reached at once, so empty counts give level 0, as does a
    // list without bins.
    EXPECT_EQ(HistogramData::MedianLevel(std::vector<int>{0, 0, 0}), 0);
    EXPECT_EQ(HistogramData::MedianLevel(std::vector<int>{}), 0);
    // The total is 7; the running count stays at 1 up to bin 2 and passes the half with 6 at bin
    // 3.
    EXPECT_EQ(HistogramData::MedianLevel(std::vector<int>{1, 0, 0, 5, 1}), 3);
}

} // namespace
} // namespace halvorn
