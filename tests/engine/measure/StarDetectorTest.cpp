/*
 * Checks star detection from the tile background up to the final star list, on drawn blocks,
 * generated star fields and real frames. The usual path is to build a FitsImage, compute its grid
 * of tile medians and noise, and pass both to Detect; the grid must come from a picture of the
 * same size. DetectWithDefaults takes the picture alone. Expected values come from geometry, from
 * the generator's true star list, or from a slow recomputation by sorting. The saturation level is
 * tested on its own, from header cards and a peak value. Tests on real frames skip themselves when
 * their folder is not found.
 */
#include "measure/StarDetector.h"

#include "common/NanOrder.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tbb/task_arena.h>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::StarFieldSettings;
using testing::SyntheticFrame;
using testing::SyntheticFrameSettings;
using testing::SyntheticStar;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Builds a picture with samples but no header cards. The factors are widened before multiplying,
// so the product is not formed in int. A width or height of 0 gives an empty sample array.
FitsImage Plane(int width, int height, float fill) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return image;
}

// Overwrites a rectangle without clipping it, so the caller must keep it inside the picture. Later
// calls win where rectangles overlap.
void Fill(FitsImage& image, int x0, int y0, int width, int height, float value) {
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            image.Data[static_cast<std::size_t>(y) * image.Width + x] = value;
        }
    }
}

// Detection with the frame analysis settings.
std::vector<Star> DetectAsFrameAnalysis(const FitsImage& image) {
    return StarDetector::DetectWithDefaults(image);
}

// The detection nearest to a true position, or none within the radius.
const Star* Nearest(const std::vector<Star>& stars, double x, double y, double radius) {
    // The comparison below is strict, so a star exactly at the radius does not count. The returned
    // pointer refers into the caller's vector and is valid only as long as that vector is left
    // unchanged.
    const Star* best = nullptr;
    double bestDistance = radius;
    for (const Star& star : stars) {
        const double distance = std::hypot(star.X - x, star.Y - y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &star;
        }
    }
    return best;
}

// A field of well separated stars whose peaks stand at least 30 noise units above a sloping sky.
SyntheticFrameSettings StarField(int width, int height, int count, std::uint64_t seed) {
    const double readNoise = 10;
    const double sky = 1000;
    const double noise = std::sqrt(readNoise * readNoise + sky);
    const double fwhm = 3.5;
    SyntheticStar unit{.Flux = 1, .Fwhm = fwhm};
    // PeakOf gives the peak of a star of flux 1, so dividing by it turns a wanted peak into a
    // flux. The noise here is sqrt(100 + 1000), about 33.2, which puts the faintest peak near 995
    // above the sky.
    const double fluxForPeak30 = 30 * noise / testing::PeakOf(unit);
    SyntheticFrameSettings settings{.Width = width,
                                    .Height = height,
                                    .Seed = seed,
                                    .SkyLevel = sky,
                                    .SkyGradientX = 0.08,
                                    .SkyGradientY = -0.05,
                                    .ReadNoise = readNoise,
                                    .ShotNoise = true};
    // The separation of 16 pixels is far above the match radius of 2 used with Nearest, so one
    // detection cannot be matched to two true stars.
    settings.Stars = RandomStarField(StarFieldSettings{.Count = count,
                                                       .Width = width,
                                                       .Height = height,
                                                       .Margin = 12,
                                                       .MinSeparation = 16,
                                                       .MinFlux = fluxForPeak30,
                                                       .MaxFlux = 20 * fluxForPeak30,
                                                       .Fwhm = fwhm,
                                                       .Seed = seed});
    return settings;
}

TEST(StarDetector, TileGridCoversThePictureWithNarrowerLastTiles) {
    // 300 x 200 with tiles of 256: two columns and one row; the right tile is 44 columns wide. Each sample holds
    // its column number, so each tile's median and spread tell which columns it covered.
    FitsImage image = Plane(300, 200, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            image.Data[static_cast<std::size_t>(y) * 300 + x] = static_cast<float>(x);
        }
    }
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    EXPECT_EQ(grid.Rows, 1);
    EXPECT_EQ(grid.Cols, 2);
    EXPECT_EQ(grid.TileSize, 256);
    ASSERT_EQ(grid.Medians.size(), 2u);
    EXPECT_FLOAT_EQ(grid.Medians[0], 127.5f); // columns 0 ... 255
    EXPECT_FLOAT_EQ(grid.Medians[1], 277.5f); // columns 256 ... 299
    // Left: deviations 0.5 ... 127.5 give a MAD of 64. Right: 0.5 ... 21.5 give 11, which the floor (half the
    // median positive noise) raises.
    const double leftNoise = 1.4826 * 64;
    const double rightNoise = 1.4826 * 11;
    EXPECT_FLOAT_EQ(grid.Noise[0], static_cast<float>(leftNoise));
    // The median of two noises is their mean: (94.89 + 16.31) / 2 = 55.60. Half of that, 27.80,
    // exceeds the right tile's own 16.31 and replaces it.
    EXPECT_FLOAT_EQ(grid.Noise[1], static_cast<float>(0.5 * (leftNoise + rightNoise) / 2));
}

// Uses a tilted plane because its median is known without sorting. The grid needs 1000 / 256 and
// 600 / 256 rounded up, so 4 columns and 3 rows, with the last of each cut short.
TEST(StarDetector, TileMediansFollowAKnownGradient) {
    FitsImage image = Plane(1000, 600, 0);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1000; ++x) {
            image.Data[static_cast<std::size_t>(y) * 1000 + x] = static_cast<float>(500 + 0.25 * x + 0.5 * y);
        }
    }
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    ASSERT_EQ(grid.Rows, 3);
    ASSERT_EQ(grid.Cols, 4);
    for (int r = 0; r < grid.Rows; ++r) {
        for (int c = 0; c < grid.Cols; ++c) {
            // A plane's median over a tile is its value at the tile's centre.
            const double centreX = (c * 256 + std::min(1000, (c + 1) * 256) - 1) / 2.0;
            const double centreY = (r * 256 + std::min(600, (r + 1) * 256) - 1) / 2.0;
            EXPECT_NEAR(grid.Medians[static_cast<std::size_t>(r * grid.Cols + c)], 500 + 0.25 * centreX + 0.5 * centreY,
                        0.5)
                << "tile " << r << "," << c;
        }
    }
}

// Checks every tile's median and noise (with the grid's floor) against their definitions, computed by sorting.
void ExpectTileStatisticsByDefinition(const FitsImage& image, int tileSize) {
    // The picture must have at least one tile with positive noise, because the floor is a median
    // over those and sortedMedian cannot take an empty list. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    const TileBackground grid = StarDetector::ComputeTileBackground(image, tileSize);
    const int width = image.Width;
    const int height = image.Height;
    ASSERT_EQ(grid.Rows, (height + tileSize - 1) / tileSize);
    ASSERT_EQ(grid.Cols, (width + tileSize - 1) / tileSize);
    // Takes its values by copy, so the caller's tile keeps its order. NanOrder puts NaN first,
    // which makes the median NaN once more than half the samples are NaN. An even count gives the
    // mean of the two middle values, computed in double.
    const auto sortedMedian = [](std::vector<double> values) {
        std::sort(values.begin(), values.end(), NanOrder{});
        const std::size_t k = values.size() / 2;
        return values.size() % 2 == 1 ? values[k] : (values[k - 1] + values[k]) / 2;
    };
    std::vector<float> noise;
    for (int r = 0; r < grid.Rows; ++r) {
        for (int c = 0; c < grid.Cols; ++c) {
            std::vector<double> tile;
            for (int y = r * tileSize; y < std::min(height, (r + 1) * tileSize); ++y) {
                for (int x = c * tileSize; x < std::min(width, (c + 1) * tileSize); ++x) {
                    tile.push_back(image.Data[static_cast<std::size_t>(y) * width + x]);
                }
            }
            const double median = sortedMedian(tile);
            // The tile is turned into absolute deviations in place, so its median must be taken
            // before this loop. The second sortedMedian call then yields the MAD, and 1.4826
            // scales it to the standard deviation of normally distributed noise.
            for (double& value : tile) {
                value = std::abs(value - median);
            }
            const std::size_t at = static_cast<std::size_t>(r * grid.Cols + c);
            const float expected = static_cast<float>(median);
            EXPECT_TRUE(grid.Medians[at] == expected || (std::isnan(grid.Medians[at]) && std::isnan(expected)))
                << "tile " << r << "," << c << ": " << grid.Medians[at] << " against " << expected;
            noise.push_back(static_cast<float>(1.4826 * sortedMedian(tile)));
        }
    }
    // The floor: half the median of the positive noises; NaN noise takes it too.
    std::vector<double> positive;
    for (const float value : noise) {
        // This comparison drops zeros and NaN alike, so flat or lost tiles do not pull the floor
        // down.
        if (value > 0) {
            positive.push_back(value);
        }
    }
    const auto floor = static_cast<float>(0.5 * sortedMedian(positive));
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // NaN is handled apart because std::max would return its first argument, the NaN, when the
        // comparison with the floor is false.
        EXPECT_EQ(grid.Noise[i], std::isnan(noise[i]) ? floor : std::max(noise[i], floor)) << "tile " << i;
    }
}

TEST(StarDetector, TileStatisticsFollowTheirDefinitionOnRoughData) {
    // Sky with stars, NaN holes and a few infinite samples, in tiles cut at the edges.
    SyntheticFrameSettings settings = StarField(700, 530, 60, 77);
    settings.RoundToIntegers = true;
    FitsImage image = std::move(MakeSyntheticFrame(settings).Image);
    // The step of 97 leaves remainder 1 when divided by 3, so every third hole is infinite and the
    // other two are NaN. Both ends of the sort order are thereby exercised.
    for (std::size_t i = 0; i < image.Data.size(); i += 97) {
        image.Data[i] = i % 3 == 0 ? std::numeric_limits<float>::infinity() : NaN;
    }
    // The last tile column spans 640 to 699, so its top tile now holds nothing but NaN: its median
    // is NaN and its noise takes the floor. The fill comes after the holes so that no infinity
    // survives there.
    Fill(image, 600, 0, 100, 140, NaN); // most of one corner tile lost
    ExpectTileStatisticsByDefinition(image, 128);
}

TEST(StarDetector, TileStatisticsFollowTheirDefinitionOnCameraData) {
    // Camera frames hold whole numbers from 0 to 65535; tiles with an odd and an even count of samples, a tile
    // clipped at both ends of the range, a sky so faint that half the samples are 0, and tiles where one sample
    // leaves the camera's range or is not whole.
    for (const double sky : {1000.0, 3.0}) {
        // With tiles of 128 the bottom right tile is 61 x 19, or 1159 samples, which is the odd
        // count; the other tiles have even counts.
        SyntheticFrameSettings settings = StarField(701, 531, 60, 78);
        settings.SkyLevel = sky;
        settings.ClipLevel = 65535;
        settings.RoundToIntegers = true;
        FitsImage image = std::move(MakeSyntheticFrame(settings).Image);
        // Together with the next fill this splits the first tile into 8192 samples of 65535 and
        // 8192 of 0. Its median is 32767.5, and each deviation is 32767.5 too, so neither value is
        // a whole number.
        Fill(image, 0, 0, 128, 64, 65535);
        Fill(image, 0, 64, 128, 64, 0);
        // The three odd samples go to three different tiles, so each kind of departure from whole
        // numbers in 0 to 65535 is met alone.
        image.Data[static_cast<std::size_t>(200) * 701 + 300] = 65536;
        image.Data[static_cast<std::size_t>(300) * 701 + 500] = -1;
        image.Data[static_cast<std::size_t>(450) * 701 + 100] = 1000.5f;
        SCOPED_TRACE(sky);
        ExpectTileStatisticsByDefinition(image, 128);
    }
}

TEST(StarDetector, AFlatPictureHasTheLeastNoiseAndNoStars) {
    const FitsImage image = Plane(400, 300, 1234.5f);
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    // The 400 x 300 picture gives 2 x 2 tiles. Their MAD is 0, so there is no positive noise to
    // derive a floor from, and the noise falls back to 1e-6 instead of 0.
    EXPECT_EQ(grid.Noise, std::vector<float>(4, 1e-6f));
    EXPECT_EQ(grid.Medians, std::vector<float>(4, 1234.5f));
    EXPECT_TRUE(DetectAsFrameAnalysis(image).empty());
}

// One bright block on a flat sky, with the smallest pixel count allowed and the number of stars
// that should remain.
struct ShapeCase {
    std::string Name;
    int Width;  // of the bright block
    int Height; //
    int MinPixels;
    int Expected; // stars found
};

class StarDetectorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(StarDetectorShapes, OpeningAndSizeLimitsDecideWhatCounts) {
    const ShapeCase& row = GetParam();
    FitsImage image = Plane(64, 64, 100);
    Fill(image, 20, 30, row.Width, row.Height, 500);
    // The 64 x 64 picture fits in a single tile. The block covers few of its 4096 samples, so the
    // median stays at the sky's 100.
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 128);
    const auto stars = StarDetector::Detect(image, grid, {.MinPixels = row.MinPixels});
    ASSERT_EQ(static_cast<int>(stars.size()), row.Expected);
    if (row.Expected == 1) {
        const int count = row.Width * row.Height;
        // The sigmas are copied from the result, so this comparison checks only their link to
        // Ellip. The rest is exact: a 3 x 3 block centres on (21, 31), has flux 400 * 9 = 3600,
        // and an Fwhm of about 3.39, the diameter of a circle with the block's area.
        EXPECT_EQ(stars[0], (Star{.X = 20 + (row.Width - 1) / 2.0,
                                  .Y = 30 + (row.Height - 1) / 2.0,
                                  .Flux = 400.0 * count,
                                  .SigmaMajor = stars[0].SigmaMajor,
                                  .SigmaMinor = stars[0].SigmaMinor,
                                  .Ellip = 1 - stars[0].SigmaMinor / stars[0].SigmaMajor,
                                  .Fwhm = 2 * std::sqrt(count / std::numbers::pi),
                                  .Background = 100}));
    }
}

// The line and the column hold 20 pixels, well over the limit of 3, yet must vanish: only their
// width of one pixel rules them out. The 2 x 2 square is wide enough, so there the pixel limit
// alone decides.
INSTANTIATE_TEST_SUITE_P(Rows, StarDetectorShapes,
                         ::testing::Values(ShapeCase{"HotPixel", 1, 1, 3, 0}, ShapeCase{"Line", 20, 1, 3, 0},
                                           ShapeCase{"Column", 1, 20, 3, 0},
                                           ShapeCase{"SquareOfFourDroppedAtFive", 2, 2, 5, 0},
                                           ShapeCase{"SquareOfFourKeptAtThree", 2, 2, 3, 1},
                                           ShapeCase{"Block", 3, 3, 5, 1}),
                         [](const auto& info) { return info.param.Name; });

TEST(StarDetector, RegionsAboveTheLargestSizeAreDropped) {
    // Exactly 5000 pixels stays; 5001 (a 49 x 102 block with three more pixels along its top) is dropped.
    FitsImage image = Plane(400, 300, 0);
    Fill(image, 10, 10, 50, 100, 100);
    Fill(image, 200, 10, 49, 102, 100);
    // Row 112 touches the block's last row, 111, so the three pixels join that region and raise it
    // from 4998 to 5001.
    Fill(image, 210, 112, 3, 1, 100);
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 512);
    const auto stars = StarDetector::Detect(image, grid, {.MaxPixels = 5000});
    ASSERT_EQ(stars.size(), 1u);
    // The surviving block spans columns 10 to 59, which centre on 34.5, and its flux is 100 *
    // 5000.
    EXPECT_DOUBLE_EQ(stars[0].X, 34.5);
    EXPECT_DOUBLE_EQ(stars[0].Flux, 500000);
}

TEST(StarDetector, FindsTheStarsOfAGeneratedFieldWithAccurateCentroids) {
    const SyntheticFrameSettings settings = StarField(1024, 768, 250, 42);
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const auto stars = DetectAsFrameAnalysis(frame.Image);
    // The sky under a star is that at the centre of its tile (tiles of 256 cut at 1024 x 768: all whole).
    const auto tileSky = [&](double x, double y) {
        const double tileX = std::floor(x / 256) * 256 + 127.5;
        const double tileY = std::floor(y / 256) * 256 + 127.5;
        return settings.SkyLevel + settings.SkyGradientX * (tileX - 511.5) + settings.SkyGradientY * (tileY - 383.5);
    };
    // The faintest stars peak at 30 noise units; from twice that flux the centroid is held to 0.1 px (fainter
    // ones lose it to noise in the pixels at the detection's edge, which only the threshold decides).
    const double brightFlux = 2 * std::min_element(frame.Stars.begin(), frame.Stars.end(), [](auto& a, auto& b) {
                                      return a.Flux < b.Flux;
                                  })->Flux;
    int found = 0;
    int bright = 0;
    int accurate = 0;
    for (const SyntheticStar& truth : frame.Stars) {
        if (const Star* star = Nearest(stars, truth.X, truth.Y, 2.0)) {
            ++found;
            const double error = std::hypot(star->X - truth.X, star->Y - truth.Y);
            EXPECT_LT(error, 0.25);
            if (truth.Flux >= brightFlux) {
                ++bright;
                accurate += error <= 0.1;
            }
            // A star near a tile's edge may take its sky from the neighbouring tile that holds its box's centre.
            double skyError = Infinity;
            for (const double dx : {-2.0, 0.0, 2.0}) {
                for (const double dy : {-2.0, 0.0, 2.0}) {
                    skyError = std::min(skyError, std::abs(star->Background - tileSky(star->X + dx, star->Y + dy)));
                }
            }
            EXPECT_LT(skyError, 3);
            EXPECT_GT(star->Flux, 0);
            EXPECT_FALSE(star->Saturated);
        }
    }
    const int total = static_cast<int>(frame.Stars.size());
    // Stars that were not matched are skipped in the loop above, so this count is what keeps an
    // empty result from passing.
    EXPECT_GE(found, 0.95 * total) << found << " of " << total;
    EXPECT_GT(bright, total / 2);
    EXPECT_GE(accurate, 0.95 * bright) << accurate << " of " << bright << " within 0.1 px";
    // Nothing but stars: every detection lies on a true star.
    int spurious = 0;
    for (const Star& star : stars) {
        spurious += std::none_of(frame.Stars.begin(), frame.Stars.end(), [&](const SyntheticStar& truth) {
            return std::hypot(star.X - truth.X, star.Y - truth.Y) < 2.0;
        });
    }
    EXPECT_EQ(spurious, 0);
}

TEST(StarDetector, MeasuresElongationAlongTheStarsAxis) {
    SyntheticFrameSettings settings{.Width = 200, .Height = 200, .Seed = 3, .ReadNoise = 5};
    settings.Stars = {{.X = 100.2, .Y = 99.7, .Flux = 400000, .Fwhm = 6, .Elongation = 2, .AngleDeg = 30}};
    const auto stars = DetectAsFrameAnalysis(MakeSyntheticFrame(settings).Image);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_NEAR(stars[0].X, 100.2, 0.05);
    EXPECT_NEAR(stars[0].Y, 99.7, 0.05);
    EXPECT_GT(stars[0].Ellip, 0.3);
    // With Ellip as 1 - minor / major, a ratio of 1.5 already means at least 0.33. The bounds sit
    // well below the generated elongation of 2, leaving room for pixel and threshold effects.
    EXPECT_GT(stars[0].SigmaMajor, 1.5 * stars[0].SigmaMinor);
    // These four fields must stay NaN after detection, so that a reader can tell them from a
    // measured value.
    EXPECT_TRUE(std::isnan(stars[0].WEllip) && std::isnan(stars[0].WAngle) && std::isnan(stars[0].WFwhm) &&
                std::isnan(stars[0].ApFlux));
}

// The slope alone lifts samples at the side of a full tile about 0.05 * 128 = 6.4 above its
// median. Neither that nor the noise peaks among a million samples may pass for a star.
TEST(StarDetector, PureNoiseAndSkyGiveNoStars) {
    SyntheticFrameSettings settings{.Width = 1200, .Height = 900, .Seed = 9, .SkyGradientX = 0.05, .ShotNoise = true};
    EXPECT_TRUE(DetectAsFrameAnalysis(MakeSyntheticFrame(settings).Image).empty());
}

TEST(StarDetector, FlagsStarsClippedAtTheSensorsRange) {
    SyntheticFrameSettings settings = StarField(600, 400, 40, 17);
    for (std::size_t i = 0; i < settings.Stars.size(); i += 2) {
        settings.Stars[i].Flux = 3e6; // far past the clip level
    }
    settings.ClipLevel = 65535;
    settings.RoundToIntegers = true;
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    const auto stars = DetectAsFrameAnalysis(frame.Image);
    int checked = 0;
    for (std::size_t i = 0; i < frame.Stars.size(); ++i) {
        if (const Star* star = Nearest(stars, frame.Stars[i].X, frame.Stars[i].Y, 2.0)) {
            // Even indexes were brightened, so this relies on frame.Stars keeping the order of
            // settings.Stars. The others peak at no more than 20 * 30 * 33.2, about 19900 above
            // the sky, far below 58981.5.
            EXPECT_EQ(star->Saturated, i % 2 == 0) << "star " << i;
            ++checked;
        }
    }
    // Demands 36 of the 40 stars, since the loop checks nothing for a star without a match.
    EXPECT_GE(checked, 36);
}

TEST(StarDetector, ResultsDoNotDependOnTheNumberOfThreads) {
    const SyntheticFrame frame = MakeSyntheticFrame(StarField(1500, 1100, 400, 5));
    const auto run = [&](int threads) {
        // The arena caps the number of threads for work started inside execute, so both steps must
        // run in there. The later comparisons are exact, which means that sums may not depend on
        // how the work was split.
        tbb::task_arena arena(threads);
        std::pair<TileBackground, std::vector<Star>> result;
        arena.execute([&] {
            result.first = StarDetector::ComputeTileBackground(frame.Image, 256);
            result.second = StarDetector::Detect(frame.Image, result.first, {});
        });
        return result;
    };
    const auto single = run(1);
    const auto many = run(8);
    // Rules out two empty lists that would compare as equal.
    EXPECT_GT(single.second.size(), 300u);
    EXPECT_EQ(single.first, many.first);
    EXPECT_EQ(single.second, many.second);
}

TEST(StarDetector, StarsComeInRasterOrderOfTheirRegionsFirstPixel) {
    FitsImage image = Plane(100, 100, 0);
    Fill(image, 60, 10, 3, 3, 50); // first row 10
    Fill(image, 10, 11, 3, 3, 50); // first row 11, further left
    Fill(image, 40, 10, 3, 3, 50); // first row 10, left of the first block
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    const auto stars = StarDetector::Detect(image, grid, {});
    ASSERT_EQ(stars.size(), 3u);
    // The centre of a 3 x 3 block is its left column plus 1. Row 10 comes before row 11, and
    // within row 10 column 40 before 60, so neither the drawing order nor X alone explains the
    // result.
    EXPECT_EQ(stars[0].X, 41);
    EXPECT_EQ(stars[1].X, 61);
    EXPECT_EQ(stars[2].X, 11);
}

TEST(StarDetector, BayerFramesAreMeasuredOnTheBinnedPlane) {
    SyntheticFrameSettings settings = StarField(1024, 800, 60, 23);
    for (SyntheticStar& star : settings.Stars) {
        star.Fwhm = 6;
        // Widening from 3.5 to 6 spreads the light over (6 / 3.5)^2 = 2.9 times the area, so four
        // times the flux keeps the peaks at least as high as before.
        star.Flux *= 4;
    }
    settings.Bayer = testing::SyntheticBayer{.Pattern = "GRBG", .GainRed = 0.6, .GainGreen = 1, .GainBlue = 0.8};
    const SyntheticFrame frame = MakeSyntheticFrame(settings);
    // The 1024 x 800 mosaic is halved in both directions, and the true positions are compared with
    // detections directly, so they must be in binned pixels as well.
    ASSERT_EQ(frame.Image.Width, 512);
    ASSERT_EQ(frame.Image.Height, 400);
    const auto stars = DetectAsFrameAnalysis(frame.Image);
    int found = 0;
    for (const SyntheticStar& truth : frame.Stars) {
        if (const Star* star = Nearest(stars, truth.X, truth.Y, 1.0)) {
            ++found;
            EXPECT_NEAR(star->X, truth.X, 0.15);
            EXPECT_NEAR(star->Y, truth.Y, 0.15);
        }
    }
    EXPECT_GE(found, 0.95 * static_cast<double>(frame.Stars.size()));
}

struct TinyCase {
    std::string Name;
    int Width;
    int Height;
    float Fill;
    int Rows; // expected grid
    int Cols;
};

class StarDetectorTiny : public ::testing::TestWithParam<TinyCase> {};

TEST_P(StarDetectorTiny, SmallOrEmptyPicturesGiveAGridAndNoStars) {
    const TinyCase& row = GetParam();
    const FitsImage image = Plane(row.Width, row.Height, row.Fill);
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    EXPECT_EQ(grid.Rows, row.Rows);
    EXPECT_EQ(grid.Cols, row.Cols);
    EXPECT_EQ(grid.Medians.size(), static_cast<std::size_t>(row.Rows * row.Cols));
    // None of these pictures yields a positive noise: they are flat, or all NaN. Each tile
    // therefore takes the least noise, and the empty picture has no tile to check.
    for (const float noise : grid.Noise) {
        EXPECT_EQ(noise, 1e-6f);
    }
    // A limit of one pixel makes sure that the size limit is not what keeps these pictures free of
    // stars.
    EXPECT_TRUE(StarDetector::Detect(image, grid, {.MinPixels = 1}).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, StarDetectorTiny,
                         ::testing::Values(TinyCase{"Empty", 0, 0, 0, 0, 0}, TinyCase{"OnePixel", 1, 1, 7, 1, 1},
                                           TinyCase{"OneRow", 5, 1, 7, 1, 1}, TinyCase{"TwoByTwo", 2, 2, 7, 1, 1},
                                           TinyCase{"AllNan", 300, 50, NaN, 1, 2}),
                         [](const auto& info) { return info.param.Name; });

// A size without samples counts as an empty picture, not as a mismatch. A sample array that is
// present but of the wrong length is refused with an exception instead.
TEST(StarDetector, AHeaderOnlyPictureHasAnEmptyGridAndNoStars) {
    FitsImage image;
    image.Width = 4000;
    image.Height = 3000;
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    EXPECT_EQ(grid.Rows, 0);
    EXPECT_EQ(grid.Cols, 0);
    EXPECT_TRUE(StarDetector::Detect(image, grid, {}).empty());
}

TEST(StarDetector, NanSamplesAreNeverStarsAndInfiniteOnesGiveNoBrokenStar) {
    FitsImage image = Plane(100, 100, 10);
    Fill(image, 0, 0, 100, 25, NaN); // a quarter of the picture lost: NaN sorts lowest, the median stays 10
    Fill(image, 20, 70, 3, 3, 900);  // a star
    Fill(image, 60, 70, 3, 3, std::numeric_limits<float>::infinity()); // an infinite block
    // Nine samples of the largest float sum to about 3.1e39, beyond float but well within double,
    // so the flux must be summed in double to stay finite.
    Fill(image, 80, 80, 3, 3, std::numeric_limits<float>::max());      // the largest float
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 256);
    const auto stars = StarDetector::Detect(image, grid, {.SaturationLevel = 58981.5});
    // The infinite block is left out altogether, since its flux and centroid could not be finite.
    // The star at row 70 comes first, then the block at row 80.
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[0].X, 21);
    EXPECT_FALSE(stars[0].Saturated);
    EXPECT_EQ(stars[1].X, 81);
    EXPECT_EQ(stars[1].Y, 81);
    EXPECT_TRUE(std::isfinite(stars[1].Flux));
    EXPECT_TRUE(stars[1].Saturated);
}

TEST(StarDetector, AGridOfAnotherPictureOrAMismatchedPlaneIsRefused) {
    const FitsImage image = Plane(300, 200, 1);
    const TileBackground grid = StarDetector::ComputeTileBackground(image, 128);
    const FitsImage other = Plane(600, 200, 1);
    // The grid for 300 columns has 3 tiles across, while 600 columns need 5, so its tiles cannot
    // be matched to this picture.
    EXPECT_THROW(StarDetector::Detect(other, grid, {}), std::invalid_argument);
    FitsImage broken = Plane(300, 200, 1);
    // The array still holds 60000 samples, but 300 x 201 asks for 60300.
    broken.Height = 201;
    EXPECT_THROW(StarDetector::ComputeTileBackground(broken, 256), std::invalid_argument);
    EXPECT_THROW(StarDetector::ComputeTileBackground(image, 0), std::invalid_argument);
}

struct SaturationCase {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Cards; // header cards; SATURATE, BITPIX, BZERO, BSCALE, ...
    double Peak;
    double Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SaturationCase. It makes failures print the row's name.
void PrintTo(const SaturationCase& row, std::ostream* out) {
    *out << row.Name;
}

class StarDetectorSaturation : public ::testing::TestWithParam<SaturationCase> {};

TEST_P(StarDetectorSaturation, LevelComesFromTheHeaderTheSampleFormatOrTheSensorsRange) {
    const SaturationCase& row = GetParam();
    FitsImage image;
    // The header gets its case-insensitive map before any card is stored. The picture has no
    // samples: the peak is passed in separately, so a row can pair any peak with any cards.
    image.Header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : row.Cards) {
        image.Header[keyword] = value;
    }
    EXPECT_DOUBLE_EQ(StarDetector::SaturationLevel(image, row.Peak), row.Expected);
}

using Cards = std::vector<std::pair<std::string, std::string>>;
// Unsigned samples stored as signed ones with an offset: the highest value is 32767 + 32768 =
// 65535, and 0.9 of it is 58981.5.
const Cards Unsigned16{{"BITPIX", "16"}, {"BZERO", "32768"}, {"BSCALE", "1"}};

// The rows fix an order of precedence. A positive numeric SATURATE wins and is scaled by 0.95;
// then a stated white level or the range of an integer format, scaled by 0.9; then a guess from
// the peak. That guess takes the range the peak fits in, so 256 gives 0.9 * 4095 = 3685.5, while a
// peak of at most 1 gives infinity, which no finite sample reaches. Scaled formats use their
// highest physical value, such as 255 * 4 + 100 = 1120, and a negative BSCALE turns the lowest
// stored value into the highest.
INSTANTIATE_TEST_SUITE_P(
    Rows, StarDetectorSaturation,
    ::testing::Values(SaturationCase{"Header", {{"SATURATE", "65535"}}, 100, 62258.25},
                      SaturationCase{"SixteenBit", {}, 40000, 58981.5},
                      SaturationCase{"UnitScaled", {}, 1.0, Infinity},
                      SaturationCase{"EightBit", {}, 200, 229.5},
                      SaturationCase{"TwelveBit", {}, 256, 3685.5},
                      SaturationCase{"FourteenBit", {}, 16383, 14744.7},
                      SaturationCase{"AboveSixteenBit", {}, 70000, 63000},
                      SaturationCase{"ZeroSaturateIgnored", {{"SATURATE", "0"}}, 40000, 58981.5},
                      SaturationCase{"TextSaturateIgnored", {{"SATURATE", "high"}}, 40000, 58981.5},
                      SaturationCase{"NoPeak", {}, 0, Infinity},
                      // A 16-bit frame whose binned peak looks like a 14-bit camera's keeps the 16-bit level.
                      SaturationCase{"UnsignedSixteenBitDimPeak", Unsigned16, 15857, 58981.5},
                      SaturationCase{"UnsignedSixteenBitNoPeak", Unsigned16, 0, 58981.5},
                      SaturationCase{"SaturateBeatsTheFormat",
                                     {{"BITPIX", "16"}, {"BZERO", "32768"}, {"SATURATE", "40000"}}, 100, 38000},
                      SaturationCase{"SignedSixteenBit", {{"BITPIX", "16"}}, 20000, 0.9 * 32767},
                      SaturationCase{"Bytes", {{"BITPIX", "8"}}, 20, 229.5},
                      SaturationCase{"ScaledBytes", {{"BITPIX", "8"}, {"BSCALE", "4"}, {"BZERO", "100"}}, 20,
                                     0.9 * 1120},
                      SaturationCase{"NegativeScale", {{"BITPIX", "16"}, {"BSCALE", "-1"}}, 20, 0.9 * 32768},
                      SaturationCase{"UnsignedThirtyTwoBit", {{"BITPIX", "32"}, {"BZERO", "2147483648"}}, 20,
                                     0.9 * 4294967295.0},
                      SaturationCase{"StatedWhiteLevel", {{"BITPIX", "16"}, {"WHITELEV", "16383"}}, 20, 14744.7},
                      SaturationCase{"FloatKeepsThePeakGuess", {{"BITPIX", "-32"}, {"BZERO", "32768"}}, 16383,
                                     14744.7},
                      SaturationCase{"FloatUnitScaled", {{"BITPIX", "-32"}}, 1.0, Infinity}),
    [](const auto& info) { return info.param.Name; });

// A frame of the M 94 night whose brightest star (about half the 16-bit range in one pixel) leaves the binned
// plane's peak below 16,384: it is no 14-bit frame, and none of its stars is near saturation.
TEST(StarDetector, ARealSixteenBitFrameWithADimPeakKeepsItsFormatsLevel) {
    const std::string folder = testing::SharedDataFolder("osc-m94");
    // An empty folder name means the frames are not available; the skip ends the test here, before
    // the read.
    if (folder.empty()) {
        GTEST_SKIP() << "the osc-m94 frames are not here";
    }
    const FitsImage image =
        FitsReader::Read(std::filesystem::path(folder) / "Light_M 94_10.0s_IRCUT_20250326-212221.fit.fz");
    // Confirms the premise: from this peak alone the level would be guessed as 14744.7, so the
    // next check passes only if the header's format is used.
    ASSERT_LT(Stats::MaxOrZero(image.Data), 16383);
    EXPECT_DOUBLE_EQ(StarDetector::SaturationLevel(image, Stats::MaxOrZero(image.Data)), 58981.5);
    const auto stars = DetectAsFrameAnalysis(image);
    // Needed because none_of is true for an empty list.
    ASSERT_FALSE(stars.empty());
    EXPECT_TRUE(std::none_of(stars.begin(), stars.end(), [](const Star& star) { return star.Saturated; }));
}

TEST(StarDetector, RealOneShotColourFramesGiveStars) {
    const std::string folder = testing::SharedDataFolder("osc-ngc7023");
    if (folder.empty()) {
        GTEST_SKIP() << "the osc-ngc7023 frames are not here";
    }
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only the last extension counts, so a name ending in .fit.fz is passed over here.
        if (entry.path().extension() != ".fit") {
            continue;
        }
        const FitsImage image = FitsReader::Read(entry.path());
        ASSERT_EQ(image.Width, 540) << entry.path();
        ASSERT_EQ(image.Height, 960) << entry.path();
        const auto stars = DetectAsFrameAnalysis(image);
        EXPECT_GE(stars.size(), 10u) << entry.path();
        for (const Star& star : stars) {
            EXPECT_TRUE(star.X >= 0 && star.X < image.Width && star.Y >= 0 && star.Y < image.Height);
            EXPECT_GT(star.Flux, 0);
        }
        ++frames;
    }
    // The directory may be listed in any order, so nothing above depends on it. The count makes
    // sure that all six frames were read and that an empty folder does not pass.
    EXPECT_EQ(frames, 6);
}

} // namespace
} // namespace halvorn
