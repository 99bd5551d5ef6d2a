/*
 * Runs the single stages of the device pipeline on small made-up frames: masters, calibration,
 * cosmetic pass, debayering, tile background, star detection and warping. A test uploads its
 * input, launches a stage on buffers it owns, reads the output back through the same stream and
 * compares it with values worked out on the host or by the processor engine. Stage 1 needs a set
 * of masters built for the frame's size, and detection needs the tile background of the plane it
 * searches, so these are made first. Many comparisons are exact, down to the bits, so a changed
 * order of arithmetic on either side shows up as a failure.
 */
#include "BothBackEnds.h"
#include "GpuTestFrames.h"
#include "support/TempDir.h"

#include "gpu/GpuCalibrationMasters.h"
#include "gpu/SimilarityTransform.h"
#include "gpu/Stage1GpuCalibrator.h"
#include "gpu/Stage2StarDetector.h"
#include "gpu/Stage3GpuWarper.h"
#include "gpu/Stage4BackgroundAndWeighting.h"
#include "pictures/Debayer.h"
#include "pictures/FitsWriter.h"
#include "stacking/FrameStacker.h"
#include "stacking/Resampler.h"
#include "stacking/processor/DefectSearch.h"
#include "support/HotPixelMosaic.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace tarnwick {
namespace {

using ::testing::HasSubstr;

// Adds nothing to the base fixture. OpenCl() may return null, and the tests that use it check for
// that and then run on the processor back end alone.
class GpuStageCases : public BothBackEnds {};

TEST_F(GpuStageCases, MastersFlagsNotesAndErrors) {
    auto& device = Processor();
    try {
        // 3 x 3 gives nine pixels, an odd count; the calibration takes 16-bit samples two to a
        // 32-bit word, so one would be left over.
        GpuCalibrationMasters(device, 3, 3, {}, testing::MonoInAdu, {});
        // ADD_FAILURE records the failure and goes on, so the checks below still run.
        ADD_FAILURE() << "an odd pixel count";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Total pixel count must be even for vectorized uint32/float2 calibration.");
    }
    // Ten values cannot cover 4 x 4 pixels; a raw master that is given must have one value for
    // each pixel.
    const std::vector<float> shortMaster(10, 1.0f);
    EXPECT_THROW(GpuCalibrationMasters(device, 4, 4, {.DarkFlat = shortMaster}, testing::MonoInAdu, {}),
                 std::invalid_argument);

    const GpuCalibrationMasters none(device, 4, 4, {}, testing::MonoInAdu, {});
    EXPECT_FALSE(none.HasOffset());
    EXPECT_TRUE(none.Notes().empty());
    // Without a flat the reciprocal buffer still exists and holds ones, so multiplying by it
    // leaves a sample as it is.
    EXPECT_EQ(device.DefaultStream().Read<float>(none.FlatReciprocalBuffer()), std::vector<float>(16, 1.0f));

    const std::vector<float> darkFlat(16, 5.0f);
    const std::vector<float> dark(16, 7.0f);
    // A dark flat alone serves as the offset. Once a dark is given too, as in the next check, no
    // offset is kept.
    EXPECT_TRUE(GpuCalibrationMasters(device, 4, 4, {.DarkFlat = darkFlat}, testing::MonoInAdu, {}).HasOffset());
    EXPECT_FALSE(
        GpuCalibrationMasters(device, 4, 4, {.Dark = dark, .DarkFlat = darkFlat}, testing::MonoInAdu, {})
            .HasOffset());

    // Relative flat values of 0.1 are clamped to 0.25; 0.3 is kept.
    std::vector<float> flat(16, 1.0f);
    flat[0] = 0.1f;
    flat[1] = 0.3f;
    const GpuCalibrationMasters flatMasters(device, 4, 4, {.Flat = flat}, testing::MonoInAdu, {});
    const auto reciprocal = device.DefaultStream().Read<float>(flatMasters.FlatReciprocalBuffer());
    // The mean is 14.4 / 16 = 0.9. Pixel 0 is then 0.1 / 0.9 = 0.11 of it, below 0.25, and gets 1
    // / 0.25 = 4; pixel 1 is 0.33 of it and gets its true reciprocal, 3.
    const double norm = (14 + 0.1 + 0.3) / 16;
    EXPECT_FLOAT_EQ(reciprocal[0], 4.0f);
    // The quotient is narrowed to float before the reciprocal is taken, in the same order as the
    // value it is compared with.
    EXPECT_FLOAT_EQ(reciprocal[1], 1.0f / static_cast<float>(0.3 / norm));
    EXPECT_THAT(flatMasters.Notes().back(), HasSubstr("1 vignetted pixels below 0.25 clamped"));
}

// Masters that are not given are set on the device, not sent: they must read as no offset, no dark, a flat
// reciprocal of one and no defects however they came to be missing, even where the memory held other values.
TEST_F(GpuStageCases, MissingMastersAreNeutralOnTheDevice) {
    constexpr int width = 64;
    constexpr int height = 48;
    constexpr std::size_t pixels = width * height;
    const std::vector<float> given(pixels, 3.0f);
    std::vector<Accelerator*> devices = {&Processor()};
    if (OpenCl() != nullptr) {
        devices.push_back(OpenCl());
    }
    for (Accelerator* device : devices) {
        Stream& stream = device->DefaultStream();
        {
            // Freed memory that held other values, for the masters' buffers to take over.
            std::vector<DeviceBuffer> dirty;
            // The buffers have the size of the masters' float buffers, so that an allocator which
            // hands out freed memory again may give these, full of nines, to the masters.
            for (int k = 0; k < 8; ++k) {
                dirty.push_back(device->AllocateOf<float>(pixels));
                stream.Upload<float>(std::vector<float>(pixels, 9.0f), dirty.back().View());
            }
            // The uploads must be finished before the end of the block frees the buffers.
            stream.Synchronize();
        }
        // Make is a function, so that each set of masters is built in its own turn of the loop
        // below and freed before the next one. GivenDark tells whether the dark buffer should hold
        // the given values or zeros.
        struct Case {
            const char* Name;
            std::function<GpuCalibrationMasters()> Make;
            bool GivenDark;
        };
        const Case cases[] = {
            {"no raw masters",
             [&] { return GpuCalibrationMasters(*device, width, height, {}, testing::MonoInAdu, {}); }, false},
            {"a raw flat only",
             [&] {
                 return GpuCalibrationMasters(*device, width, height, {.Flat = std::vector<float>(pixels, 2.0f)},
                                              testing::MonoInAdu, {});
             },
             false},
            {"pre-normalised, none of the right length",
             [&] {
                 // Here the empty masters have all their flags off, and each one must come out as
                 // its neutral value.
                 return GpuCalibrationMasters::FromPreNormalized(
                     *device, width, height, false,
                     {.Dark = {},
                      .Flat = {},
                      .Defects = {},
                      .HasOffset = false,
                      .HasDark = false,
                      .HasDarkFlat = false},
                     {});
             },
             false},
            {"prepared with a dark only",
             [&] {
                 // Only the dark is flagged and filled; the three empty members must be set to
                 // neutral values on the device.
                 return GpuCalibrationMasters(
                     *device, width, height, GpuCalibrationMasters::Flags{.HasDark = true}, {},
                     GpuCalibrationMasters::Prepared{.Offset = {}, .Dark = given, .FlatReciprocal = {}, .Defects = {}});
             },
             true},
        };
        for (const auto& [name, make, givenDark] : cases) {
            // Names the case and the device in each failure below, since the checks themselves
            // carry no text.
            SCOPED_TRACE(std::string(name) + " on " + device->Info().Name);
            const GpuCalibrationMasters masters = make();
            EXPECT_EQ(stream.Read<float>(masters.OffsetBuffer()), std::vector<float>(pixels, 0.0f));
            EXPECT_EQ(stream.Read<float>(masters.DarkBuffer()), givenDark ? given : std::vector<float>(pixels, 0.0f));
            // Name is a plain character pointer, so one side is made a string to compare the text
            // and not the addresses. A flat was given in this case, so its reciprocal is worked
            // out from data and is no neutral default to check here.
            if (name != std::string("a raw flat only")) {
                EXPECT_EQ(stream.Read<float>(masters.FlatReciprocalBuffer()), std::vector<float>(pixels, 1.0f));
            }
            EXPECT_EQ(stream.Read<std::uint8_t>(masters.DefectMapBuffer()), std::vector<std::uint8_t>(pixels, 0));
        }
        // A prepared master of the wrong length is refused before anything reaches the device.
        EXPECT_THROW(GpuCalibrationMasters(
                         *device, width, height, GpuCalibrationMasters::Flags{}, {},
                         GpuCalibrationMasters::Prepared{
                             .Offset = {}, .Dark = {}, .FlatReciprocal = std::vector<float>(7), .Defects = {}}),
                     std::invalid_argument);
    }
}

TEST_F(GpuStageCases, HotPixelsOfAUniformDarkUseTheFloor) {
    // Two changed pixels among 4,096 leave the median at 100 and the spread at zero, so the floor
    // of 6 alone sets the limit at 106.
    std::vector<float> dark(64 * 64, 100.0f);
    dark[10] = 106.0f; // exactly at median + 6 is not hot
    dark[20] = 106.5f;
    std::vector<std::uint8_t> defects(dark.size(), 0);
    std::vector<std::string> notes;
    // The function marks the pixels in the caller's map, adds its note to the caller's list and
    // returns the count; the map must already have one entry for each pixel.
    EXPECT_EQ(GpuCalibrationMasters::DetectHotPixelsInDark(dark, 64, 64, defects, notes), 1);
    EXPECT_EQ(defects[20], 1);
    EXPECT_EQ(notes.at(0), "dark: 1 hot pixels (> 6 ADU above median) flagged for GPU cosmetic replacement");
}

TEST_F(GpuStageCases, SixteenBitFramesWithBZeroAndTheCosmeticPass) {
    const halvorn::testing::TempDir folder;
    constexpr int width = 32;
    constexpr int height = 32;
    // Samples are stored less 32768, which BZERO adds back: -31768 is read as 1000. The two ends
    // of the stored range, -32768 and 32767, become 0 and 65535.
    std::vector<std::int16_t> raw(width * height, static_cast<std::int16_t>(1000 - 32768));
    raw[0] = -32768;
    raw[1] = 32767;
    raw[16 * width + 16] = static_cast<std::int16_t>(2000 - 32768); // a lone hot pixel
    const auto path = (folder.Path() / "light.fits").string();
    testing::WriteFits16(path, width, height, raw, {{"BZERO", "32768"}});
    auto& device = Processor();
    const GpuCalibrationMasters masters(device, width, height, {}, testing::MonoInAdu, {});
    Stage1GpuCalibrator stage1(device, masters);
    auto& stream = device.DefaultStream();
    const auto plane = device.AllocateOf<float>(width * height);
    const auto scratch = device.AllocateOf<float>(width * height);
    // The payload is read into slot 0 and calibrated from slot 0; both calls must name the same
    // slot. The second round below uses slot 1 in the same way.
    stage1.CalibratePreloadedSlotOnGpu(stage1.PreloadRawFitsPayload(path, 0), 0, plane.View(), stream,
                                       testing::MastersOnly);
    auto values = stream.Read<float>(plane.View());
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 65535.0f);
    // Without the cosmetic pass the hot pixel keeps its value.
    EXPECT_EQ(values[16 * width + 16], 2000.0f);
    // The cosmetic pass needs a second plane to work with, which the options carry.
    stage1.CalibratePreloadedSlotOnGpu(stage1.PreloadRawFitsPayload(path, 1), 1, plane.View(), stream,
                                       testing::WithCosmetics(scratch.View()));
    values = stream.Read<float>(plane.View());
    // All eight neighbours are 1000, and so is their median, which replaces the 2000.
    EXPECT_EQ(values[16 * width + 16], 1000.0f);

    // A frame of 16 x 16 can be loaded into a slot, but calibrating it with masters made for 32 x
    // 32 is refused.
    testing::WriteFits16(folder.Path() / "small.fits", 16, 16, std::vector<std::int16_t>(256), {});
    const auto other = stage1.PreloadRawFitsPayload((folder.Path() / "small.fits").string(), 0);
    EXPECT_THROW(stage1.CalibratePreloadedSlotOnGpu(other, 0, plane.View(), stream, testing::MastersOnly),
                 std::runtime_error);
}

// The masters applied to one decoded sample, one rounding at a time, as the calibration is defined.
float ExpectedCalibration(float raw, float bScale, float bZero, float offset, float darkScale, float dark,
                          float flatReciprocal, float pedestal) {
    // With raw 100, a scale of 2, a zero of 32768, offset 90, dark 40 at half weight, reciprocal 1
    // and pedestal 0.25 the steps give 200, 32968, 32878, 20, 32858, 32858 and 32858.25.
    const float scaled = raw * bScale;
    const float shifted = scaled + bZero;
    const float lessOffset = shifted - offset;
    const float darkPart = darkScale * dark;
    const float lessDark = lessOffset - darkPart;
    const float flattened = lessDark * flatReciprocal;
    const float value = flattened + pedestal;
    // Negative values and both zeros become +0, which matters because the results are compared by
    // their bits. NaN also fails the test for being above zero, so it is excluded here and passed
    // through.
    return !(value > 0.0f) && !std::isnan(value) ? 0.0f : value;
}

// Frames whose pixel count leaves the last calibration item full or holding 2, 4 or 6 pixels, 16-bit (with BSCALE
// and BZERO) and float: every pixel is calibrated with its own masters, negative results are clamped, and nothing is
// written past the frame's end, bit for bit on both back ends.
TEST_F(GpuStageCases, CalibrationOfEveryPixelUpToTheFrameEnd) {
    const halvorn::testing::TempDir folder;
    struct Size {
        int Width;
        int Height;
    };
    // These hold 32, 10, 12, 14 and 78 pixels, which leave 0, 2, 4, 6 and 6 beyond whole items of
    // eight. The odd widths also make rows end inside an item.
    for (const Size size : {Size{8, 4}, Size{5, 2}, Size{3, 4}, Size{7, 2}, Size{13, 6}}) {
        const auto pixels = static_cast<std::size_t>(size.Width * size.Height);
        std::vector<std::int16_t> raw(pixels);
        std::vector<float> floats(pixels);
        std::vector<float> bias(pixels);
        std::vector<float> dark(pixels);
        std::vector<float> flat(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            // Both signs and both ends of the stored range, the high byte's top bit set and clear.
            const std::int16_t stored[] = {-32768, 32767, -1, 0, 255, -256, 384, -20000, 12345};
            // Nine values against items of eight shift by one lane with each item, so a value does
            // not stay in one lane throughout the larger frames.
            raw[i] = stored[i % std::size(stored)];
            // Each third value is negative, from -0.1 at pixel 0, so that the clamp has work to do
            // in float frames as well.
            floats[i] = (i % 3 == 0 ? -1.0f : 1.0f) * (static_cast<float>(i) * 37.25f + 0.1f);
            // The three masters repeat after 7, 5 and 11 pixels, so a master read at a wrong pixel
            // nearly always has another value there and changes the result.
            bias[i] = 90.0f + static_cast<float>(i % 7);
            dark[i] = 130.0f + static_cast<float>(i % 5) * 3.5f;
            flat[i] = 1000.0f + static_cast<float>(i % 11) * 10.0f;
        }
        const auto path16 = (folder.Path() / "light16.fits").string();
        // With a scale of 2 some samples fall below zero before any master is applied: -20000
        // gives -40000 + 32768 = -7232.
        testing::WriteFits16(path16, size.Width, size.Height, raw, {{"BSCALE", "2"}, {"BZERO", "32768"}});
        const auto path32 = (folder.Path() / "light32.fits").string();
        // The writer takes a list of planes, so the single plane is handed over as a list of one.
        const std::span<const float> plane(floats);
        halvorn::FitsWriter::WritePlanes(path32, std::span<const std::span<const float>>(&plane, 1), size.Width,
                                         size.Height);

        // Masters that are not given are neutral and not read: the same arithmetic with 0 or 1 in their place.
        const auto given = [](bool wanted, const std::vector<float>& master) {
            // An empty span means that the master is not given.
            return wanted ? std::span<const float>(master) : std::span<const float>();
        };
        // Bit 0 stands for the bias, bit 1 for the dark and bit 2 for the flat: all three, none,
        // the flat alone, and bias with dark.
        for (const int masterSet : {0b111, 0b000, 0b100, 0b011}) {
            std::vector<std::vector<float>> results;
            // Each back end runs the same frames with its own masters, and its results are kept
            // for the comparison after the loop.
            for (Accelerator* device : {&Processor(), OpenCl()}) {
                if (device == nullptr) {
                    continue;
                }
                const std::string name =
                    fmt::format("{} {}x{} masters {:03b}", device->Info().Name, size.Width, size.Height, masterSet);
                auto& stream = device->DefaultStream();
                const GpuCalibrationMasters masters(*device, size.Width, size.Height,
                                                    {.Bias = given(masterSet & 1, bias),
                                                     .Dark = given(masterSet & 2, dark),
                                                     .Flat = given(masterSet & 4, flat)},
                                                    {.IsMosaic = false,
                                                     .DarkExposure = 600.0,
                                                     .SubtractOffsetFromDark = true,
                                                     .DataUnit = 1},
                                                    {});
                Stage1GpuCalibrator stage1(*device, masters);
                // The expected values use the masters as the device holds them, not the host
                // vectors: the offset has been taken from the dark and the flat turned into a
                // reciprocal. This keeps the test to the calibration and leaves the preparation of
                // the masters out of it.
                const auto offsets = stream.Read<float>(masters.OffsetBuffer());
                const auto darks = stream.Read<float>(masters.DarkBuffer());
                const auto reciprocals = stream.Read<float>(masters.FlatReciprocalBuffer());
                // Room past the frame, filled with a mark that must survive.
                constexpr float mark = -12345.5f;
                // The 16 extra values would show a write past the end by up to two whole items of
                // eight.
                const auto output = device->AllocateOf<float>(pixels + 16);
                std::vector<float> all;
                // A BITPIX of 16 means integer samples, and -32 means 32-bit floats.
                for (const auto& [path, bits] : {std::pair{path16, 16}, std::pair{path32, -32}}) {
                    // The mark is written again for each format; otherwise the first format's
                    // results would still be in the buffer when the second one runs.
                    stream.Upload(std::span<const float>(std::vector<float>(pixels + 16, mark)), output.View());
                    const auto metadata = stage1.PreloadRawFitsPayload(path, bits == 16 ? 0 : 1);
                    // A wrong format would make each of the pixel comparisons below meaningless,
                    // so the test stops here.
                    ASSERT_EQ(metadata.BitPix, bits);
                    // The dark counts half, and the pedestal is added before the clamp. The
                    // cosmetic pass is off, so no second plane is given.
                    stage1.CalibratePreloadedSlotOnGpu(metadata, bits == 16 ? 0 : 1, output.View(), stream,
                                                       {.DarkScale = 0.5f,
                                                        .Pedestal = 0.25f,
                                                        .ClampNegative = true,
                                                        .CosmeticThreshold = 0.0f,
                                                        .Scratch = std::nullopt});
                    const auto values = stream.Read<float>(output.View());
                    for (std::size_t i = 0; i < pixels; ++i) {
                        // A 16-bit sample is decoded with the scale of 2 and the zero of 32768
                        // from its header, a float sample with 1 and 0.
                        const float decoded = bits == 16 ? static_cast<float>(raw[i]) : floats[i];
                        const float expected =
                            ExpectedCalibration(decoded, bits == 16 ? 2.0f : 1.0f, bits == 16 ? 32768.0f : 0.0f,
                                                offsets[i], 0.5f, darks[i], reciprocals[i], 0.25f);
                        // Comparing bits also tells +0 from -0, which a comparison of values would
                        // not.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(values[i]), std::bit_cast<std::uint32_t>(expected))
                            << name << " BITPIX " << bits << " pixel " << i << ": " << values[i] << " vs " << expected;
                    }
                    for (std::size_t i = pixels; i < values.size(); ++i) {
                        ASSERT_EQ(values[i], mark) << name << " BITPIX " << bits << " wrote past the end at " << i;
                    }
                    // The marked tail is kept as well, so the comparison of the two back ends
                    // covers the whole buffer.
                    all.insert(all.end(), values.begin(), values.end());
                }
                results.push_back(std::move(all));
            }
            // With one back end only there is nothing to compare.
            if (results.size() == 2) {
                EXPECT_EQ(results[0], results[1]) << size.Width << "x" << size.Height << " masters " << masterSet;
            }
        }
    }
}

TEST_F(GpuStageCases, TileBackgroundOfPartialNanAndConstantTiles) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    const Stage4BackgroundAndWeighting stage4(device);
    // With tiles of 64, a plane of 100 x 100 has two rows and two columns of tiles, the second of
    // each only 36 pixels long.
    const auto plane = device.AllocateOf<float>(100 * 100);
    std::vector<float> constant(100 * 100, 5.0f);
    constant[0] = NAN; // a sample point of the first tile, which keeps its sky from the others
    // The second tile (columns 64 to 99 of rows 0 to 63) without data in its left half and one more column: fewer
    // than half its samples are numbers.
    for (int y = 0; y < 64; ++y) {
        // Nineteen of the tile's 36 columns lose their data. The sixteen sample columns lie at
        // offsets 0, 2, 4, 6, 9 and so on, and nine of them, up to offset 18, fall into the gap.
        // That leaves 7 x 16 = 112 of 256 samples, fewer than the 128 needed.
        std::fill_n(constant.begin() + y * 100 + 64, 19, NAN);
    }
    stream.Upload(std::span<const float>(constant), plane.View());
    const auto background = stage4.ComputeTileBackground(stream, plane.View(), 100, 100, 64);
    EXPECT_EQ(background.Rows, 2);
    EXPECT_EQ(background.Cols, 2);
    // Tiles are numbered along the rows: 0 and 1 are the upper pair, 2 and 3 the lower.
    EXPECT_EQ(background.HostMedians[0], 5.0f);
    EXPECT_TRUE(std::isnan(background.HostMedians[1]));
    EXPECT_EQ(background.HostMedians[3], 5.0f);
    // The tile without a median does not spoil the sky of the whole plane.
    EXPECT_EQ(background.SkyLevel, 5.0f);
    // Constant data has no spread, so these are lower limits and not measurements: 1 for the plane
    // and 0.5 for a tile.
    EXPECT_EQ(background.Noise, 1.0f);
    EXPECT_EQ(background.HostNoise[1], 0.5f);

    // Works in place: a pixel of 5 becomes (5 - 3) x 2 = 4, and the missing pixel stays NaN.
    Stage4BackgroundAndWeighting::NormalizePlane(stream, plane.View(), 100 * 100, 3.0f, 2.0f);
    const auto normalised = stream.Read<float>(plane.View());
    EXPECT_TRUE(std::isnan(normalised[0]));
    EXPECT_EQ(normalised[1], 4.0f);
}

// The normalisation reaches every pixel of the count, whole vectors and the pixels short of one alike, keeps NaN
// and leaves the buffer beyond the count alone.
TEST_F(GpuStageCases, NormalisationOfEveryPixelUpToTheCount) {
    constexpr float sky = 3.5f;
    constexpr float scale = 1.25f;
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        auto& stream = device->DefaultStream();
        // Counts of 3 and 13 leave a part of a run of eight at the end; 8 and 40 do not. The count
        // of 3 has no whole run at all.
        for (const std::size_t count : {std::size_t{3}, std::size_t{8}, std::size_t{13}, std::size_t{40}}) {
            // Five values lie beyond the count and must come back as they were sent.
            std::vector<float> values(count + 5);
            for (std::size_t i = 0; i < values.size(); ++i) {
                // A NaN at each fifth place, from index 2 on, puts one inside even the shortest
                // count.
                values[i] = i % 5 == 2 ? std::numeric_limits<float>::quiet_NaN() : 10.0f + static_cast<float>(i);
            }
            const auto plane = device->AllocateOf<float>(values.size());
            stream.Upload(std::span<const float>(values), plane.View());
            Stage4BackgroundAndWeighting::NormalizePlane(stream, plane.View(), count, sky, scale);
            const auto normalised = stream.Read<float>(plane.View());
            for (std::size_t i = 0; i < values.size(); ++i) {
                // The first pixel, for example, becomes (10 - 3.5) x 1.25 = 8.125.
                const float expected = i >= count || std::isnan(values[i]) ? values[i] : (values[i] - sky) * scale;
                // Comparing bits lets a NaN match itself, and also demands that a kept NaN is the
                // same one.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(normalised[i]), std::bit_cast<std::uint32_t>(expected))
                    << device->Info().Name << " count " << count << " at " << i;
            }
        }
    }
}

TEST_F(GpuStageCases, IdentityWarpKeepsInnerPixelsAndBlanksTheBorders) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int size = 20;
    std::vector<float> values(size * size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The values change from pixel to pixel and from row to row, so a shift by one pixel would
        // be noticed.
        values[i] = static_cast<float>(i % 7) + 0.5f * static_cast<float>(i / 7);
    }
    const auto input = device.AllocateOf<float>(values.size());
    const auto output = device.AllocateOf<float>(values.size());
    stream.Upload(std::span<const float>(values), input.View());
    const Stage3GpuWarper warper(device);
    const kernels::SimilarityTransform identity{1, 0, 0, 0, 0, 0};
    for (const bool bicubic : {false, true}) {
        // An infinite limit switches off the bound on undershoot, so that the filter's plain
        // result is seen.
        warper.Warp(stream, input.View(), output.View(), size, size, identity, bicubic, INFINITY);
        const auto warped = stream.Read<float>(output.View());
        // Lanczos-3 reads from two pixels before to three after, bicubic from one before to two
        // after. A pixel whose reach leaves the frame is blank, so of 20 columns Lanczos fills 2
        // to 16 and bicubic 1 to 17.
        const int left = bicubic ? 1 : 2;
        const int right = bicubic ? 2 : 3;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const auto at = static_cast<std::size_t>(y * size + x);
                const bool inside = x >= left && y >= left && x < size - right && y < size - right;
                if (inside) {
                    EXPECT_NEAR(warped[at], values[at], 1e-4) << x << "," << y << " bicubic " << bicubic;
                } else {
                    EXPECT_TRUE(std::isnan(warped[at])) << x << "," << y << " bicubic " << bicubic;
                }
            }
        }
    }
    const auto table = Stage3GpuWarper::BuildNormalizedLanczos3Table();
    // 6,150 is 1,025 x 6: six weights for each of 1,024 steps between two pixels and for the end
    // point.
    EXPECT_EQ(table.size(), 6150U);
    // With no offset all the weight is on the third tap, the pixel itself. At the last step, a
    // whole pixel on, it is on the fourth tap, the next pixel.
    EXPECT_FLOAT_EQ(table[2], 1.0f);
    EXPECT_FLOAT_EQ(table[1024 * 6 + 3], 1.0f);
}

// The smoothed plane against the filter worked out on the host (rows, then columns, edges repeated, NaN as 0) on
// planes whose widths are not whole runs of a smoothing item's pixels, narrower than the filter too.
TEST_F(GpuStageCases, SmoothingAsWorkedOutOnTheHost) {
    // Must be built from the same 3.5 as the detector below, or the two filters differ.
    const auto weights = Stage2StarDetector::BuildGaussianKernel7(3.5);
    // One pass of the filter in one direction; two passes make the whole filter.
    const auto filter = [&](const std::vector<float>& input, int width, int height, bool alongRows) {
        std::vector<float> output(input.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0.0f;
                for (int k = -3; k <= 3; ++k) {
                    // Positions outside the plane fall on its edge: in a row of three pixels, x 0
                    // with k -3 reads pixel 0, and x 2 with k +3 reads pixel 2.
                    const int sx = alongRows ? std::clamp(x + k, 0, width - 1) : x;
                    const int sy = alongRows ? y : std::clamp(y + k, 0, height - 1);
                    const float value = input[static_cast<std::size_t>(sy * width + sx)];
                    // A missing pixel adds nothing, and the other weights are not raised to make
                    // up for it. The products are added from -3 to +3, an order that matters
                    // because the result is compared exactly.
                    sum += (std::isnan(value) ? 0.0f : value) * weights[static_cast<std::size_t>(k + 3)];
                }
                output[static_cast<std::size_t>(y * width + x)] = sum;
            }
        }
        return output;
    };
    std::mt19937 random(17);
    std::uniform_real_distribution<float> sky(90, 110);
    // The plane of 3 x 5 is smaller than the seven taps in both directions, so both edges are
    // repeated for a single pixel.
    for (const auto& [width, height] : {std::pair{37, 11}, std::pair{3, 5}, std::pair{16, 4}, std::pair{8, 9}}) {
        std::vector<float> values(static_cast<std::size_t>(width * height));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = i % 11 == 4 ? std::numeric_limits<float>::quiet_NaN() : sky(random);
        }
        // Rows first, then columns; the other order could round differently.
        const auto expected = filter(filter(values, width, height, true), width, height, false);
        for (Accelerator* device : {&Processor(), OpenCl()}) {
            if (device == nullptr) {
                continue;
            }
            auto& stream = device->DefaultStream();
            const auto plane = device->AllocateOf<float>(values.size());
            const auto scratch1 = device->AllocateOf<float>(values.size());
            const auto scratch2 = device->AllocateOf<float>(values.size());
            stream.Upload(std::span<const float>(values), plane.View());
            const Stage4BackgroundAndWeighting stage4(*device);
            // Detection cannot run without a background, though only its smoothing is examined
            // here. One tile of 64 covers each of these planes.
            const auto background = stage4.ComputeTileBackground(stream, plane.View(), width, height, 64);
            // The stars found are ignored. After the call the second scratch plane holds the
            // smoothed image, which is what the test reads.
            Stage2StarDetector(*device, 3.5)
                .DetectStars(stream, plane.View(), width, height, background, scratch1.View(), scratch2.View(),
                             testing::Search5Sigma);
            // The vectors can be compared directly, since missing pixels count as 0 and leave no
            // NaN behind.
            EXPECT_EQ(stream.Read<float>(scratch2.View()), expected)
                << device->Info().Name << " " << width << " x " << height;
        }
    }
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// The device's Lanczos warp against the engine's resampler over a smooth field with a star.
TEST_F(GpuStageCases, LanczosWarpMatchesTheEngineResampler) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int width = 96;
    constexpr int height = 80;
    std::vector<float> values(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The star's centre lies between pixels, so the filter's steep parts and its
            // undershoot beside the star come into play. The gradient makes a shift visible in the
            // rest of the field.
            const double r2 = (x - 40.3) * (x - 40.3) + (y - 35.7) * (y - 35.7);
            values[static_cast<std::size_t>(y * width + x)] =
                static_cast<float>(100 + 0.5 * x - 0.25 * y + 800 * std::exp(-r2 / 4.5));
        }
    }
    const SimilarityTransform frameToReference{0.999, 0.02, 2.3, -1.7, 0, 0};
    // Both warps are given this map and not frameToReference itself, so that they resample from
    // the same positions.
    const auto source = SourceOf(frameToReference, 0, 0);
    const auto input = device.AllocateOf<float>(values.size());
    const auto output = device.AllocateOf<float>(values.size());
    stream.Upload(std::span<const float>(values), input.View());
    const Stage3GpuWarper warper(device);
    // The false selects the Lanczos filter and not the bicubic one. The limit of 50 on undershoot
    // must be the same as in the engine's call below.
    warper.Warp(stream, input.View(), output.View(), width, height, ToDevice(source), false, 50.0f);
    const auto onDevice = stream.Read<float>(output.View());

    // The engine has its own transform type, so the six numbers are copied over one by one.
    const halvorn::SimilarityTransform engineMap{source.Ar, source.Ai, source.Br, source.Bi, source.Sx, source.Sy};
    std::vector<float> onHost(values.size());
    halvorn::Resampler::ResampleRows(
        {.Samples = values, .Width = width, .Height = height, .Map = engineMap, .Undershoot = 50.0f}, 0, height, 0,
        width, onHost);
    int compared = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Both must leave the same pixels blank, not just agree where both have values.
        EXPECT_EQ(std::isnan(onDevice[i]), std::isnan(onHost[i])) << i;
        if (!std::isnan(onDevice[i]) && !std::isnan(onHost[i])) {
            // The tolerance grows with the value, about 0.009 at 900, and does not fall below
            // 0.00001.
            EXPECT_NEAR(onDevice[i], onHost[i], 1e-5 * std::max(1.0f, std::fabs(onHost[i]))) << i;
            ++compared;
        }
    }
    // More than 3,840 of the 7,680 pixels must have been compared; otherwise two blank frames
    // would pass.
    EXPECT_GT(compared, width * height / 2);
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// The Malvar-He-Cutler planes of a mosaic worked out on the host from the published filters, edges repeated.
std::array<std::vector<float>, 3> HostMalvarHeCutler(const std::vector<float>& mosaic, int width, int height,
                                                     const BayerLayout& layout) {
    // An odd last column or row gets no output, as it has no whole colour cell: 37 columns give
    // 36.
    const int evenWidth = 2 * (width / 2);
    const int evenHeight = 2 * (height / 2);
    // Clamps to the full mosaic and not to the even part, so with 37 columns the output pixel at
    // 35 still reads the real column 36.
    const auto at = [&](int x, int y) {
        return mosaic[static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
    };
    std::array<std::vector<float>, 3> planes;
    for (auto& plane : planes) {
        plane.resize(static_cast<std::size_t>(evenWidth * evenHeight));
    }
    for (int y = 0; y < evenHeight; ++y) {
        for (int x = 0; x < evenWidth; ++x) {
            const float c = at(x, y);
            // Sides are the four nearest pixels, far the four at distance two in the same row and
            // column, and corners the four diagonal ones. The order in which they are added is
            // part of the expected value, since results are compared by their bits.
            const float sides = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
            const float far = at(x - 2, y) + at(x + 2, y) + at(x, y - 2) + at(x, y + 2);
            const float corners = at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
            // Green at a red or blue pixel. On an even mosaic of value v this gives (4v + 8v - 4v)
            // / 8 = v, so flat areas keep their level; the three filters below do the same.
            const float greenAtColour = (4.0f * c + 2.0f * sides - far) / 8.0f;
            // At a green pixel, the colour whose samples lie to the left and right.
            const float rowColour = ((at(x, y - 2) + at(x, y + 2)) / 2.0f + 4.0f * (at(x - 1, y) + at(x + 1, y)) +
                                     5.0f * c - (corners + at(x - 2, y) + at(x + 2, y))) /
                                    8.0f;
            // The same filter turned by a quarter: the colour whose samples lie above and below.
            const float columnColour = ((at(x - 2, y) + at(x + 2, y)) / 2.0f + 4.0f * (at(x, y - 1) + at(x, y + 1)) +
                                        5.0f * c - (at(x, y - 2) + corners + at(x, y + 2))) /
                                       8.0f;
            // Blue at a red pixel or red at a blue one, whose nearest samples are the four
            // corners.
            const float opposite = (2.0f * corners + 6.0f * c - 1.5f * far) / 8.0f;
            // Tells the two kinds of green pixel apart: in a red row red lies left and right and
            // blue above and below, in a blue row the other way round.
            const bool redRow = (y & 1) == layout.RedRow;
            std::array<float, 3> rgb;
            if (redRow && (x & 1) == layout.RedCol) {
                rgb = {c, greenAtColour, opposite};
            } else if ((y & 1) == layout.BlueRow && (x & 1) == layout.BlueCol) {
                rgb = {opposite, greenAtColour, c};
            } else {
                rgb = {redRow ? rowColour : columnColour, c, redRow ? columnColour : rowColour};
            }
            for (std::size_t k = 0; k < 3; ++k) {
                planes[k][static_cast<std::size_t>(y * evenWidth + x)] = rgb[k];
            }
        }
    }
    return planes;
}

// Malvar-He-Cutler planes as the published filters give them, for frames whose rows end inside a debayer item and
// with odd sides, every layout, bit for bit on both back ends.
TEST_F(GpuStageCases, MalvarHeCutlerAsPublishedWithRepeatedEdges) {
    struct Size {
        int Width;
        int Height;
    };
    // Widths 37, 9 and 11 drop a column and a height of 5 drops a row. In the 4 x 2 frame the
    // filter, which reaches two pixels each way, passes the upper and the lower edge at each
    // pixel.
    for (const Size size : {Size{37, 24}, Size{16, 6}, Size{9, 6}, Size{6, 5}, Size{11, 4}, Size{4, 2}}) {
        std::vector<float> mosaic(static_cast<std::size_t>(size.Width * size.Height));
        for (std::size_t i = 0; i < mosaic.size(); ++i) {
            // The remainders of i x 7919 do not repeat within 1,000 pixels, so neighbours differ
            // and a wrong tap is noticed: pixel 1 holds 919.375, for example.
            mosaic[i] = static_cast<float>((i * 7919) % 1000) + 0.375f;
        }
        for (Accelerator* device : {&Processor(), OpenCl()}) {
            if (device == nullptr) {
                continue;
            }
            auto& stream = device->DefaultStream();
            // No master is given, but the set is made for a mosaic of this size, which the
            // calibrator is built on.
            const GpuCalibrationMasters masters(*device, size.Width, size.Height, {}, testing::InAdu(true), {});
            const Stage1GpuCalibrator stage1(*device, masters);
            const auto input = device->AllocateOf<float>(mosaic.size());
            stream.Upload(std::span<const float>(mosaic), input.View());
            std::vector<DeviceBuffer> planes;
            // Three planes for the colours and a fourth for the weighted sum of them, each large
            // enough for the full mosaic.
            for (int k = 0; k < 4; ++k) {
                planes.push_back(device->AllocateOf<float>(mosaic.size()));
            }
            // Red and blue lie on a diagonal of the two-by-two cell, which leaves exactly these
            // four layouts.
            for (const BayerLayout layout :
                 {BayerLayout{0, 0, 1, 1}, BayerLayout{0, 1, 1, 0}, BayerLayout{1, 0, 0, 1}, BayerLayout{1, 1, 0, 0}}) {
                stage1.LaunchDebayer(stream, input.View(), planes[0].View(), planes[1].View(), planes[2].View(),
                                     planes[3].View(), layout, OscDebayerMode::MalvarHeCutler);
                const auto expected = HostMalvarHeCutler(mosaic, size.Width, size.Height, layout);
                const auto count = expected[0].size();
                for (std::size_t k = 0; k < 3; ++k) {
                    // Reads only the even part: a mosaic of 37 x 24 has 888 pixels, but the planes
                    // hold 36 x 24 = 864 packed values.
                    const auto plane = stream.Read<float>(planes[k].View(0, count * sizeof(float)));
                    for (std::size_t i = 0; i < count; ++i) {
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(plane[i]), std::bit_cast<std::uint32_t>(expected[k][i]))
                            << device->Info().Name << " " << size.Width << "x" << size.Height << " "
                            << layout.ToString() << " plane " << k << " at " << i;
                    }
                }
            }
        }
    }
}

// Super-pixel and bilinear planes as the engine's debayer makes them, for odd widths and every layout.
TEST_F(GpuStageCases, DebayersAgreeWithTheEngineOnOddWidths) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int width = 37;
    constexpr int height = 24;
    std::vector<float> mosaic(width * height);
    for (std::size_t i = 0; i < mosaic.size(); ++i) {
        mosaic[i] = static_cast<float>((i * 7919) % 1000) + 0.25f;
    }
    const GpuCalibrationMasters masters(device, width, height, {}, testing::InAdu(true), {});
    const Stage1GpuCalibrator stage1(device, masters);
    const auto input = device.AllocateOf<float>(mosaic.size());
    stream.Upload(std::span<const float>(mosaic), input.View());
    std::vector<DeviceBuffer> planes;
    for (int k = 0; k < 4; ++k) {
        planes.push_back(device.AllocateOf<float>(mosaic.size()));
    }
    for (const BayerLayout layout : {BayerLayout{0, 0, 1, 1}, BayerLayout{0, 1, 1, 0}, BayerLayout{1, 1, 0, 0}}) {
        for (const auto mode : {OscDebayerMode::SuperPixel, OscDebayerMode::Bilinear, OscDebayerMode::MalvarHeCutler}) {
            stage1.LaunchDebayer(stream, input.View(), planes[0].View(), planes[1].View(), planes[2].View(),
                                 planes[3].View(), layout, mode);
            // The size depends on the mode, while the buffers are always as large as the mosaic;
            // only the first count values of each are output.
            const auto size = Stage1GpuCalibrator::DebayeredSize(width, height, mode);
            const auto count = static_cast<std::size_t>(size[0] * size[1]);
            std::vector<std::vector<float>> onDevice;
            for (const auto& plane : planes) {
                onDevice.push_back(stream.Read<float>(plane.View(0, count * sizeof(float))));
            }
            for (std::size_t i = 0; i < count; ++i) {
                // The fourth plane is the weighted sum with the second colour counted twice. Exact
                // equality holds only if the device adds in this order.
                EXPECT_EQ(onDevice[3][i], (onDevice[0][i] + 2 * onDevice[1][i] + onDevice[2][i]) * 0.25f);
            }
            // This mode is compared with its filters in the test above, so here only its fourth
            // plane and its size are checked.
            if (mode == OscDebayerMode::MalvarHeCutler) {
                EXPECT_EQ(size, (std::array<int, 2>{36, 24}));
                continue;
            }
            const auto engine = mode == OscDebayerMode::SuperPixel
                                    ? halvorn::Debayer::SuperPixel(mosaic, width, height, layout)
                                    : halvorn::Debayer::Bilinear(mosaic, width, height, layout);
            for (std::size_t k = 0; k < 3; ++k) {
                // The sizes must agree before the engine's planes are indexed by the device's
                // count.
                ASSERT_EQ(engine[k].size(), count);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(onDevice[k][i], engine[k][i]) << layout.ToString() << " plane " << k << " at " << i;
                }
            }
        }
    }
}

// Detection keeps 10 px from every edge, and two equal maxima side by side give one star.
TEST_F(GpuStageCases, DetectionEdgesAndEqualMaxima) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int size = 64;
    // Adds a round star with a peak of 1,000 and a spread of one pixel, cut off three pixels from
    // its centre. The bounds check leaves out whatever would fall outside the frame.
    const auto starAt = [&](std::vector<float>& plane, int cx, int cy) {
        for (int y = cy - 3; y <= cy + 3; ++y) {
            for (int x = cx - 3; x <= cx + 3; ++x) {
                if (x >= 0 && y >= 0 && x < size && y < size) {
                    plane[static_cast<std::size_t>(y * size + x)] +=
                        1000.0f * std::exp(-static_cast<float>((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 2.0f);
                }
            }
        }
    };
    const Stage4BackgroundAndWeighting stage4(device);
    const Stage2StarDetector detector(device, 3.5);
    const auto plane = device.AllocateOf<float>(size * size);
    const auto scratch1 = device.AllocateOf<float>(size * size);
    const auto scratch2 = device.AllocateOf<float>(size * size);
    // Each call replaces the plane and measures its background again, since the detection
    // threshold follows from the background. One tile of 64 covers the whole frame.
    const auto detect = [&](const std::vector<float>& values) {
        stream.Upload(std::span<const float>(values), plane.View());
        const auto background = stage4.ComputeTileBackground(stream, plane.View(), size, size, 64);
        return detector.DetectStars(stream, plane.View(), size, size, background, scratch1.View(), scratch2.View(),
                                    testing::Search5Sigma);
    };
    struct Case {
        int X;
        int Y;
        std::size_t Found;
    };
    // Pairs on either side of the limit: 9 is refused and 10 accepted at the near edges, 54
    // refused and 53 accepted at the far ones, where ten pixels, 54 to 63, lie beyond 53.
    for (const auto& test : {Case{9, 30, 0}, Case{30, 9, 0}, Case{size - 10, 30, 0}, Case{30, size - 10, 0},
                             Case{10, 10, 1}, Case{size - 11, size - 11, 1}}) {
        std::vector<float> values(size * size);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // A ripple of 0 to 6 gives the background some spread instead of a perfectly flat sky.
            values[i] = 100.0f + static_cast<float>((i * 37) % 7);
        }
        starAt(values, test.X, test.Y);
        EXPECT_EQ(detect(values).size(), test.Found) << test.X << "," << test.Y;
    }
    std::vector<float> pair(size * size, 100.0f);
    for (std::size_t i = 0; i < pair.size(); ++i) {
        pair[i] += static_cast<float>((i * 37) % 7);
    }
    // The block covers columns 28 to 33, so its middle falls between 30 and 31 and both have an
    // equal claim to be the peak. The ripple repeats every seven columns, so the pixels just
    // outside, in columns 27 and 34, are equal as well.
    for (int y = 28; y <= 32; ++y) {
        for (int x = 28; x <= 33; ++x) {
            pair[static_cast<std::size_t>(y * size + x)] = 2000.0f;
        }
    }
    EXPECT_EQ(detect(pair).size(), 1U);
}

// Two stars closer than the radius of the disc each is measured on are measured with each other's light: neither is
// kept, and a star standing alone beside them is.
TEST_F(GpuStageCases, DetectionLeavesOutStarsWhoseDiscsHoldEachOther) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int width = 96;
    constexpr int height = 64;
    const Stage4BackgroundAndWeighting stage4(device);
    const Stage2StarDetector detector(device, 3.5);
    const auto plane = device.AllocateOf<float>(width * height);
    const auto scratch1 = device.AllocateOf<float>(width * height);
    const auto scratch2 = device.AllocateOf<float>(width * height);
    struct Case {
        int Apart;
        std::size_t Found;
    };
    // At 5 and 6 pixels the pair is dropped and only the lone star is left; at 16 and 24 all three
    // are kept. The distances stay well clear of the limit between them.
    for (const Case& test : {Case{5, 1}, Case{6, 1}, Case{16, 3}, Case{24, 3}}) {
        std::vector<float> values(width * height);
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = 100.0f + static_cast<float>((i * 37) % 7);
        }
        // The third star, at column 75, is at least 31 pixels from the others in each case.
        for (const auto& [cx, cy] : {std::pair{20, 32}, {20 + test.Apart, 32}, {75, 32}}) {
            for (int y = cy - 4; y <= cy + 4; ++y) {
                for (int x = cx - 4; x <= cx + 4; ++x) {
                    const int r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // No bounds check is needed, as each centre lies more than four pixels inside
                    // the frame.
                    values[static_cast<std::size_t>(y * width + x)] += 1000.0f * std::exp(-static_cast<float>(r2) / 2);
                }
            }
        }
        stream.Upload(std::span<const float>(values), plane.View());
        const auto background = stage4.ComputeTileBackground(stream, plane.View(), width, height, 64);
        const auto stars = detector.DetectStars(stream, plane.View(), width, height, background, scratch1.View(),
                                                scratch2.View(), testing::Search5Sigma);
        ASSERT_EQ(stars.size(), test.Found) << test.Apart << " px apart";
        // The count alone could be met by the wrong star, so the lone one is looked for by its
        // position.
        EXPECT_TRUE(std::any_of(stars.begin(), stars.end(), [](const auto& star) {
            return std::abs(star.X - 75) < 0.05 && std::abs(star.Y - 32) < 0.05;
        })) << test.Apart << " px apart";
    }
}

// Each pixel is held to the threshold of its own tile, also where the pixels that the detection takes together
// straddle two tiles: a star beside a tile edge is found when its own tile is quiet and missed when it is noisy,
// whatever the tile beside it holds.
TEST_F(GpuStageCases, DetectionHoldsEachPixelToItsOwnTile) {
    constexpr int width = 80;
    constexpr int height = 40;
    constexpr int tileSize = 20;
    // Tiles of 20 make four columns and two rows.
    constexpr int cols = width / tileSize;
    constexpr int rows = height / tileSize;
    struct Case {
        int X;
        int NoisyColumn;
        std::size_t Found;
    };
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        auto& stream = device->DefaultStream();
        const Stage2StarDetector detector(*device, 3.5);
        const auto plane = device->AllocateOf<float>(width * height);
        const auto scratch1 = device->AllocateOf<float>(width * height);
        const auto scratch2 = device->AllocateOf<float>(width * height);
        // Column 19 is the last of tile 0 and 20 the first of tile 1; 59 and 60 lie on either side
        // of the edge between tiles 2 and 3. A star is missed when the noisy tile is its own, as
        // with 19 and tile 0, and found when it is the neighbour, as with 19 and tile 1.
        for (const auto& test :
             {Case{19, 0, 0}, Case{19, 1, 1}, Case{20, 1, 0}, Case{20, 0, 1}, Case{59, 3, 1}, Case{60, 3, 0}}) {
            std::vector<float> values(width * height, 100.0f);
            // Row 12 lies in the upper row of tiles and more than 10 pixels from the edge, so only
            // the tile's noise decides.
            for (int y = 12 - 3; y <= 12 + 3; ++y) {
                for (int x = test.X - 3; x <= test.X + 3; ++x) {
                    const int r2 = (x - test.X) * (x - test.X) + (y - 12) * (y - 12);
                    values[static_cast<std::size_t>(y * width + x)] += 1000.0f * std::exp(-static_cast<float>(r2) / 2);
                }
            }
            stream.Upload(std::span<const float>(values), plane.View());
            std::vector<float> noise(cols * rows, 5.0f);
            // The star reaches 1,100 at most, so nothing in this tile can pass a threshold built
            // on such noise. The index is the column alone because the upper tiles come first.
            noise[test.NoisyColumn] = 1e6f;
            // The background is made by hand, which puts the noise exactly where the test wants
            // it. It is held twice, on the host and on the device, and the two uploads below make
            // the copies agree before detection runs.
            GpuTileBackground background{.HostMedians = std::vector<float>(cols * rows, 100.0f),
                                         .HostNoise = noise,
                                         .DeviceMedians = device->AllocateOf<float>(cols * rows),
                                         .DeviceNoise = device->AllocateOf<float>(cols * rows),
                                         .Rows = rows,
                                         .Cols = cols,
                                         .TileSize = tileSize,
                                         .SkyLevel = 100,
                                         .Noise = 5};
            stream.Upload(std::span<const float>(background.HostMedians), background.DeviceMedians.View());
            stream.Upload(std::span<const float>(background.HostNoise), background.DeviceNoise.View());
            const auto stars = detector.DetectStars(stream, plane.View(), width, height, background, scratch1.View(),
                                                    scratch2.View(), testing::Search5Sigma);
            ASSERT_EQ(stars.size(), test.Found)
                << device->Info().Name << " star at " << test.X << ", noisy tile " << test.NoisyColumn;
            if (test.Found == 1) {
                EXPECT_NEAR(stars[0].X, test.X, 0.01) << device->Info().Name;
                // The reported background is the median of the star's tile, which the noise does
                // not change.
                EXPECT_EQ(stars[0].Background, 100.0);
            }
        }
    }
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// The cosmetic pass (threshold 6) over a square frame on one device; a mosaic's neighbours are two pixels away.
std::vector<float> CosmeticPass(Accelerator& device, const std::vector<float>& values, int side, bool mosaic) {
    // The masters are made without a dark, so their defect map is empty and only the search for
    // lone defects changes pixels. The values must number side x side.
    auto& stream = device.DefaultStream();
    const auto input = device.AllocateOf<float>(values.size());
    const auto output = device.AllocateOf<float>(values.size());
    stream.Upload(std::span<const float>(values), input.View());
    const GpuCalibrationMasters masters(device, side, side, {}, testing::InAdu(mosaic), {});
    const Stage1GpuCalibrator stage1(device, masters);
    // In a mosaic the nearest pixels of the same colour are two apart, hence the step of 2.
    stage1.LaunchCosmeticCorrection(stream, input.View(), output.View(), mosaic ? 2 : 1, 6.0f);
    return stream.Read<float>(output.View());
}

// In a frame of 0 ... 1 data the cosmetic pass's noise floor is one count (1/65535), not 1.
TEST_F(GpuStageCases, CosmeticFloorFollowsTheDataUnit) {
    auto& device = Processor();
    auto& stream = device.DefaultStream();
    constexpr int size = 32;
    std::vector<float> values(size * size, 0.1f);
    // The pixel stands 0.01 above its neighbours, which is about 655 counts of 1/65535.
    values[16 * size + 16] = 0.11f;
    const auto input = device.AllocateOf<float>(values.size());
    const auto output = device.AllocateOf<float>(values.size());
    stream.Upload(std::span<const float>(values), input.View());
    const GpuCalibrationMasters masters(device, size, size, {}, testing::MonoInAdu, {});
    // The neighbours do not vary, so the floor decides. With a unit of 1 the limit is 6 and the
    // pixel is kept; with 1/65535 it is about 0.00009 and the pixel is replaced by 0.1.
    for (const double unit : {1.0, 1.0 / 65535}) {
        const Stage1GpuCalibrator stage1(device, masters, unit);
        stage1.LaunchCosmeticCorrection(stream, input.View(), output.View(), 1, 6.0f);
        EXPECT_EQ(stream.Read<float>(output.View())[16 * size + 16], unit == 1.0 ? 0.11f : 0.1f) << unit;
    }
}

// Hot pixels of the dark's defect map are replaced by their neighbours' median even with the search for lone
// defects off, wherever they fall in a row (at an item's first or last lane, in a row's last, partial item), in
// mono frames and mosaics; pixels as bright but not in the map are kept. The same on PoCL.
TEST_F(GpuStageCases, DefectMapPixelsAreReplacedWhereverTheyFall) {
    constexpr int width = 21;
    constexpr int height = 8;
    struct Place {
        int X;
        int Y;
    };
    // With 21 columns the items of a row cover 0 to 7, 8 to 15 and the part item 16 to 20. The
    // places take the first and last lane of each and two between, one in each row, and include a
    // corner of the frame.
    const Place marked[] = {{0, 0}, {7, 1}, {8, 2}, {15, 3}, {16, 4}, {20, 5}, {18, 6}, {12, 7}};
    const Place unmarked[] = {{4, 3}, {19, 2}, {11, 6}};
    std::vector<float> dark(width * height, 100.0f);
    std::vector<float> frame(width * height, 1000.0f);
    for (const Place place : marked) {
        // Bright in the dark as well as in the frame, which puts the pixel into the defect map.
        // The unmarked ones are bright in the frame only.
        dark[place.Y * width + place.X] = 200.0f;
        frame[place.Y * width + place.X] = 5000.0f;
    }
    for (const Place place : unmarked) {
        frame[place.Y * width + place.X] = 5000.0f;
    }
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        auto& stream = device->DefaultStream();
        const auto input = device->AllocateOf<float>(frame.size());
        const auto output = device->AllocateOf<float>(frame.size());
        stream.Upload(std::span<const float>(frame), input.View());
        for (const bool mosaic : {false, true}) {
            const GpuCalibrationMasters masters(*device, width, height, {.Dark = dark}, testing::InAdu(mosaic), {});
            // If the dark did not yield exactly these hot pixels, the results below would say
            // nothing about the replacement.
            ASSERT_EQ(masters.HotPixelCount(), std::size(marked));
            const Stage1GpuCalibrator stage1(*device, masters);
            // A threshold of 0 turns the search for lone defects off, so only the pixels of the
            // map may change.
            stage1.LaunchCosmeticCorrection(stream, input.View(), output.View(), mosaic ? 2 : 1, 0.0f);
            const auto cleaned = stream.Read<float>(output.View());
            for (const Place place : marked) {
                // Some marked pixels touch diagonally, such as 7,1 and 8,2, but one bright
                // neighbour does not move the median from 1000.
                EXPECT_EQ(cleaned[place.Y * width + place.X], 1000.0f)
                    << device->Info().Name << (mosaic ? " mosaic" : " mono") << " at " << place.X << "," << place.Y;
            }
            for (const Place place : unmarked) {
                EXPECT_EQ(cleaned[place.Y * width + place.X], 5000.0f)
                    << device->Info().Name << (mosaic ? " mosaic" : " mono") << " at " << place.X << "," << place.Y;
            }
        }
    }
}

// A NaN among the eight neighbours leaves no median: a hot pixel beside it is kept, bit for bit, while one with
// clean neighbours is replaced; the NaN itself stays NaN. The same on PoCL.
TEST_F(GpuStageCases, CosmeticPassBesideANaN) {
    constexpr int size = 32;
    std::vector<float> values(size * size, 1000.0f);
    values[16 * size + 16] = 2000.0f;
    // The diagonal neighbour of the hot pixel at 16,16. The other hot pixel, at 8,8, is too far
    // away to have it among its neighbours.
    values[15 * size + 15] = NAN;
    values[8 * size + 8] = 2000.0f;
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        const auto cleaned = CosmeticPass(*device, values, size, false);
        EXPECT_EQ(cleaned[16 * size + 16], 2000.0f) << device->Info().Name;
        EXPECT_TRUE(std::isnan(cleaned[15 * size + 15])) << device->Info().Name;
        EXPECT_EQ(cleaned[8 * size + 8], 1000.0f) << device->Info().Name;
    }
}

// A colour mosaic of sharp, undersampled stars (their same-colour ring two pixels out has faded as far as around a
// hot pixel) with lone hot pixels between them: the cores keep their light, the hot pixels go, and both back ends
// clean the frame to the same bits as the processor stacker's defect search wherever that search judges.
TEST_F(GpuStageCases, CosmeticPassOnAMosaicKeepsStarCoresAsTheProcessorStackerDoes) {
    namespace synthetic = halvorn::testing;
    // The neighbours lie two pixels away, so within two pixels of the edge some fall outside the
    // frame. The processor stacker does not judge these pixels, and they are left out of the
    // comparison with it.
    constexpr int border = 2;
    const synthetic::HotPixelMosaic made =
        synthetic::MakeHotPixelMosaic({.Side = 400, .Stars = 120, .HotPixels = 120, .Seed = 9, .HotSeed = 11});
    const int side = made.Side;
    const std::vector<float>& mosaic = made.Mosaic;
    // The search works in place, so it is given a copy and the mosaic stays as the input for the
    // devices.
    halvorn::FloatBuffer processor(mosaic.begin(), mosaic.end());
    halvorn::processor::CleanIsolatedDefectsCpu(processor, side, side, 2, 6.0f);

    std::vector<std::vector<float>> cleaned;
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        cleaned.push_back(CosmeticPass(*device, mosaic, side, true));
        const std::vector<float>& gpu = cleaned.back();
        // A hot pixel counts as removed when it has lost more than 1,500. Two of the 120 may
        // remain.
        const auto removed = std::ranges::count_if(made.Hot, [&](std::size_t i) { return gpu[i] < mosaic[i] - 1500; });
        EXPECT_GE(removed, 118) << device->Info().Name;
        for (const synthetic::SyntheticStar& star : made.Stars) {
            // The brightest pixel of a star must come through exactly as it was, not just nearly
            // so.
            ASSERT_EQ(gpu[made.Core(star)], mosaic[made.Core(star)]) << device->Info().Name << " " << star.ToString();
        }
        for (int y = border; y < side - border; ++y) {
            for (int x = border; x < side - border; ++x) {
                ASSERT_EQ(gpu[made.Index(x, y)], processor[made.Index(x, y)])
                    << device->Info().Name << " at " << x << "," << y;
            }
        }
    }
    if (cleaned.size() == 2) {
        // Between the devices the whole frame is compared, the two-pixel border included.
        EXPECT_EQ(cleaned[0], cleaned[1]);
    }
}

// Noisy frames with hot and cold pixels, of widths that leave an item part of its pixels: away from the edges the
// pass cleans them as the processor stacker does, and both devices agree everywhere.
TEST_F(GpuStageCases, CosmeticPassOnFramesOfAnyWidthAsTheProcessorStackerDoes) {
    constexpr int border = 2;
    std::mt19937 random(5);
    std::normal_distribution<float> sky(1000, 10);
    std::uniform_real_distribution<float> draw(0, 1);
    // Divided by eight these sides leave 2, 6 and 2 pixels for the last item of a row.
    for (const int side : {202, 38, 10}) {
        std::vector<float> values(static_cast<std::size_t>(side * side));
        for (auto& value : values) {
            const float chance = draw(random);
            // One draw decides the kind of pixel: about 3 % become hot by 3,000, 2 % cold by 500,
            // and the rest are sky with a spread of 10.
            value = sky(random) + (chance > 0.97f ? 3000.0f : chance < 0.02f ? -500.0f : 0.0f);
        }
        for (const bool mosaic : {false, true}) {
            // Each setting starts from a fresh copy, because the processor's search changes its
            // buffer in place.
            halvorn::FloatBuffer processor(values.begin(), values.end());
            halvorn::processor::CleanIsolatedDefectsCpu(processor, side, side, mosaic ? 2 : 1, 6.0f);
            std::vector<std::vector<float>> cleaned;
            for (Accelerator* device : {&Processor(), OpenCl()}) {
                if (device == nullptr) {
                    continue;
                }
                cleaned.push_back(CosmeticPass(*device, values, side, mosaic));
                for (int y = border; y < side - border; ++y) {
                    for (int x = border; x < side - border; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y * side + x);
                        EXPECT_TRUE(std::bit_cast<std::uint32_t>(cleaned.back()[i]) ==
                                    std::bit_cast<std::uint32_t>(processor[i]))
                            << device->Info().Name << " side " << side << " mosaic " << mosaic << " at " << x << ","
                            << y;
                    }
                }
            }
            if (cleaned.size() == 2) {
                // Compares the bits of the whole frame, including the border that the processor
                // stacker's comparison leaves out.
                EXPECT_TRUE(std::memcmp(cleaned[0].data(), cleaned[1].data(), cleaned[0].size() * sizeof(float)) == 0)
                    << "side " << side << " mosaic " << mosaic;
            }
        }
    }
}

// Planes whose rows of tiles are not whole runs of a tile item's lanes: each tile's median and spread as worked out
// on the host from the numbers of its 16 x 16 grid of samples (fewer than 128 make the tile's median NaN).
TEST_F(GpuStageCases, TileStatisticsAsWorkedOutOnTheHost) {
    std::mt19937 random(23);
    std::normal_distribution<float> sky(1000, 10);
    std::uniform_real_distribution<float> draw(0, 1);
    // These give 16 x 3, 10 x 3 and 2 x 1 tiles. The last column of tiles is narrower than the
    // rest in each: 41, 12 and 6 pixels.
    for (const auto& [width, height, tileSize] :
         {std::tuple{1001, 130, 64}, std::tuple{300, 70, 32}, std::tuple{70, 9, 64}}) {
        std::vector<float> values(static_cast<std::size_t>(width * height));
        for (auto& value : values) {
            const float chance = draw(random);
            // Missing pixels are rare and about 3 % are bright, which the median and the spread
            // around it should withstand.
            value = chance < 0.0003f ? NAN : sky(random) + (chance > 0.97f ? 3000.0f : 0.0f);
        }
        // Rounds up, so that a part tile at the edge counts: 1001 columns in tiles of 64 make 16.
        const int cols = (width + tileSize - 1) / tileSize;
        const int rows = (height + tileSize - 1) / tileSize;
        std::vector<float> medians;
        std::vector<float> spreads;
        for (int tile = 0; tile < rows * cols; ++tile) {
            const int x0 = tileSize * (tile % cols);
            const int y0 = tileSize * (tile / cols);
            std::vector<float> samples;
            for (int t = 0; t < 256; ++t) {
                // Sixteen positions are spread over the part of the tile inside the plane, in
                // whole-number arithmetic: 41 columns give offsets 0, 2, 5, 7 and so on up to 38.
                // In a tile nine rows high the offsets are 0, 0, 1, 1, 2, so rows repeat and there
                // are still 256 samples.
                const int x = std::min(x0 + std::min(width - x0, tileSize) * (t % 16) / 16, width - 1);
                const int y = std::min(y0 + std::min(height - y0, tileSize) * (t / 16) / 16, height - 1);
                samples.push_back(values[static_cast<std::size_t>(y * width + x)]);
            }
            // Samples without data are left out; fewer than half the samples left give no sky.
            std::erase_if(samples, [](float v) { return std::isnan(v); });
            // 128 is half of the 256 samples. The spread stored here only keeps the lists in step
            // and is not compared.
            if (samples.size() < 128) {
                medians.push_back(NAN);
                spreads.push_back(0);
                continue;
            }
            const std::size_t n = samples.size();
            std::ranges::sort(samples);
            // For an even count this is the mean of the two middle samples, 127 and 128 of 256;
            // for an odd one both indices name the same sample, 127 of 255.
            const float median = (samples[(n - 1) / 2] + samples[n / 2]) * 0.5f;
            for (float& sample : samples) {
                sample = std::fabs(sample - median);
            }
            // The distances from the median are not in order even though the samples were, so they
            // are sorted again for their own median.
            std::ranges::sort(samples);
            medians.push_back(median);
            // The factor turns the median distance into a standard deviation for normally
            // distributed values: a spread of 10 has a median distance of about 6.745, and 1.4826
            // times that is 10.
            spreads.push_back(1.4826f * ((samples[(n - 1) / 2] + samples[n / 2]) * 0.5f));
        }
        for (Accelerator* device : {&Processor(), OpenCl()}) {
            if (device == nullptr) {
                continue;
            }
            auto& stream = device->DefaultStream();
            const auto plane = device->AllocateOf<float>(values.size());
            stream.Upload(std::span<const float>(values), plane.View());
            const auto background = Stage4BackgroundAndWeighting(*device).ComputeTileBackground(
                stream, plane.View(), width, height, tileSize);
            ASSERT_EQ(background.HostMedians.size(), medians.size());
            for (std::size_t i = 0; i < medians.size(); ++i) {
                const std::string where = device->Info().Name + " tile " + std::to_string(i) + " of " +
                                          std::to_string(width) + " x " + std::to_string(height);
                // A NaN equals nothing, itself included, so a tile without sky is checked
                // separately and its spread is skipped.
                if (std::isnan(medians[i])) {
                    EXPECT_TRUE(std::isnan(background.HostMedians[i])) << where;
                    continue;
                }
                EXPECT_EQ(background.HostMedians[i], medians[i]) << where;
                // The host raises spreads below its floor; every spread here is well above it.
                EXPECT_EQ(background.HostNoise[i], spreads[i]) << where;
            }
        }
    }
}

} // namespace
} // namespace tarnwick
