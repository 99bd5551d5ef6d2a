/*
 * Runs the GPU stages for a frame (calibration, debayering, tile background, star detection,
 * warping, sky subtraction) over one synthetic star field and checks them in four ways. The suite
 * setup writes that field as mono, mosaic and float FITS files, which the tests then read back by
 * name. One test compares the processor and OpenCL back ends bit for bit, two drive FrameRun to
 * check transfer counters and star positions, and the last compares stage 1 with the processor
 * calibration. The plane and scratch buffers are shared between steps, so the order of the calls
 * decides what each buffer holds.
 */
#include "BothBackEnds.h"
#include "GpuTestFrames.h"
#include "support/TempDir.h"

#include "gpu/GpuCalibrationMasters.h"
#include "gpu/Stage1GpuCalibrator.h"
#include "gpu/Stage2StarDetector.h"
#include "gpu/Stage3GpuWarper.h"
#include "gpu/Stage4BackgroundAndWeighting.h"
#include "measure/QualityWeightAndSkyFit.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "stacking/CalibrationMasters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>

namespace tarnwick {
namespace {

using halvorn::testing::TempDir;
using testing::WriteFits16;

// Neither side is a multiple of the 64 px tile (500 = 7 * 64 + 52, 372 = 5 * 64 + 52), so the last
// column and row of tiles are partial. Both sides are even, so the 2x2 Bayer cells fit without a
// remainder.
constexpr int Width = 500;
constexpr int Height = 372;
constexpr std::size_t Pixels = static_cast<std::size_t>(Width) * Height;
constexpr double Sky = 1000;
constexpr double SkyNoise = 10;

// Position in pixels, with whole numbers at pixel centres because Field evaluates the Gaussian at
// integer x and y. Peak is the height in ADU above the sky, not the total brightness.
struct FieldStar {
    double X;
    double Y;
    double Peak;
};

// A sky of 1000 ADU with noise 10, Gaussian stars of sigma 1.5 px, a few hot pixels; stored with BZERO 32768.
std::vector<std::int16_t> Field(const std::vector<FieldStar>& stars, unsigned seed) {
    // A fixed seed makes the frame repeatable with one standard library. The distributions may
    // give other values with another library, so expectations should not depend on exact pixel
    // values.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, SkyNoise);
    std::vector<double> values(Pixels);
    for (auto& value : values) {
        value = Sky + noise(random);
    }
    for (const auto& star : stars) {
        // A box of 8 px each way reaches over 5 sigma, where even a peak of 5000 adds less than
        // 0.01 ADU, so the cut leaves no visible edge.
        for (int y = static_cast<int>(star.Y) - 8; y <= static_cast<int>(star.Y) + 8; ++y) {
            for (int x = static_cast<int>(star.X) - 8; x <= static_cast<int>(star.X) + 8; ++x) {
                // RandomStars keeps 20 px from the borders, so its boxes fit entirely; the test
                // matters for a star list with positions nearer the edge.
                if (x >= 0 && y >= 0 && x < Width && y < Height) {
                    const double r2 = (x - star.X) * (x - star.X) + (y - star.Y) * (y - star.Y);
                    values[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] +=
                        star.Peak * std::exp(-r2 / (2 * 1.5 * 1.5));
                }
            }
        }
    }
    std::vector<std::int16_t> raw(Pixels);
    for (std::size_t i = 0; i < Pixels; ++i) {
        // The clamp keeps the rounded value within the 16 unsigned bits that BZERO 32768 can
        // express, and the subtraction moves it into the signed range: 1000 ADU is stored as
        // -31768, 0 as -32768 and 65535 as 32767.
        raw[i] = static_cast<std::int16_t>(std::clamp(std::lround(values[i]), 0L, 65535L) - 32768);
    }
    return raw;
}

// Draws candidates until count of them are accepted, so count must be small enough to fit into the
// field at the required spacing. The same seed gives the same list within one standard library.
std::vector<FieldStar> RandomStars(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(20, Width - 20);
    std::uniform_real_distribution<double> y(20, Height - 20);
    std::uniform_real_distribution<double> peak(500, 5000);
    std::vector<FieldStar> stars;
    while (static_cast<int>(stars.size()) < count) {
        // Braces evaluate their initialisers from left to right, so x, y and peak take their
        // random numbers in a fixed order. Parentheses would not guarantee that.
        const FieldStar star{x(random), y(random), peak(random)};
        // With 16 px between centres, one star's light has almost vanished at its neighbour's
        // centre, and a detection within 1 px of one star cannot also be within 1 px of another.
        const bool crowded = std::any_of(stars.begin(), stars.end(), [&](const FieldStar& other) {
            return std::hypot(other.X - star.X, other.Y - star.Y) < 16;
        });
        if (!crowded) {
            stars.push_back(star);
        }
    }
    return stars;
}

const std::vector<std::pair<std::string, std::string>> MonoCards{{"BZERO", "32768"}, {"EXPTIME", "300"}};
// The values are card text as FITS writes it, so the single quotes around RGGB belong to the
// string value. Apart from this card the mosaic file equals the mono one, pixels included.
const std::vector<std::pair<std::string, std::string>> MosaicCards{
    {"BZERO", "32768"}, {"EXPTIME", "300"}, {"BAYERPAT", "'RGGB'"}};

class GpuStages : public BothBackEnds {
protected:
    static void SetUpTestSuite() {
        // This static function hides the base class's one, so GoogleTest calls it alone and the
        // base setup has to be called by hand.
        BothBackEnds::SetUpTestSuite();
        // Path reads s_folder, so the folder must exist before the first file is written.
        s_folder = std::make_unique<TempDir>();
        s_stars = RandomStars(60, 7);
        auto raw = Field(s_stars, 11);
        // The index is row * Width + column, so this is x 200, y 100. With BZERO added the stored
        // 20000 reads as 52768 ADU, and the -32768 below reads as 0.
        raw[100 * Width + 200] = 20000;  // a lone hot pixel
        raw[200 * Width + 300] = -32768; // a dead one
        WriteFits16(Path("mono.fits"), Width, Height, raw, MonoCards);
        WriteFits16(Path("mosaic.fits"), Width, Height, raw, MosaicCards);
        std::vector<float> floats(Pixels);
        for (std::size_t i = 0; i < Pixels; ++i) {
            // Undoes the BZERO shift and scales 0..65535 to 0..1, so the sky of 1000 ADU becomes
            // about 0.0153.
            floats[i] = (static_cast<float>(raw[i]) + 32768.0f) / 65535.0f;
        }
        const std::span<const float> plane(floats);
        // WritePlanes takes a list of planes; the address of the single span with a length of 1
        // serves as that list.
        halvorn::FitsWriter::WritePlanes(Path("float.fits"), std::span<const std::span<const float>>(&plane, 1), Width,
                                         Height);
    }

    static std::string Path(const std::string& name) { return (s_folder->Path() / name).string(); }

    static inline std::unique_ptr<TempDir> s_folder;
    static inline std::vector<FieldStar> s_stars;
};

// Masters with a few hot dark pixels, a gentle flat gradient and a bias.
struct TestMasters {
    // Dark lies 20 above Bias. The two hot pixels set in the constructor touch diagonally, at (60,
    // 50) and (61, 51), so each is in the other's 3x3 neighbourhood.
    std::vector<float> Bias = std::vector<float>(Pixels, 100.0f);
    std::vector<float> Dark = std::vector<float>(Pixels, 120.0f);
    std::vector<float> Flat = std::vector<float>(Pixels);

    TestMasters() {
        for (std::size_t i = 0; i < Pixels; ++i) {
            // The gradient runs along x alone, from 20000 in the first column to 21996 in the
            // last, about 10 percent.
            Flat[i] = 20000.0f + static_cast<float>(i % Width) * 4.0f;
        }
        Dark[50 * Width + 60] = 900.0f;
        Dark[51 * Width + 61] = 800.0f;
    }
};

// Results gathered in call order. Two runs can be compared index by index only because both go
// through the same sequence of appends.
struct StageOutputs {
    std::vector<float> Floats;
    std::vector<double> Stars;
};

// Copies the first count floats of the buffer back to the host. The buffer may be larger than
// count, as it is for a debayered plane of reduced size.
void Append(StageOutputs& outputs, Stream& stream, const DeviceBuffer& buffer, std::size_t count) {
    const auto values = stream.Read<float>(buffer.View(0, count * sizeof(float)));
    outputs.Floats.insert(outputs.Floats.end(), values.begin(), values.end());
}

// Every kernel of the per-frame stages over the same frames, their outputs in one list.
StageOutputs RunEveryKernel(Accelerator& accelerator, const std::string& mono, const std::string& mosaicPath,
                            const std::string& floatPath) {
    // Both back ends run this same sequence, so a kernel added here with its output appended is
    // covered by the bit comparison. Settings differ between the calls on purpose, to reach more
    // than one path through a stage.
    StageOutputs outputs;
    const TestMasters raw;
    const GpuCalibrationMasters masters(
        accelerator, Width, Height, {raw.Bias, raw.Dark, raw.Flat, {}},
        {.IsMosaic = false, .DarkExposure = 600.0, .SubtractOffsetFromDark = true, .DataUnit = 1}, {});
    Stage1GpuCalibrator stage1(accelerator, masters);
    auto& stream = accelerator.DefaultStream();
    const auto plane = accelerator.AllocateOf<float>(Pixels);
    const auto scratch = accelerator.AllocateOf<float>(Pixels);
    const auto scratch2 = accelerator.AllocateOf<float>(Pixels);

    // The float frame goes through slot 1 while the later frames use slot 0, so both slots are
    // exercised. It runs without a scratch view and with a pedestal and clamping.
    stage1.CalibratePreloadedSlotOnGpu(stage1.PreloadRawFitsPayload(floatPath, 1), 1, plane.View(), stream,
                                       {.DarkScale = std::nullopt,
                                        .Pedestal = 0.5f,
                                        .ClampNegative = true,
                                        .CosmeticThreshold = 0.0f,
                                        .Scratch = std::nullopt});
    Append(outputs, stream, plane, Pixels);

    const GpuCalibrationMasters mosaicMasters(
        accelerator, Width, Height, {raw.Bias, raw.Dark, raw.Flat, {}},
        {.IsMosaic = true, .DarkExposure = 600.0, .SubtractOffsetFromDark = true, .DataUnit = 1}, {});
    stage1.SetMasters(mosaicMasters);
    // The handle is kept because the debayer calls below take the Bayer pattern from it. That
    // pattern is dereferenced unchecked, so the file must carry its BAYERPAT card.
    const auto mosaic = stage1.PreloadRawFitsPayload(mosaicPath, 0);
    stage1.CalibratePreloadedSlotOnGpu(mosaic, 0, plane.View(), stream,
                                       testing::WithCosmetics(scratch.View()));
    Append(outputs, stream, plane, Pixels);
    std::vector<DeviceBuffer> colours;
    for (int k = 0; k < 4; ++k) {
        // Each buffer has room for a full-size plane, so the same four serve all three modes.
        colours.push_back(accelerator.AllocateOf<float>(Pixels));
    }
    for (const auto mode : {OscDebayerMode::SuperPixel, OscDebayerMode::Bilinear, OscDebayerMode::MalvarHeCutler}) {
        stage1.LaunchDebayer(stream, plane.View(), colours[0].View(), colours[1].View(), colours[2].View(),
                             colours[3].View(), *mosaic.Bayer, mode);
        // The output size depends on the mode. Reading just that many floats keeps remains of an
        // earlier mode out of the comparison.
        const auto size = Stage1GpuCalibrator::DebayeredSize(Width, Height, mode);
        for (const auto& colour : colours) {
            Append(outputs, stream, colour, static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]));
        }
    }
    // The last debayer's planes with a hole in green, to share.
    stream.Fill(colours[1].View(0, 4 * 1000), std::byte{0xFF});
    Stage3GpuWarper::ShareGaps3Planes(stream, colours[0].View(), colours[1].View(), colours[2].View(), Pixels);
    Append(outputs, stream, colours[0], Pixels);

    // From here on plane holds the calibrated mono frame, which background, detection and both
    // warps read. Slot 0 is loaded anew, which is fine because the mosaic frame has been
    // calibrated by now.
    stage1.SetMasters(masters);
    stage1.CalibratePreloadedSlotOnGpu(stage1.PreloadRawFitsPayload(mono, 0), 0, plane.View(), stream,
                                       testing::WithCosmetics(scratch.View()));
    Append(outputs, stream, plane, Pixels);

    const Stage4BackgroundAndWeighting stage4(accelerator);
    const auto background = stage4.ComputeTileBackground(stream, plane.View(), Width, Height, 64);
    outputs.Floats.insert(outputs.Floats.end(), background.HostMedians.begin(), background.HostMedians.end());
    outputs.Floats.insert(outputs.Floats.end(), background.HostNoise.begin(), background.HostNoise.end());
    outputs.Floats.push_back(background.SkyLevel);
    outputs.Floats.push_back(background.Noise);

    const Stage2StarDetector detector(accelerator, 3.5);
    // Detection needs the background measured on this same plane. Eleven numbers are stored per
    // star, a count the test below relies on, and scratch2 is compared as well, as the detector
    // leaves it.
    for (const auto& star : detector.DetectStars(stream, plane.View(), Width, Height, background, scratch.View(),
                                                 scratch2.View(), testing::Search5Sigma)) {
        outputs.Stars.insert(outputs.Stars.end(),
                             {star.X, star.Y, star.Flux, star.SigmaMajor, star.SigmaMinor, star.Ellipticity, star.Fwhm,
                              star.MeanRadius, star.Background, star.ApertureFlux, double(star.Saturated)});
    }
    Append(outputs, stream, scratch2, Pixels);

    const Stage3GpuWarper warper(accelerator);
    const kernels::SimilarityTransform turn{0.9998, 0.0175, 3.25, -2.5, 0.001, -0.0005};
    // Both warps read plane and write scratch, so the second starts from the same input as the
    // first. They differ in the flag and the last argument to cover both settings.
    warper.Warp(stream, plane.View(), scratch.View(), Width, Height, turn, false, 30.0f);
    Append(outputs, stream, scratch, Pixels);
    warper.Warp(stream, plane.View(), scratch.View(), Width, Height, turn, true, 0.0f);
    Append(outputs, stream, scratch, Pixels);

    // This and the sky subtraction change plane in place, so they have to come after everything
    // that needs the calibrated frame.
    Stage4BackgroundAndWeighting::NormalizePlane(stream, plane.View(), Pixels, background.SkyLevel, 1.25f);
    // The coefficients all differ and none is zero, so a swapped or dropped term would change the
    // result. The scales make the pixel range 0..499 two units long, and 0..371 likewise.
    halvorn::SkyPolynomial2D sky{.C0 = 3,
                                 .Cx = -2,
                                 .Cy = 1.5f,
                                 .Cxx = 0.5f,
                                 .Cxy = -0.25f,
                                 .Cyy = 0.75f,
                                 .Width = Width,
                                 .Height = Height,
                                 .ScaleX = 2.0f / (Width - 1),
                                 .ScaleY = 2.0f / (Height - 1)};
    Stage4BackgroundAndWeighting::SubtractSkyPolynomialInPlace(stream, plane.View(), Width, Height, sky);
    Append(outputs, stream, plane, Pixels);
    return outputs;
}

TEST_F(GpuStages, EveryKernelGivesTheSameBitsOnPoclAndOnTheProcessor) {
    // Without an OpenCL device there is nothing to compare with, so the test is skipped rather
    // than passed.
    if (OpenCl() == nullptr) {
        GTEST_SKIP() << "no OpenCL device";
    }
    const auto onProcessor = RunEveryKernel(Processor(), Path("mono.fits"), Path("mosaic.fits"), Path("float.fits"));
    const auto onOpenCl = RunEveryKernel(*OpenCl(), Path("mono.fits"), Path("mosaic.fits"), Path("float.fits"));
    // The sizes must agree before the loop indexes both lists with one counter, hence an assertion
    // that ends the test.
    ASSERT_EQ(onProcessor.Floats.size(), onOpenCl.Floats.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < onProcessor.Floats.size(); ++i) {
        // Bits are compared instead of values because a NaN never equals itself, while 0 and -0
        // compare as equal although their bits differ. Differences are counted, not reported
        // singly, since the list holds well over a million floats.
        differing +=
            std::bit_cast<std::uint32_t>(onProcessor.Floats[i]) != std::bit_cast<std::uint32_t>(onOpenCl.Floats[i]);
    }
    EXPECT_EQ(differing, 0U);
    ASSERT_EQ(onProcessor.Stars.size(), onOpenCl.Stars.size());
    // With 11 numbers per star this demands more than 40 of the 60 stars, so two empty lists
    // cannot pass as equal.
    EXPECT_GT(onProcessor.Stars.size(), 11U * 40);
    for (std::size_t i = 0; i < onProcessor.Stars.size(); ++i) {
        // The printed index splits into star i / 11 and field i % 11 in the order of the append:
        // 25 is the third star's SigmaMajor.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(onProcessor.Stars[i]), std::bit_cast<std::uint64_t>(onOpenCl.Stars[i]))
            << "star field " << i;
    }
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// The stages of one frame on the processor back end, set up as a staged run holds them across frames.
struct FrameRun {
    // Held by reference, so the accelerator must outlive the run. Members are initialised in the
    // order declared here, and Stage1 is built from Masters, so Masters has to stay above it.
    Accelerator& Device;
    GpuCalibrationMasters Masters;
    Stage1GpuCalibrator Stage1;
    Stage4BackgroundAndWeighting Stage4;
    Stage2StarDetector Detector;
    Stage3GpuWarper Warper;
    DeviceBuffer Plane;
    DeviceBuffer Scratch;
    DeviceBuffer Scratch2;

    explicit FrameRun(Accelerator& device)
        : Device(device), Masters(device, Width, Height, {}, testing::MonoInAdu, {}), Stage1(device, Masters),
          Stage4(device), Detector(device, 3.5), Warper(device), Plane(device.AllocateOf<float>(Pixels)),
          Scratch(device.AllocateOf<float>(Pixels)), Scratch2(device.AllocateOf<float>(Pixels)) {}

    // Processes one frame and returns its stars. The medians must match the 128 px tile grid of
    // the frame, which is 4 columns by 3 rows with partial tiles counted, so 12 values.
    std::vector<kernels::GpuStar> Run(const std::string& path, const std::vector<float>& referenceMedians) {
        auto& stream = Device.DefaultStream();
        Stage1.CalibratePreloadedSlotOnGpu(Stage1.PreloadRawFitsPayload(path, 0), 0, Plane.View(), stream,
                                           testing::WithCosmetics(Scratch.View()));
        const auto background = Stage4.ComputeTileBackground(stream, Plane.View(), Width, Height, 64);
        // The stars are taken before the warp, so their positions are those of the unshifted
        // frame. Scratch is working space here and becomes the warp's target next, so the two
        // steps cannot change places.
        auto stars = Detector.DetectStars(stream, Plane.View(), Width, Height, background, Scratch.View(),
                                          Scratch2.View(), testing::Search5Sigma);
        const kernels::SimilarityTransform shift{1, 0, 0.5, -0.25, 0, 0};
        Warper.Warp(stream, Plane.View(), Scratch.View(), Width, Height, shift, false, 30.0f);
        // The sky is measured again on the warped frame, with coarser tiles, because the fit
        // compares it with the reference tile by tile and its polynomial is subtracted from that
        // warped frame.
        const auto sky = Stage4.ComputeTileBackground(stream, Scratch.View(), Width, Height, 128);
        const auto polynomial = halvorn::QualityWeightAndSkyFit::FitDifferentialSkyPolynomial(
            sky.HostMedians, referenceMedians, sky.Rows, sky.Cols, 128, Width, Height);
        Stage4BackgroundAndWeighting::SubtractSkyPolynomialInPlace(stream, Scratch.View(), Width, Height, polynomial);
        // Waits for the queued work, so that the caller reads counters and reuses buffers after
        // the frame is finished.
        stream.Synchronize();
        return stars;
    }
};

TEST_F(GpuStages, AFrameSendsOnlyItsPayloadAndReceivesOnlyStarsAndTileGrids) {
    FrameRun run(Processor());
    const std::vector<float> referenceMedians(12, 990.0f);
    run.Run(Path("mono.fits"), referenceMedians); // the first frame may set up what the run keeps
    const auto before = Processor().Counters();
    const auto stars = run.Run(Path("mono.fits"), referenceMedians);
    const auto after = Processor().Counters();
    constexpr std::uint64_t Megabyte = 1 << 20;
    const std::uint64_t payload = Pixels * sizeof(std::int16_t);
    // The payload is 186000 pixels of 2 bytes, 372000 bytes. The lower bound proves that the
    // second frame was really uploaded, and the megabyte leaves room for small parameters.
    EXPECT_GE(after.BytesToDevice - before.BytesToDevice, payload);
    EXPECT_LT(after.BytesToDevice - before.BytesToDevice, payload + Megabyte);
    const std::uint64_t back = after.BytesToHost - before.BytesToHost;
    EXPECT_GE(back, stars.size() * sizeof(kernels::GpuStar));
    // The 64 KiB allowance covers the tile grids. A float plane read back would take 744000 bytes
    // and break the limit at once.
    EXPECT_LT(back, stars.size() * sizeof(kernels::GpuStar) + 64 * 1024);
    // A frame after the first may not allocate as much as a single float plane, so working buffers
    // have to be reused. The next check demands that whatever it did allocate has been released.
    EXPECT_LT(after.AllocatedBytes - before.AllocatedBytes, Pixels * sizeof(float));
    EXPECT_EQ(after.LiveAllocations, before.LiveAllocations);
}

TEST_F(GpuStages, StarsOfAGeneratedFieldAreFoundWhereTheyAre) {
    FrameRun run(Processor());
    const auto found = run.Run(Path("mono.fits"), std::vector<float>(12, 990.0f));
    std::size_t matched = 0;
    std::vector<bool> used(found.size(), false);
    for (const auto& truth : s_stars) {
        for (std::size_t k = 0; k < found.size(); ++k) {
            // Takes the first unused detection within 1 px of the true position. Marking it as
            // used keeps matched equal to the number of distinct detections.
            if (!used[k] && std::hypot(found[k].X - truth.X, found[k].Y - truth.Y) < 1) {
                used[k] = true;
                ++matched;
                EXPECT_NEAR(found[k].X, truth.X, 0.05);
                EXPECT_NEAR(found[k].Y, truth.Y, 0.05);
                // The mean distance from the centre of a round Gaussian is sigma * sqrt(pi / 2),
                // about 1.88 px for sigma 1.5.
                EXPECT_NEAR(found[k].MeanRadius, 1.5 * std::sqrt(std::numbers::pi / 2), 0.3);
                // The size is the diameter of the star's pixels more than 5 noise units above the sky.
                EXPECT_NEAR(found[k].Fwhm, 2 * 1.5 * std::sqrt(2 * std::log(truth.Peak / (5 * SkyNoise))), 0.75);
                break;
            }
        }
    }
    // Every star lies at least 50 noise units above the sky.
    EXPECT_GE(matched, s_stars.size() * 95 / 100);
    // Integer division makes this strict: below 100 detections the allowance is 0, so a single
    // false star fails. The subtraction cannot wrap because matched counts distinct detections.
    EXPECT_LE(found.size() - matched, found.size() / 100);
    EXPECT_TRUE(
        std::is_sorted(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Flux > b.Flux; }));
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// Masters the processor calibration loaded, handed to the device as the engine's hand-off does: stage 1 gives the
// engine's calibrated frame away from the hot pixels each side replaces in its own way.
TEST_F(GpuStages, StageOneWithPreNormalisedMastersMatchesTheEngineCalibration) {
    // The same light frame goes through the engine's Apply on the host and through stage 1 on the
    // device, both using the masters the engine loaded.
    const TestMasters raw;
    const auto write = [&](const std::string& name, const std::vector<float>& plane,
                           const halvorn::FitsWriter::Cards& cards) {
        const std::span<const float> span(plane);
        halvorn::FitsWriter::WritePlanes(Path(name), std::span<const std::span<const float>>(&span, 1), Width, Height,
                                         &cards);
    };
    // The dark is marked as 600 s while Load is given 300 s for the light, so the two exposures
    // differ.
    write("dark.fits", raw.Dark, {{"EXPTIME", "600"}});
    write("bias.fits", raw.Bias, {});
    write("flat.fits", raw.Flat, {});
    const auto engine =
        halvorn::CalibrationMasters::Load(Path("dark.fits"), Path("bias.fits"), Path("flat.fits"), 300.0, std::nullopt);
    auto light = halvorn::FitsReader::Read(Path("mono.fits"));
    // Works in place: light.Data is the expected result from here on.
    engine.Apply(light.Data, Width, Height);

    auto& device = Processor();
    // Stays all false if the engine reports no defects, so the code below needs no special case.
    std::vector<bool> defects(Pixels, false);
    if (engine.Defects) {
        for (std::size_t i = 0; i < Pixels; ++i) {
            defects[i] = (*engine.Defects)[i] != 0;
        }
    }
    // A vector of bool packs its elements into bits and cannot back a span of bool, so the flags
    // are copied into a real array. The copy fills all of it, which matters because new leaves the
    // array uninitialised.
    const std::unique_ptr<bool[]> defectFlags(new bool[Pixels]);
    std::copy(defects.begin(), defects.end(), defectFlags.get());
    // Only dark and flat are handed over, with no bias plane, hence HasOffset is false. The spans
    // point into engine and defectFlags, which both live until the end of the test.
    const auto masters =
        GpuCalibrationMasters::FromPreNormalized(device, Width, Height, false,
                                                 {.Dark = std::span<const float>(*engine.Dark),
                                                  .Flat = std::span<const float>(*engine.Flat),
                                                  .Defects = std::span<const bool>(defectFlags.get(), Pixels),
                                                  .HasOffset = false,
                                                  .HasDark = true,
                                                  .HasDarkFlat = false},
                                                 engine.Notes);
    Stage1GpuCalibrator stage1(device, masters);
    auto& stream = device.DefaultStream();
    const auto plane = device.AllocateOf<float>(Pixels);
    const auto scratch = device.AllocateOf<float>(Pixels);
    // The masters arrive prepared, so the dark is used at scale 1 with no pedestal. Clamping is
    // off because the dead pixel, 0 ADU before calibration, can go negative and would then differ
    // from the engine's value.
    stage1.CalibratePreloadedSlotOnGpu(stage1.PreloadRawFitsPayload(Path("mono.fits"), 0), 0, plane.View(), stream,
                                       {.DarkScale = 1.0f,
                                        .Pedestal = 0.0f,
                                        .ClampNegative = false,
                                        .CosmeticThreshold = 0.0f,
                                        .Scratch = scratch.View()});
    const auto onDevice = stream.Read<float>(plane.View());
    std::size_t compared = 0;
    // The outermost rows and columns are left out so that the 3x3 neighbourhood below stays inside
    // the frame.
    for (int y = 1; y < Height - 1; ++y) {
        for (int x = 1; x < Width - 1; ++x) {
            bool nearDefect = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    nearDefect = nearDefect || defects[static_cast<std::size_t>((y + dy) * Width + x + dx)];
                }
            }
            if (nearDefect) {
                continue;
            }
            const auto i = static_cast<std::size_t>(y * Width + x);
            // The tolerance is relative with a small floor: about 0.0101 at a value of 1000, and
            // 0.0001 near zero, where a purely relative one would vanish.
            ASSERT_NEAR(onDevice[i], light.Data[i], 1e-5 * std::fabs(light.Data[i]) + 1e-4) << x << "," << y;
            ++compared;
        }
    }
    // Guards against a defect map so full that hardly anything is compared: of the 184260 inner
    // pixels more than 167400 must have been checked.
    EXPECT_GT(compared, Pixels * 9 / 10);
}

} // namespace
} // namespace tarnwick
