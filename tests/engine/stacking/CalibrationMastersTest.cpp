/*
 * Checks how calibration masters are loaded from FITS files and applied to a light frame. Most
 * tests write small masters from a pixel rule, hand them to Load in the order dark, bias, flat,
 * exposure of the lights, dark flat, and then look at the prepared planes, flags and notes. Load
 * settles units, dark scaling, flat normalising and defects; Apply then calibrates the frame in
 * place and fills the defects from their neighbours. Many notes and error messages are compared as
 * exact text, and several by position, so a change of wording or order shows up here.
 */
#include "stacking/CalibrationMasters.h"

#include "common/ReaderErrors.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::FitsSamples;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Side of the square masters. It has to be even, because a mosaic is described as half this size
// in each direction.
constexpr int Size = 64;
using PixelRule = std::function<float(int x, int y)>;

// GoogleTest builds a new fixture object for each test, so each one works with its own TempDir
// object.
class CalibrationMastersTest : public ::testing::Test {
protected:
    // Writes a master of Size x Size whose pixels follow `rule`; a pattern makes it a raw colour mosaic.
    std::filesystem::path Write(const std::string& name, const PixelRule& rule, FitsSamples samples,
                                std::optional<double> exposureSec = std::nullopt, const std::string& pattern = {}) {
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        // A master written without an exposure gets no EXPTIME at all, rather than a zero.
        if (exposureSec) {
            image.Header["EXPTIME"] = std::to_string(*exposureSec);
        }
        FloatBuffer pixels(Size * Size);
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                pixels[static_cast<std::size_t>(y) * Size + x] = rule(x, y);
            }
        }
        if (pattern.empty()) {
            image.Width = Size;
            image.Height = Size;
            image.Data = std::move(pixels);
        } else {
            // A mosaic keeps its full-size samples in Raw, with RawWidth as the row length, while
            // Width and Height count the 2 x 2 colour cells: 64 x 64 raw samples make a 32 x 32
            // image.
            image.Header["BAYERPAT"] = pattern;
            image.Width = Size / 2;
            image.Height = Size / 2;
            image.RawWidth = Size;
            image.Raw = std::move(pixels);
        }
        const auto path = m_folder / name;
        testing::WriteSyntheticFits(path, image, samples);
        return path;
    }

    static PixelRule Flat(float value) {
        return [value](int, int) { return value; };
    }

    testing::TempDir m_folder;
};

TEST_F(CalibrationMastersTest, NoMastersChangeNothing) {
    const auto masters = CalibrationMasters::Load(std::nullopt, std::nullopt, std::nullopt, 60.0, std::nullopt);
    EXPECT_EQ(masters.Notes, std::vector<std::string>{"no masters"});
    // With nothing loaded the width stays 0 and the 3 x 2 frame below is accepted, whereas a
    // loaded master makes Apply refuse a frame of another size.
    EXPECT_EQ(masters.Width, 0);
    std::vector<float> frame{1, 2, 3, 4, 5, 6};
    masters.Apply(frame, 3, 2);
    EXPECT_EQ(frame, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

// Apply works eight samples at a time and the rest one by one: at every width, with either master or both, each
// sample is (light - dark) / flat as one float step after another gives it.
TEST(CalibrationMastersApply, EverySampleIsTheSingleSampleStepsAtEveryWidth) {
    enum class With { Dark, Flat, Both };
    for (const With with : {With::Dark, With::Flat, With::Both}) {
        // Widths 1 to 27 give every remainder after groups of eight, per row and, as 3 and 8 share
        // no factor, over the whole frame of three rows too. 27 itself is three full groups and
        // three single samples.
        for (int width = 1; width <= 27; ++width) {
            constexpr int Height = 3;
            const std::size_t count = static_cast<std::size_t>(width) * Height;
            FloatBuffer dark(count);
            FloatBuffer flat(count);
            std::vector<float> light(count);
            for (std::size_t i = 0; i < count; ++i) {
                // The patterns repeat after 11, 7 and 13 samples, none of which fits into groups
                // of eight, so a sample paired with the wrong dark or flat value does not go
                // unnoticed.
                light[i] = 1000.0f + 37.3f * static_cast<float>(i % 11) + 0.1f * static_cast<float>(i);
                dark[i] = 100.0f + 3.7f * static_cast<float>(i % 7);
                flat[i] = 0.7f + 0.013f * static_cast<float>(i % 13);
            }
            // Filled in by hand rather than by Load, so the flat is divided by as it stands, with
            // no normalising before it.
            CalibrationMasters masters;
            masters.Width = width;
            masters.Height = Height;
            if (with != With::Flat) {
                masters.Dark = std::make_shared<const FloatBuffer>(dark);
            }
            if (with != With::Dark) {
                masters.Flat = std::make_shared<const FloatBuffer>(flat);
            }
            std::vector<float> frame = light;
            masters.Apply(frame, width, Height);
            for (std::size_t i = 0; i < count; ++i) {
                // The expected value is rounded to float after each step and compared exactly.
                // Multiplying by 1 / flat instead of dividing would round differently for some
                // samples and fail here.
                float expected = light[i];
                if (with != With::Flat) {
                    expected = expected - dark[i];
                }
                if (with != With::Dark) {
                    expected = expected / flat[i];
                }
                ASSERT_EQ(frame[i], expected)
                    << "width " << width << ", sample " << i << ", case " << static_cast<int>(with);
            }
        }
    }
}

struct UnitCase {
    std::string Name;
    FitsSamples Samples;
    float Level;    // the dark's level
    float HotLevel; // one bright pixel, or the level again
    SampleRange Lights;
    double ExpectedLevel; // the level in the lights' units
    std::string Note;     // the units note, or empty
};

class CalibrationMastersUnits : public CalibrationMastersTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(CalibrationMastersUnits, BringsTheDarkToTheLightsUnits) {
    const UnitCase& c = GetParam();
    // Where HotLevel equals Level the plane is flat; otherwise (40, 40) is the one pixel that
    // tells the master's true range.
    const auto dark = Write(
        "dark.fits", [&](int x, int y) { return x == 40 && y == 40 ? c.HotLevel : c.Level; }, c.Samples);
    const auto masters =
        CalibrationMasters::Load(dark, std::nullopt, std::nullopt, std::nullopt, std::nullopt, c.Lights);
    // Sample 0 lies away from the bright pixel at (40, 40). The tolerance is relative because the
    // expected levels run from 0.002 to 200.
    EXPECT_NEAR((*masters.Dark)[0], c.ExpectedLevel, std::abs(c.ExpectedLevel) * 1e-5);
    // The empty check has to come first, as Notes[0] does not exist in an empty list. The prefix
    // matters too: when nothing was converted, the first note may be about something else.
    const bool noted = !masters.Notes.empty() && masters.Notes[0].starts_with("dark: float master");
    EXPECT_EQ(noted ? masters.Notes[0] : std::string(), c.Note);
}

// A conversion happens when master and lights differ in range: 0.002 * 65535 = 131.07 for ADU
// lights, and 655 / 65535 = 0.009995 for 0-1 lights. A float dark counts as 0-1 by more than its
// median: with a median of 0.5 but one pixel at 3000 it is taken as ADU and left alone, and so is
// a plain level of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationMastersUnits,
    ::testing::Values(UnitCase{"UnitDarkAduLights", FitsSamples::Float, 0.002f, 0.002f, SampleRange::Adu, 0.002 * 65535,
                               "dark: float master in 0-1 scaled to ADU (x65535)"},
                      UnitCase{"ShortDarkAduLights", FitsSamples::UnsignedShort, 200, 200, SampleRange::Adu, 200, ""},
                      UnitCase{"FloatDarkOfTwo", FitsSamples::Float, 2, 2, SampleRange::Adu, 2, ""},
                      UnitCase{"UnitDarkUnitLights", FitsSamples::Float, 0.002f, 0.002f, SampleRange::Unit, 0.002, ""},
                      UnitCase{"AduFloatDarkWithSmallMedian", FitsSamples::Float, 0.5f, 3000, SampleRange::Adu, 0.5,
                               ""},
                      UnitCase{"AduDarkUnitLights", FitsSamples::UnsignedShort, 655, 655, SampleRange::Unit,
                               655 / 65535.0, "dark: float master in 0-1 scaled to ADU (x1/65535)"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(CalibrationMastersTest, ScalesTheDarkOnTheBias) {
    const auto dark = Write("dark.fits", Flat(1100), FitsSamples::Float, 300);
    const auto bias = Write("bias.fits", Flat(100), FitsSamples::Float);
    const auto masters = CalibrationMasters::Load(dark, bias, std::nullopt, 120.0, std::nullopt);
    // Only the part above the bias grows with time: 120 / 300 = 0.4 of 1100 - 100, put back on the
    // 100, gives 500. Scaling the whole dark would give 440.
    EXPECT_FLOAT_EQ((*masters.Dark)[5], 100 + 0.4f * 1000);
    EXPECT_TRUE(masters.BiasUsed);
    EXPECT_EQ(masters.Notes[0], "dark: 300 s scaled to the lights' 120 s (x0.4) on the bias");
    EXPECT_EQ(masters.Notes[1], "dark: 0 hot pixels (above 6 ADU over the median) replaced from their neighbours");
    // The note is written even when it counts 0 pixels, but no defect map is made then.
    EXPECT_EQ(masters.Defects, nullptr);

    // Within half a second the dark is the lights' own: no scaling, the bias is already in it.
    const auto same = CalibrationMasters::Load(dark, bias, std::nullopt, 299.6, std::nullopt);
    EXPECT_FLOAT_EQ((*same.Dark)[5], 1100);
    EXPECT_FALSE(same.BiasUsed);
    EXPECT_EQ(same.Notes.size(), 2u);
    EXPECT_EQ(same.Notes[1], "bias: not subtracted (the dark already contains it)");
}

TEST_F(CalibrationMastersTest, ScalesTheDarkOnTheDarkFlatOrSaysItCannot) {
    const auto dark = Write("dark.fits", Flat(1100), FitsSamples::Float, 300);
    const auto darkFlat = Write("darkflat.fits", Flat(100), FitsSamples::Float, 300);
    const auto masters = CalibrationMasters::Load(dark, std::nullopt, std::nullopt, 60.0, darkFlat);
    // The dark flat has the dark's own exposure here, so a slope between the two would divide by
    // 300 - 300 = 0. The plain ratio 60 / 300 = 0.2 is taken instead and the level becomes 300.
    EXPECT_FLOAT_EQ((*masters.Dark)[5], 100 + 0.2f * 1000);
    EXPECT_TRUE(masters.DarkFlatUsed);
    EXPECT_EQ(masters.Notes[0], "dark: 300 s scaled to the lights' 60 s (x0.2) on the dark flat");

    // With a dark flat of 2 s the dark is interpolated between the two exposures: k = 58 / 298 =
    // 0.195, so the level is about 294.6 instead of the 300 of the plain ratio.
    const auto shortFlat = Write("darkflat2.fits", Flat(100), FitsSamples::Float, 2);
    const auto onShort = CalibrationMasters::Load(dark, std::nullopt, std::nullopt, 60.0, shortFlat);
    const float k = (60.0f - 2) / (300 - 2);
    EXPECT_NEAR((*onShort.Dark)[5], 100 + k * 1000, 1e-3);

    const auto alone = CalibrationMasters::Load(dark, std::nullopt, std::nullopt, 60.0, std::nullopt);
    // Without a bias or a dark flat the offset cannot be told from the dark current, so the dark
    // stays unscaled and the note says so.
    EXPECT_EQ(alone.Notes[0], "dark: 300 s against lights of 60 s and no bias to scale it with - used as it is");
}

TEST_F(CalibrationMastersTest, FlatsAreNormalisedPerColourPosition) {
    // One level for each position of the 2 x 2 cell, indexed by 2 * (y % 2) + x % 2. Pixel (3, 3)
    // has the last position and drops to a tenth, 80 instead of 800.
    const float levels[] = {1000, 2000, 2000, 800};
    const auto flat = Write(
        "flat.fits", [&](int x, int y) { return levels[2 * (y % 2) + x % 2] * (x == 3 && y == 3 ? 0.1f : 1); },
        FitsSamples::UnsignedShort, std::nullopt, "RGGB");
    const auto masters = CalibrationMasters::Load(std::nullopt, std::nullopt, flat, std::nullopt, std::nullopt);
    EXPECT_TRUE(masters.Mosaic);
    // These samples lie in row 0 and alternate between the levels 1000 and 2000. Both become 1,
    // which a single median for the whole plane could not give.
    for (int i = 0; i < 8; ++i) {
        if (i != 3 * Size + 3) {
            EXPECT_FLOAT_EQ((*masters.Flat)[i], 1.0f) << i;
        }
    }
    // 80 / 800 would be 0.1. The floor of 0.25 limits the gain that the division gives a dark flat
    // pixel to 4.
    EXPECT_FLOAT_EQ((*masters.Flat)[3 * Size + 3], 0.25f);
    EXPECT_EQ(masters.Notes,
              (std::vector<std::string>{"masters are raw color mosaics: applied before the colors are separated",
                                        "flat: normalised per color position by its median (1000, 2000, 2000, 800)",
                                        "flat: 1 pixels under 0.25 left at 0.25"}));
}

// A flat pixel that is no number or infinite is counted, said in the notes and filled from its neighbours in the
// lights, never passed on as NaN or 0.
TEST_F(CalibrationMastersTest, NonFiniteFlatPixelsAreDefects) {
    const auto flat = Write(
        "flat.fits",
        [](int x, int y) {
            // NaN and infinity need the float format; 16-bit integer samples have no code for
            // them.
            if (x == 10 && y == 10) {
                return std::numeric_limits<float>::quiet_NaN();
            }
            return x == 30 && y == 20 ? std::numeric_limits<float>::infinity() : 2000.0f;
        },
        FitsSamples::Float);
    const auto masters = CalibrationMasters::Load(std::nullopt, std::nullopt, flat, std::nullopt, std::nullopt);
    // Asserted before Apply, so that the frame check below really runs with a defect map.
    ASSERT_NE(masters.Defects, nullptr);
    EXPECT_THAT(masters.Notes, ::testing::Contains("flat: 2 pixels not a number or infinite, replaced from their "
                                                   "neighbours"));
    // The flat is 2000 / 2000 = 1 elsewhere, so the frame keeps its 500 and the two filled pixels
    // must come to 500 as well. The indices are y * Size + x: (30, 20) is 20 * 64 + 30.
    std::vector<float> frame(Size * Size, 500.0f);
    masters.Apply(frame, Size, Size);
    for (const std::size_t at : {std::size_t{10} * Size + 10, std::size_t{20} * Size + 30}) {
        EXPECT_FLOAT_EQ(frame[at], 500.0f) << at;
    }
    // Covers the neighbours too, into which a NaN could spread while the defects are filled.
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](float value) { return std::isfinite(value); }));
}

TEST_F(CalibrationMastersTest, AFlatWithABiasAndNoDarkFlatLosesTheBiasFirst) {
    // Half the columns hold each level, so the middle of the sorted samples falls between 1000 and
    // 2000 once the bias is off. The note's median of 2000 is the upper of the two.
    const auto flat = Write(
        "flat.fits", [](int x, int) { return x < 32 ? 1100.0f : 2100.0f; }, FitsSamples::Float);
    const auto bias = Write("bias.fits", Flat(100), FitsSamples::Float);
    const auto masters = CalibrationMasters::Load(std::nullopt, bias, flat, std::nullopt, std::nullopt);
    // With no dark given, the bias is used twice: it is to come off the lights, and it comes off
    // the flat before normalising.
    EXPECT_TRUE(masters.BiasUsed);
    // (1100 - 100) / (2100 - 100): the offset no longer flattens the vignetting.
    EXPECT_FLOAT_EQ((*masters.Flat)[0] / (*masters.Flat)[40], 0.5f);
    EXPECT_EQ(masters.Notes, (std::vector<std::string>{"bias: subtracted (no dark given)",
                                                       "flat: bias subtracted before normalising (no dark flat given)",
                                                       "flat: normalised by its median (2000)"}));
}

TEST_F(CalibrationMastersTest, ReportsMastersThatDoNotFitTogether) {
    // A level of -5 leaves no positive median to normalise by. Less the dark flat's 10 it is -15,
    // and the message then names the subtraction.
    const auto flatLess = Write("flat.fits", Flat(-5), FitsSamples::Float);
    EXPECT_THAT([&] { CalibrationMasters::Load(std::nullopt, std::nullopt, flatLess, std::nullopt, std::nullopt); },
                ThrowsMessage<InvalidDataException>(StrEq("The master flat has no signal.")));
    const auto darkFlat = Write("darkflat.fits", Flat(10), FitsSamples::Float);
    EXPECT_THAT([&] { CalibrationMasters::Load(std::nullopt, std::nullopt, flatLess, std::nullopt, darkFlat); },
                ThrowsMessage<InvalidDataException>(
                    StrEq("The master flat has no signal left after subtracting the dark flat.")));
    // The mosaic also has 64 x 64 raw samples, so the refusal comes from mixing the kinds and not
    // from the size.
    const auto mosaic = Write("mosaic.fits", Flat(10), FitsSamples::Float, std::nullopt, "RGGB");
    // The role of a master follows from its place in the call: the file written as a dark flat
    // serves here as a plain mono dark.
    EXPECT_THAT([&] { CalibrationMasters::Load(darkFlat, mosaic, std::nullopt, std::nullopt, std::nullopt); },
                ThrowsMessage<InvalidDataException>(StrEq("The masters mix a color mosaic with a mono frame.")));

    FitsImage small;
    small.Header = MakeCaseInsensitiveHeader();
    small.Width = 10;
    small.Height = 8;
    // 80 samples are the 10 * 8 of the header; the bias is well formed and is refused for its size
    // alone.
    small.Data = FloatBuffer(80, 1.0f);
    const auto smallPath = m_folder / "small.fits";
    testing::WriteSyntheticFits(smallPath, small, FitsSamples::Float);
    EXPECT_THAT([&] { CalibrationMasters::Load(darkFlat, smallPath, std::nullopt, std::nullopt, std::nullopt); },
                ThrowsMessage<InvalidDataException>(StrEq("The masters differ in size (10x8 against 64x64).")));

    // Loading succeeds, as a single master has nothing to disagree with. The size of the frame is
    // known only to Apply, which compares it there.
    const auto masters = CalibrationMasters::Load(darkFlat, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    std::vector<float> frame(12);
    EXPECT_THAT([&] { masters.Apply(frame, 4, 3); },
                ThrowsMessage<InvalidDataException>(StrEq("The frame is 4x3 but the masters are 64x64.")));
}

// A master that cannot be read (an empty file, a text file) is refused naming its kind and its file, whichever of
// the four it is.
TEST_F(CalibrationMastersTest, AnUnreadableMasterIsNamedInItsRefusal) {
    const auto empty = m_folder / "empty.fits";
    // Opening the stream creates the file, and closing it at once leaves it with no bytes. The
    // text file below is closed when its temporary stream ends with the statement, so its content
    // is on disk before Load reads it.
    std::ofstream(empty).close();
    const auto text = m_folder / "notes.fits";
    std::ofstream(text) << "flat taken at dusk\n";
    using Path = std::optional<std::filesystem::path>;
    // The two files fail at different points of reading, and the reason at the end of the message
    // tells them apart.
    for (const auto& [file, reason] : {std::pair{empty, "Truncated FITS header"}, std::pair{text, "Not a FITS file"}}) {
        // Builds the whole expected message from the kind, the path and the reason, so each call
        // below differs just in the place of the file and the kind named.
        const auto refused = [&](const char* kind) {
            return ThrowsMessage<InvalidDataException>(
                StrEq(std::string("The ") + kind + " master " + file.string() + " could not be read: " + reason));
        };
        EXPECT_THAT([&] { CalibrationMasters::Load(file, Path{}, Path{}, std::nullopt, Path{}); }, refused("dark"));
        EXPECT_THAT([&] { CalibrationMasters::Load(Path{}, file, Path{}, std::nullopt, Path{}); }, refused("bias"));
        EXPECT_THAT([&] { CalibrationMasters::Load(Path{}, Path{}, file, std::nullopt, Path{}); }, refused("flat"));
        EXPECT_THAT([&] { CalibrationMasters::Load(Path{}, Path{}, Path{}, std::nullopt, file); },
                    refused("dark flat"));
    }
}

TEST_F(CalibrationMastersTest, HotPixelsAreReplacedFromSameColourNeighbours) {
    // A mosaic dark with a hot pixel at (20, 20), and a cluster whose same-colour neighbours are all hot at (40, 40).
    const auto isHot = [](int x, int y) {
        // Every hot pixel has even coordinates and so the same colour position, whose neighbours
        // lie two pixels apart. The cluster takes x and y from 38, 40 and 42, which makes 9
        // pixels, and 10 with the single one.
        const bool single = x == 20 && y == 20;
        const bool cluster = std::abs(x - 40) <= 2 && std::abs(y - 40) <= 2 && x % 2 == 0 && y % 2 == 0;
        return single || cluster;
    };
    // The background runs from 100 to 102, which gives the dark a small spread instead of a
    // perfectly flat level.
    const auto dark = Write(
        "dark.fits", [&](int x, int y) { return isHot(x, y) ? 5000.0f : 100.0f + (x + y) % 3; },
        FitsSamples::UnsignedShort, std::nullopt, "RGGB");
    const auto masters = CalibrationMasters::Load(dark, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_NE(masters.Defects, nullptr);
    // Notes[0] is the one about raw colour mosaics. The threshold after "above" is left out of the
    // comparison.
    EXPECT_THAT(masters.Notes[1], HasSubstr("dark: 10 hot pixels (above "));

    // The light: each colour position its own level, so a neighbour of another colour would show.
    std::vector<float> light(Size * Size);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            // Levels of 1000, 2000, 3000 and 4000 for the four positions. The dark's background is
            // added to the light as well, so calibration returns a normal pixel to exactly its
            // level.
            const float level = 1000.0f * static_cast<float>(1 + 2 * (y % 2) + x % 2);
            // A hot pixel of the light is brighter than the dark's: after calibration it still stands out by 2000.
            light[static_cast<std::size_t>(y) * Size + x] = level + (isHot(x, y) ? 7000.0f : 100.0f + (x + y) % 3);
        }
    }
    std::vector<std::vector<float>> results;
    // One thread against up to 15: the frames must match bit for bit, so filling a defect may not
    // depend on whether a neighbour was filled before it.
    for (const int threads : {1, 15}) {
        std::vector<float> frame = light;
        tbb::task_arena(threads).execute([&] { masters.Apply(frame, Size, Size); });
        results.push_back(std::move(frame));
    }
    EXPECT_EQ(results[0], results[1]);
    const auto& frame = results[0];
    // Calibration alone gives 1000 + 7000 - 5000 = 3000; the same-colour neighbours bring it to
    // 1000. A neighbour of another colour would pull it towards 2000 or more.
    EXPECT_FLOAT_EQ(frame[20 * Size + 20], 1000.0f);
    // The centre of the cluster has only hot same-colour neighbours: it keeps its calibrated value.
    EXPECT_FLOAT_EQ(frame[40 * Size + 40], 3000.0f);
    // A corner of the cluster still has same-colour neighbours outside it, such as (36, 38), and
    // is replaced from those.
    EXPECT_FLOAT_EQ(frame[38 * Size + 38], 1000.0f);
}

TEST_F(CalibrationMastersTest, UnitLightsKeepTheirHotPixels) {
    // 0-1 lights with a 0-1 dark: the noise floor follows the lights' units.
    const auto dark = Write(
        "dark.fits", [](int x, int y) { return x == 9 && y == 9 ? 0.05f : 0.0015f; }, FitsSamples::Float);
    // In ADU a flat dark has a threshold of 6 over its median. Left at 6, it could not be passed
    // by any pixel between 0 and 1; in the lights' units it is 6 / 65535, about 0.00009, and the
    // pixel at 0.05 stands far above that.
    const auto masters =
        CalibrationMasters::Load(dark, std::nullopt, std::nullopt, std::nullopt, std::nullopt, SampleRange::Unit);
    ASSERT_NE(masters.Defects, nullptr);
    // The map is indexed like the master, y * Size + x, and holds 1 at a defect.
    EXPECT_EQ((*masters.Defects)[9 * Size + 9], 1);
}

} // namespace
} // namespace halvorn
