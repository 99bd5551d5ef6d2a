/*
 * Checks how a stack file becomes the balanced planes an editor shows, and how the matching stars
 * file is found. A read goes from the header and samples to a sky level per plane, then each
 * colour plane is scaled by its gain and moved to the green sky. A preview can be made straight
 * from the read planes and must equal the one from the balanced planes. Most tests write small
 * FITS files to a temporary folder and read them back, so the writer's handling of NaN is part of
 * what they see.
 */
#include "workflow/EditorPlanes.h"

#include "edit/EditLayer.h"

#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void Write(const fs::path& path, const std::vector<std::vector<float>>& planes, int width, int height,
           const FitsWriter::Cards& cards = {}) {
    // The spans only point into the caller's planes, which live until the write is done.
    const std::vector<std::span<const float>> views(planes.begin(), planes.end());
    FitsWriter::WritePlanes(path, views, width, height, &cards);
}

// A 4 x 2 plane with the given sky and one brighter pixel.
std::vector<float> Plane(float sky, float peak) {
    // Seven of the eight samples hold the sky value, so the sky found for such a plane is exactly
    // that value. Index 5 is the second pixel of the second row.
    std::vector<float> plane(8, sky);
    plane[5] = peak;
    return plane;
}

struct SkyCase {
    const char* Name;
    std::vector<float> Values;
    double Expected;
};

class EditorPlanesSky : public ::testing::TestWithParam<SkyCase> {};

// Zeros, NaN and infinities are left out before the middle is taken; negative values count. An
// even number of values takes the upper of the two middle ones without averaging: 1, 2, 3, 4 gives
// 3. When nothing is left to count, the sky is 0.
TEST_P(EditorPlanesSky, IsTheUpperMiddleOfTheCountedValues) {
    EXPECT_DOUBLE_EQ(EditorPlanes::SkyOf(GetParam().Values), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorPlanesSky,
    ::testing::Values(SkyCase{"Odd", {3, 1, 2}, 2}, SkyCase{"EvenTakesTheUpper", {4, 1, 3, 2}, 3},
                      SkyCase{"SkipsZeroAndNotFinite", {0, NaN, 5, Inf, -Inf, 7, 0, 6}, 6},
                      SkyCase{"AllZero", {0, 0, 0, 0}, 0}, SkyCase{"Empty", {}, 0},
                      SkyCase{"Negative", {-3, -1, -2}, -2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EditorPlanes, SamplesEveryKthValueOfALargePlane) {
    // With 600,000 values every third is taken: values at 1 mod 3 and 2 mod 3 are never looked at.
    std::vector<float> plane(600000);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // The sampled positions hold 10 to 16 and the rest 1000. If every value were counted, two
        // thirds of them would be 1000 and the sky would be too, far above the limit of 20.
        plane[i] = i % 3 == 0 ? 10.0f + static_cast<float>(i % 7) : 1000.0f;
    }
    EXPECT_LT(EditorPlanes::SkyOf(plane), 20.0);
}

// The preview made from the read planes is the preview of the balanced planes, bit for bit, with their peak.
struct PreviewCase {
    const char* Name;
    int Planes;
    int Width;
    int Height;
    int PreviewSize;
};

class EditorPlanesPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(EditorPlanesPreview, IsThePreviewOfTheBalancedPlanes) {
    const PreviewCase& c = GetParam();
    testing::TempDir folder;
    const fs::path file = folder / "stack.fits";
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(c.Planes));
    for (int p = 0; p < c.Planes; ++p) {
        planes[p].resize(static_cast<std::size_t>(c.Width) * c.Height);
        for (int y = 0; y < c.Height; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                // A sky with a gradient and noise, an uncovered border of zeros, a NaN, a bright star near the
                // bottom stored rows (which a preview may leave out).
                const auto i = static_cast<std::size_t>(y) * c.Width + x;
                // The noise comes from the index, so it takes whole values from 0 to 12 and is the
                // same on every run. Each plane has its own sky, about 100, 200 and 300, so that
                // balancing has something to move.
                planes[p][i] = x < 3 ? 0.0f
                                     : 100.0f * static_cast<float>(p + 1) + 0.01f * static_cast<float>(x + 2 * y) +
                                           static_cast<float>((i * 7919) % 13);
            }
        }
        planes[p][static_cast<std::size_t>(c.Width) * c.Height / 2] = NaN;
        // This is the first stored row, one pixel in from the right edge. The peak must include
        // this star even where the preview's pixels do not cover its row.
        planes[p][static_cast<std::size_t>(c.Width) * 0 + c.Width - 2] = 9000.0f + static_cast<float>(p);
    }
    Write(file, planes, c.Width, c.Height, {{"XKGAINR", "1.3"}, {"XKGAINB", "0.8"}});

    // The stack is read afresh for each way, so nothing one of them does to its planes can reach
    // the other.
    const BalancedPreview preview = EditorPlanes::PreviewOf(EditorPlanes::ReadStack(file), c.PreviewSize);
    const BalancedPlanes balanced = EditorPlanes::Balanced(EditorPlanes::ReadStack(file));
    EXPECT_EQ(balanced, EditorPlanes::BalancedStackPlanes(file));
    // The layer makes its preview from planes that are already balanced, which is the longer way
    // to the same result. The comparisons are exact, so a change in rounding or in the order of
    // the arithmetic on either side fails here.
    const EditLayer layer(balanced.Planes, balanced.Width, balanced.Height, c.PreviewSize, false);
    EXPECT_EQ(preview.Width, layer.PreviewWidth());
    EXPECT_EQ(preview.Height, layer.PreviewHeight());
    EXPECT_EQ(preview.Planes, layer.PreviewPlanes());
    EXPECT_EQ(preview.Peak, layer.Peak());
}

// The sizes cover a preview smaller than the picture, one the picture already fits into, and sides
// that are not multiples of the preview size. The mono case has no colours to balance.
INSTANTIATE_TEST_SUITE_P(Cases, EditorPlanesPreview,
                         ::testing::Values(PreviewCase{"Colour", 3, 61, 43, 16}, PreviewCase{"Mono", 1, 50, 40, 16},
                                           PreviewCase{"WithinThePreview", 3, 30, 20, 64},
                                           PreviewCase{"RowsLeftOver", 3, 64, 47, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ShapeCase {
    const char* Name;
    int Planes;
    FitsWriter::Cards Cards;
    bool Settled; // the header alone gives the shape
};

class EditorPlanesShape : public ::testing::TestWithParam<ShapeCase> {};

// A single plane that names a Bayer pattern cannot be settled by the header, because the pattern
// is checked against the samples before the plane is split into colours. Three planes are already
// colour, so a pattern left in their header changes nothing.
TEST_P(EditorPlanesShape, TheHeaderGivesTheShapeOfTheReadStackOrNone) {
    const ShapeCase& c = GetParam();
    testing::TempDir folder;
    const fs::path file = folder / "stack.fits";
    constexpr int Width = 12;
    constexpr int Height = 8;
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(c.Planes));
    for (std::vector<float>& plane : planes) {
        plane.resize(static_cast<std::size_t>(Width) * Height);
        // Counting from 1 keeps zeros out of the planes, since a zero would read as a missing
        // sample.
        std::iota(plane.begin(), plane.end(), 1.0f);
    }
    Write(file, planes, Width, Height, c.Cards);
    const std::optional<StackShape> shape = EditorPlanes::ShapeOf(FitsReader::ReadHeaderOnly(file));
    if (!c.Settled) {
        EXPECT_EQ(shape, std::nullopt);
        return;
    }
    ASSERT_TRUE(shape.has_value());
    // Both overloads must agree, so that a caller can use the header's shape without reading the
    // samples.
    EXPECT_EQ(*shape, EditorPlanes::ShapeOf(EditorPlanes::ReadStack(file)));
    EXPECT_EQ(shape->Planes, c.Planes);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorPlanesShape,
                         ::testing::Values(ShapeCase{"Mono", 1, {}, true}, ShapeCase{"Colour", 3, {}, true},
                                           ShapeCase{"ColourNamingAPattern", 3, {{"BAYERPAT", "RGGB"}}, true},
                                           ShapeCase{"RawColourMosaic", 1, {{"BAYERPAT", "RGGB"}}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each sample becomes (value - own sky) * gain + green sky. The red peak gives (300 - 100) * 2 +
// 200 = 600 and the blue one (90 - 50) * 0.5 + 200 = 220. Green has gain 1 and is moved to its own
// sky, so it keeps 260.
TEST(EditorPlanes, ColourPlanesAreBalancedByTheStackersGains) {
    testing::TempDir folder;
    const fs::path file = folder / "stack.fits";
    Write(file, {Plane(100, 300), Plane(200, 260), Plane(50, 90)}, 4, 2, {{"XKGAINR", "2"}, {"XKGAINB", "0.5"}});
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(file);
    ASSERT_EQ(planes.Planes.size(), 3u);
    EXPECT_EQ(planes.Width, 4);
    EXPECT_EQ(planes.Height, 2);
    // The sky levels are those measured before balancing; afterwards all three planes share the
    // green level of 200.
    EXPECT_EQ(planes.Sky, (std::vector<double>{100, 200, 50}));
    // No XKGAING: green keeps 1.
    EXPECT_EQ(planes.Gains, (std::vector<double>{2, 1, 0.5}));
    EXPECT_FALSE(planes.Debayered);
    EXPECT_FLOAT_EQ(planes.Planes[0][0], 200);
    EXPECT_FLOAT_EQ(planes.Planes[0][5], (300 - 100) * 2 + 200);
    EXPECT_FLOAT_EQ(planes.Planes[1][5], 260);
    EXPECT_FLOAT_EQ(planes.Planes[2][5], (90 - 50) * 0.5 + 200);
}

struct GainCase {
    const char* Name;
    std::string Value;
};

class EditorPlanesBadGain : public ::testing::TestWithParam<GainCase> {};

// A gain of 0 would flatten the plane and a negative one would turn it upside down, so these count
// as 1, as does text that is not a number. The red plane is still moved to the green sky: 300 -
// 100 + 200 = 400.
TEST_P(EditorPlanesBadGain, CountsAsOne) {
    testing::TempDir folder;
    const fs::path file = folder / "stack.fits";
    Write(file, {Plane(100, 300), Plane(200, 260), Plane(50, 90)}, 4, 2, {{"XKGAINR", GetParam().Value}});
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(file);
    EXPECT_EQ(planes.Gains[0], 1.0);
    EXPECT_FLOAT_EQ(planes.Planes[0][5], 300 - 100 + 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorPlanesBadGain,
                         ::testing::Values(GainCase{"Zero", "0"}, GainCase{"Negative", "-1.5"},
                                           GainCase{"NotANumber", "'high'"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The counted values are 10, 10, 10, 10, 12 and 30, whose upper middle is 10, and that fills the
// two gaps. The red gain of 3 in the header must have no effect on a single plane.
TEST(EditorPlanes, AMonoPlaneOnlyGetsItsSkyForMissingSamples) {
    testing::TempDir folder;
    const fs::path file = folder / "mono.fits";
    // The writer stores NaN as 0, which reads back as a missing sample too.
    Write(file, {{0, 10, 10, 12, NaN, 10, 30, 10}}, 4, 2, {{"XKGAINR", "3"}});
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(file);
    ASSERT_EQ(planes.Planes.size(), 1u);
    EXPECT_EQ(planes.Gains, std::vector<double>{1});
    EXPECT_EQ(planes.Planes[0], (std::vector<float>{10, 10, 10, 12, 10, 10, 30, 10}));
}

// With nothing to count the sky is 0, so filling the missing samples with it leaves them 0. The
// red gain changes nothing either, as (0 - 0) * 2 + 0 is still 0.
TEST(EditorPlanes, AllZeroPlanesStayZero) {
    testing::TempDir folder;
    const fs::path mono = folder / "mono.fits";
    const fs::path colour = folder / "colour.fits";
    const std::vector<float> zero(8, 0.0f);
    Write(mono, {zero}, 4, 2);
    Write(colour, {zero, zero, zero}, 4, 2, {{"XKGAINR", "2"}});
    EXPECT_EQ(EditorPlanes::BalancedStackPlanes(mono).Planes, (std::vector<std::vector<float>>{zero}));
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(colour);
    EXPECT_EQ(planes.Sky, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(planes.Planes, (std::vector<std::vector<float>>{zero, zero, zero}));
}

TEST(EditorPlanes, ARawMosaicIsDemosaicedBilinearlyAtFullSize) {
    testing::TempDir folder;
    const fs::path file = folder / "light.fits";
    constexpr int Width = 8;
    constexpr int Height = 6;
    std::vector<float> mosaic(Width * Height);
    // The values run from 100 to 147, so no sample is taken for a missing one.
    std::iota(mosaic.begin(), mosaic.end(), 100.0f);
    Write(file, {mosaic}, Width, Height, {{"BAYERPAT", "RGGB"}});
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(file);
    EXPECT_TRUE(planes.Debayered);
    EXPECT_EQ(planes.Width, Width);
    EXPECT_EQ(planes.Height, Height);
    ASSERT_EQ(planes.Planes.size(), 3u);
    FitsHeader header = MakeCaseInsensitiveHeader();
    header["BAYERPAT"] = "RGGB";
    // The layout is found and validated from the same samples as the file holds, so the expected
    // planes are split with the pattern that the reader should settle on.
    const BayerLayout layout = BayerLayout::From(header)->Validate(mosaic, Width, Height).Layout;
    const std::vector<FloatBuffer> expected = Debayer::Bilinear(mosaic, Width, Height, layout);
    for (int c = 0; c < 3; ++c) {
        const std::vector<float> raw(expected[c].begin(), expected[c].end());
        std::vector<float> balanced(raw.size());
        const double sky = EditorPlanes::SkyOf(raw);
        const double green = EditorPlanes::SkyOf(std::vector<float>(expected[1].begin(), expected[1].end()));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // The file has no gain cards, so the gain is 1 and balancing is just the move from
            // each plane's sky to the green one. The sum is made in double and rounded to float
            // once; the comparison below is exact, so rounding earlier could break it.
            balanced[i] = static_cast<float>(raw[i] - sky + green);
        }
        EXPECT_EQ(planes.Planes[c], balanced) << "plane " << c;
    }
}

struct CompanionCase {
    const char* Name;
    const char* Picture;
    std::optional<const char*> Companion;
};

class EditorPlanesCompanion : public ::testing::TestWithParam<CompanionCase> {};

// The folder /n need not exist: the path is built from the name alone. A "_starless" ending in any
// case is replaced by "_stars", a plain name gets "_stars" added, and a name that already ends in
// "_stars" has no companion. The extension is kept.
TEST_P(EditorPlanesCompanion, IsNamedAfterThePicture) {
    const std::optional<fs::path> companion = EditorPlanes::CompanionStarsPath(fs::path("/n") / GetParam().Picture);
    if (GetParam().Companion) {
        ASSERT_TRUE(companion.has_value());
        EXPECT_EQ(*companion, fs::path("/n") / *GetParam().Companion);
    } else {
        // The message after the check is evaluated only when the check fails, which is when there
        // is a path to print.
        EXPECT_FALSE(companion.has_value()) << companion->string();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorPlanesCompanion,
    ::testing::Values(CompanionCase{"Starless", "M94_starless.tif", "M94_stars.tif"},
                      CompanionCase{"StarlessInCapitals", "M94_STARLESS.fits", "M94_stars.fits"},
                      CompanionCase{"StarsHasNone", "M94_stars.tif", std::nullopt},
                      CompanionCase{"StarsInCapitalsHasNone", "M94_Stars.tif", std::nullopt},
                      CompanionCase{"Plain", "M94.tiff", "M94_stars.tiff"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EditorPlanes, AStarlessFileOpensWithItsStarsBeside) {
    testing::TempDir folder;
    const std::vector<std::vector<float>> colour = {Plane(100, 300), Plane(200, 260), Plane(50, 90)};
    Write(folder / "M94_starless.fits", colour, 4, 2);
    Write(folder / "M94_stars.fits", colour, 4, 2);
    const PictureWithStars read = EditorPlanes::ReadFileWithCompanionStars(folder / "M94_starless.fits");
    ASSERT_TRUE(read.Stars.has_value());
    EXPECT_EQ(read.StarsLabel, "M94_stars.fits");
    // The stars come back as written, with their skies still at 100, 200 and 50, so they are not
    // balanced by this read.
    EXPECT_EQ(read.Stars->Planes, colour);
    // The stars file alone has no companion.
    const PictureWithStars alone = EditorPlanes::ReadFileWithCompanionStars(folder / "M94_stars.fits");
    EXPECT_FALSE(alone.Stars.has_value());
    EXPECT_EQ(alone.StarsLabel, "");
}

// Width and Planes describe the stars file that is written next to a picture of 4 x 2 pixels with
// three planes. A damaged one is plain text, and the two numbers are not used.
struct MisfitCase {
    const char* Name;
    int Width;
    int Planes;
    bool Damaged;
};

class EditorPlanesMisfit : public ::testing::TestWithParam<MisfitCase> {};

// A companion that does not fit, or cannot be read, must not stop the picture from opening. The
// read returns no stars and an empty label instead of throwing, and the picture keeps its three
// planes.
TEST_P(EditorPlanesMisfit, CompanionIsLeftOut) {
    testing::TempDir folder;
    Write(folder / "M94_starless.fits", {Plane(100, 300), Plane(200, 260), Plane(50, 90)}, 4, 2);
    const MisfitCase& misfit = GetParam();
    if (misfit.Damaged) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the read below.
        std::ofstream(folder / "M94_stars.fits") << "SIMPLE  =  no FITS at all";
    } else {
        Write(folder / "M94_stars.fits",
              std::vector<std::vector<float>>(misfit.Planes, std::vector<float>(misfit.Width * 2, 1.0f)), misfit.Width,
              2);
    }
    const PictureWithStars read = EditorPlanes::ReadFileWithCompanionStars(folder / "M94_starless.fits");
    EXPECT_FALSE(read.Stars.has_value());
    EXPECT_EQ(read.StarsLabel, "");
    EXPECT_EQ(read.Picture.Planes.size(), 3u);
}

// One case differs in width alone and one in the number of planes alone, so each of the two
// comparisons is tested by itself.
INSTANTIATE_TEST_SUITE_P(Cases, EditorPlanesMisfit,
                         ::testing::Values(MisfitCase{"OtherSize", 6, 3, false}, MisfitCase{"OtherPlanes", 4, 1, false},
                                           MisfitCase{"Damaged", 4, 3, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn
