#include "support/FaultyAccelerator.h"
#include "support/Process.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include "common/ReaderErrors.h"
#include "measure/StarDetector.h"
#include "stacking/FrameStacker.h"
#include "stacking/gpu/GpuHandOff.h"

#include "gpu/ProcessorAccelerator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace halvorn {
namespace {

using testing::SynthLight;
using testing::SynthSession;
using testing::TempDir;

// The hand-off on PoCL, which tests may take for a graphics card; none when no OpenCL driver is installed.
GpuHandOff& OnPocl() {
    static GpuHandOff handOff([] {
        return std::make_unique<tarnwick::GpuDeviceContext>(
            std::nullopt, tarnwick::DeviceChoiceOptions{.AllowProcessorOpenCl = true});
    });
    return handOff;
}

// The files of a generated session, in name order.
std::vector<std::string> SessionPaths(const TempDir& folder, const SynthSession& session) {
    const auto truth = testing::WriteSynthSession(folder.Path(), session);
    std::vector<std::string> paths;
    for (const auto& file : truth["Files"]) {
        paths.push_back((folder.Path() / file["File"].get<std::string>()).string());
    }
    return paths;
}

// The files of a generated session of `frames` lights, in name order.
std::vector<std::string> SessionPaths(const TempDir& folder, const SynthLight& light, int frames) {
    return SessionPaths(folder, SynthSession{.Light = light, .Frames = frames});
}

// The same frames stacked on the card (PoCL) and on the processor, both at the default options.
struct CardAndProcessor {
    StackResult Card;
    StackResult Processor;
};

CardAndProcessor StackBothWays(const std::vector<std::string>& paths) {
    return {.Card = OnPocl().Stack(paths, nullptr, StackOptions{}, {}, {}),
            .Processor = FrameStacker::Stack(paths, {.Options = {.UseGpu = false}}, {})};
}

TEST(GpuHandOff, TheLibraryGetsTheEnginesOwnOptionsAndTheirDebayer) {
    const auto defaults = GpuHandOff::MapOptions(StackOptions{});
    EXPECT_EQ(defaults.Stack, StackOptions{});
    EXPECT_EQ(defaults.Stack.KappaHigh, 2.2) << "the engine's own upper factor";
    EXPECT_EQ(defaults.DebayerMode, tarnwick::OscDebayerMode::SuperPixel);
    EXPECT_EQ(defaults.WinsorizedIterations, 3);
    const StackOptions chosen{.MinMatches = 20,
                              .ReferenceIndex = -1,
                              .RejectOutliers = false,
                              .AutoReference = true,
                              .BilinearDebayer = true,
                              .GpuSlabRows = 32,
                              .GpuSlabDeviceBudget = 0,
                              .GpuSlabHostLimit = 7};
    const auto mapped = GpuHandOff::MapOptions(chosen);
    EXPECT_EQ(mapped.Stack, chosen);
    EXPECT_EQ(mapped.DebayerMode, tarnwick::OscDebayerMode::Bilinear);
}

TEST(GpuHandOff, TheProcessorBackEndOrNoDeviceIsNoGraphicsCard) {
    GpuHandOff processor([] { return std::make_unique<tarnwick::GpuDeviceContext>(tarnwick::AcceleratorKind::Cpu); });
    GpuHandOff broken([]() -> std::unique_ptr<tarnwick::GpuDeviceContext> { throw std::runtime_error("no driver"); });
    GpuHandOff missing([]() -> std::unique_ptr<tarnwick::GpuDeviceContext> { return nullptr; });
    for (GpuHandOff* handOff : {&processor, &broken, &missing}) {
        EXPECT_FALSE(handOff->HasHardwareGpu());
        EXPECT_EQ(handOff->GpuDeviceName(), std::nullopt);
    }
    EXPECT_TRUE(processor.Refusal()->starts_with("the device ")) << *processor.Refusal();
    EXPECT_TRUE(processor.Refusal()->ends_with(" is the processor back end")) << *processor.Refusal();
    EXPECT_EQ(broken.Refusal(), "no graphics card could be opened (no driver)");
    EXPECT_EQ(missing.Refusal(), "no graphics card was found");
}

// The stack's result names the device that made it and, when the card was allowed but did not stack, why.
TEST(GpuHandOff, TheStackSaysWhichDeviceStackedAndWhyTheCardDidNot) {
    TempDir folder;
    const std::vector<std::string> paths = SessionPaths(folder, SynthLight{.Width = 128, .Height = 96, .Stars = 40}, 2);
    GpuHandOff broken([]() -> std::unique_ptr<tarnwick::GpuDeviceContext> { throw std::runtime_error("no driver"); });
    struct Case {
        const char* Name;
        StackSetup Setup;
        std::optional<std::string> Refusal;
    };
    for (const Case& c : {Case{"not allowed", {.Options = {.UseGpu = false}, .Gpu = &broken}, std::nullopt},
                          Case{"no card given", {}, "no graphics card was given to the stack"},
                          Case{"card refused", {.Gpu = &broken}, "no graphics card could be opened (no driver)"}}) {
        const StackResult result = FrameStacker::Stack(paths, c.Setup, {});
        EXPECT_EQ(result.StackedOn, StackResult::Device::Cpu) << c.Name;
        EXPECT_EQ(result.GpuRefusal, c.Refusal) << c.Name;
        EXPECT_EQ(result.UsedFrames(), 2) << c.Name;
    }
    if (OnPocl().HasHardwareGpu()) {
        const StackResult onCard = FrameStacker::Stack(paths, {.Gpu = &OnPocl()}, {});
        EXPECT_EQ(onCard.StackedOn, StackResult::Device::Gpu);
        EXPECT_EQ(onCard.GpuRefusal, std::nullopt);
        const std::filesystem::path tiff = folder.Path() / "frame.tiff";
        std::filesystem::copy_file(paths[0], tiff);
        const StackResult unread = FrameStacker::Stack({paths[0], tiff.string()}, {.Gpu = &OnPocl()}, {});
        EXPECT_EQ(unread.StackedOn, StackResult::Device::Cpu);
        EXPECT_EQ(unread.GpuRefusal, "a frame is not a FITS file the graphics card reads");
    }
}

TEST(GpuHandOff, StacksOnTheCardAndRefusesMastersOfAnotherSize) {
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    EXPECT_TRUE(OnPocl().GpuDeviceName()->ends_with(" MB)"));
    TempDir folder;
    const std::vector<std::string> paths =
        SessionPaths(folder, SynthLight{.Width = 192, .Height = 160, .Stars = 70}, 3);
    std::vector<StackProgress> reports;
    const auto result = OnPocl().Stack(paths, nullptr, StackOptions{},
                                       [&](const StackProgress& report) { reports.push_back(report); }, {});
    EXPECT_EQ(result.UsedFrames(), 3);
    EXPECT_EQ(result.Data.get(), &(*result.Planes)[0]);
    ASSERT_TRUE(result.Frames[1].Registration);
    EXPECT_NEAR(result.Frames[1].Registration->Transform.Scale(), 1, 0.01);
    EXPECT_FALSE(result.BilinearColour);
    EXPECT_EQ(reports.front().PhaseText(), "Calibrating and aligning (GPU)");

    const CalibrationMasters other{.Width = 100, .Height = 100};
    try {
        OnPocl().Stack(paths, &other, StackOptions{}, {}, {});
        FAIL() << "masters of another size";
    } catch (const InvalidDataException& error) {
        EXPECT_STREQ(error.what(), "The frame is 192x160 but the masters are 100x100.");
    }
    const CalibrationMasters none{};
    EXPECT_EQ(OnPocl().Stack(paths, &none, StackOptions{}, {}, {}).UsedFrames(), 3) << "masters of no files";
}

// The main road: the same frames stacked on the card and on the processor agree frame by frame and in the sky.
// The two paths find and centre stars in their own ways, so each registration carries its own centroid noise: on
// 512 x 448 with 500 stars each lies 0.01-0.015 px from the true transform at the corners and they differ by up to
// 0.018 px; a field of 2,000 stars over four times the area brings both within 0.003 px of the truth.
TEST(GpuHandOff, StacksAsTheProcessorDoes) {
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    TempDir folder;
    constexpr int width = 1024;
    constexpr int height = 896;
    const std::vector<std::string> paths =
        SessionPaths(folder, SynthLight{.Width = width, .Height = height, .Stars = 2000}, 4);
    const auto [gpu, cpu] = StackBothWays(paths);
    ASSERT_EQ(gpu.Frames.size(), cpu.Frames.size());
    double worst = 0;
    for (std::size_t i = 0; i < gpu.Frames.size(); ++i) {
        ASSERT_EQ(gpu.Frames[i].Used, cpu.Frames[i].Used) << i;
        const auto& a = gpu.Frames[i].Registration->Transform;
        const auto& b = cpu.Frames[i].Registration->Transform;
        for (const auto& [x, y] :
             {std::pair{0.0, 0.0}, {width - 1.0, 0.0}, {0.0, height - 1.0}, {width - 1.0, height - 1.0}}) {
            const auto p = a.Apply(x, y);
            const auto q = b.Apply(x, y);
            worst = std::max(worst, std::hypot(p.X - q.X, p.Y - q.Y));
        }
    }
    EXPECT_LT(worst, 0.01) << "registrations at the frame corners";
    RecordProperty("WorstCornerGapPx", std::to_string(worst));
    std::vector<double> differences;
    const auto& a = (*gpu.Planes)[0];
    const auto& b = (*cpu.Planes)[0];
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isfinite(a[i]) && std::isfinite(b[i])) {
            differences.push_back(a[i] - b[i]);
        }
    }
    ASSERT_FALSE(differences.empty());
    std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
    EXPECT_LT(std::abs(differences[differences.size() / 2]), 0.1 * cpu.ReferenceNoise) << "the skies";
    EXPECT_TRUE(gpu.Notes[0].starts_with("GPU accelerator: OpenCL - "));
    EXPECT_TRUE(std::any_of(gpu.Notes.begin(), gpu.Notes.end(),
                            [](const std::string& note) { return note.starts_with("row-slabbing: "); }));
    fmt::print("worst corner gap {:.4f} px, median sky difference {:.4f} (reference noise {:.3f})\n", worst,
               differences[differences.size() / 2], cpu.ReferenceNoise);
}

// A colour stack's star colour gains are the processor's: the same stars of the same reference, measured the same
// way, whichever device stacks.
TEST(GpuHandOff, MeasuresTheProcessorsColourGains) {
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    TempDir folder;
    const std::vector<std::string> paths = SessionPaths(
        folder, SynthSession{.Light = SynthLight{.Width = 640, .Height = 512, .Seed = 4, .Bayer = "RGGB", .Stars = 60},
                             .Frames = 4});
    const auto [gpu, cpu] = StackBothWays(paths);
    ASSERT_EQ(gpu.ChannelGains.size(), 3u);
    ASSERT_EQ(cpu.ChannelGains.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(gpu.ChannelGains[c], cpu.ChannelGains[c], 0.01 * cpu.ChannelGains[c]) << c;
    }
}

// The median registration residual of a stack's frames other than the reference.
double MedianResidual(const StackResult& result) {
    std::vector<double> residuals;
    for (const auto& frame : result.Frames) {
        if (frame.Used && frame.Registration && frame.Registration->RmsPx > 0) {
            residuals.push_back(frame.Registration->RmsPx);
        }
    }
    std::sort(residuals.begin(), residuals.end());
    return residuals.empty() ? 0.0 : residuals[residuals.size() / 2];
}

// Faint stars over a noisy sky register as well on the card as on the processor: the sky pixels a little above the
// noise around a star must not pull its centre about.
TEST(GpuHandOff, RegistersFaintStarsAsTightlyAsTheProcessor) {
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    TempDir folder;
    const std::vector<std::string> paths = SessionPaths(folder, SynthSession{.Light = SynthLight{.Width = 1080,
                                                                                                 .Height = 960,
                                                                                                 .Seed = 6,
                                                                                                 .Bayer = "GRBG",
                                                                                                 .Noise = 40,
                                                                                                 .Stars = 40,
                                                                                                 .MinFlux = 4000,
                                                                                                 .MaxFlux = 80000},
                                                                             .Frames = 6});
    const auto [gpu, cpu] = StackBothWays(paths);
    ASSERT_GT(MedianResidual(cpu), 0);
    EXPECT_LE(MedianResidual(gpu), 1.2 * MedianResidual(cpu));
    fmt::print("median registration residual: card {:.4f} px, processor {:.4f} px\n", MedianResidual(gpu),
               MedianResidual(cpu));
}

// The sky of a shifted set: the card fits each frame's sky gradient where the processor fits it, on the frame's own
// tiles before the warp against the reference's read through the frame's transform, so the two stacks' corners agree
// within 2 counts at a sky noise of 80 counts a pixel. Fitted on the warped planes they differed by up to 10 counts,
// and by 29 when the tiles at a frame's uncovered edge left the fit.
TEST(GpuHandOff, LevelsTheSkyUpToTheCornersAsTheProcessorDoes) {
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    TempDir folder;
    constexpr int width = 1080;
    constexpr int height = 1920;
    const std::vector<std::string> paths = SessionPaths(folder, SynthSession{.Light = SynthLight{.Width = width,
                                                                                                 .Height = height,
                                                                                                 .Seed = 8,
                                                                                                 .Bayer = "GRBG",
                                                                                                 .GradientX = 0.05,
                                                                                                 .Noise = 80,
                                                                                                 .Stars = 80},
                                                                             .Frames = 6,
                                                                             .ShiftPx = 20});
    const auto [gpu, cpu] = StackBothWays(paths);
    ASSERT_EQ(gpu.Planes->size(), 3u);
    ASSERT_EQ(gpu.Width, cpu.Width);
    // The median of a 40-pixel square, pixels with data only: 30 pixels in from a corner, or at the centre.
    const auto square = [](const FloatBuffer& plane, int w, int x0, int y0) {
        std::vector<float> values;
        for (int y = y0; y < y0 + 40; ++y) {
            for (int x = x0; x < x0 + 40; ++x) {
                const float value = plane[static_cast<std::size_t>(y) * w + x];
                if (std::isfinite(value) && value != 0) {
                    values.push_back(value);
                }
            }
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
    };
    const int w = cpu.Width;
    const int h = cpu.Height;
    for (std::size_t p = 0; p < 3; ++p) {
        const auto gap = [&](int x0, int y0) {
            return square((*gpu.Planes)[p], w, x0, y0) - square((*cpu.Planes)[p], w, x0, y0);
        };
        // The two stacks' rejections differ a little, which moves the whole sky alike; a sky fit that bends shows
        // at the corners.
        const double centre = gap(w / 2 - 20, h / 2 - 20);
        for (const auto& [x0, y0] : {std::pair{30, 30}, {w - 70, 30}, {30, h - 70}, {w - 70, h - 70}}) {
            EXPECT_NEAR(gap(x0, y0), centre, 2) << "plane " << p << " corner " << x0 << "," << y0;
        }
    }
}

// The median over the bright stars both stacks' luminances hold (found within a pixel of each other) of the ratio of
// their sizes, the geometric mean of each star's two axes.
double MedianStarSizeRatio(const StackResult& card, const StackResult& processor) {
    const auto stars = [](const StackResult& stack) {
        const TileBackground background =
            StarDetector::ComputeTileBackground(*stack.Data, stack.Width, stack.Height, StarDetector::DefaultTileSize);
        return StarDetector::Detect(*stack.Data, stack.Width, stack.Height, background,
                                    DetectionOptions{.ThresholdSigma = 10});
    };
    const auto onCard = stars(card);
    std::vector<double> ratios;
    for (const Star& star : stars(processor)) {
        for (const Star& other : onCard) {
            if (!star.Saturated && !other.Saturated && std::hypot(other.X - star.X, other.Y - star.Y) < 1) {
                ratios.push_back(std::sqrt(other.SigmaMajor * other.SigmaMinor / (star.SigmaMajor * star.SigmaMinor)));
            }
        }
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

// The real M 94 night, on the card as on the processor: the same frames used, the same colour gains, the same sky up
// to the corners, registrations as tight and stars of the same size. The galaxy's bright core, found by the card
// as two stars a few pixels apart, was matched up to 1.3 px from its place and tripled some frames' residuals.
TEST(GpuHandOffRealFrames, StacksTheM94NightAsTheProcessorDoes) {
    const std::string frames = testing::SharedDataFolder("osc-m94");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    if (!OnPocl().HasHardwareGpu()) {
        GTEST_SKIP() << "no OpenCL driver";
    }
    // The card reads plain FITS files; the shared frames are tile-compressed.
    TempDir folder;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        paths.push_back((folder.Path() / entry.path().stem()).string());
        const auto unpacked = testing::RunProcess("funpack", {"-O", paths.back(), entry.path().string()});
        if (unpacked.ExitCode != 0) {
            GTEST_SKIP() << "funpack is missing or failed: " << unpacked.Errors;
        }
    }
    std::sort(paths.begin(), paths.end());
    const auto [gpu, cpu] = StackBothWays(paths);
    ASSERT_TRUE(gpu.Notes[0].starts_with("GPU accelerator: OpenCL - ")) << "stacked on the card";
    EXPECT_EQ(gpu.UsedFrames(), static_cast<int>(paths.size()));
    EXPECT_EQ(cpu.UsedFrames(), static_cast<int>(paths.size()));
    ASSERT_EQ(gpu.ChannelGains.size(), 3u);
    ASSERT_EQ(cpu.ChannelGains.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(gpu.ChannelGains[c], cpu.ChannelGains[c], 0.01 * cpu.ChannelGains[c]) << "gain " << c;
    }
    ASSERT_EQ(gpu.Width, cpu.Width);
    ASSERT_EQ(gpu.Height, cpu.Height);
    const int boxWidth = cpu.Width / 8;
    const int boxHeight = cpu.Height / 8;
    // The median of the covered pixels of a box in a corner of the stack (the night's frames turn about its centre,
    // so no row or column is covered by nearly all of them).
    const auto corner = [&](const FloatBuffer& plane, int cornerX, int cornerY) {
        std::vector<float> values;
        const int x0 = cornerX == 0 ? 0 : cpu.Width - boxWidth;
        const int y0 = cornerY == 0 ? 0 : cpu.Height - boxHeight;
        for (int y = y0; y < y0 + boxHeight; ++y) {
            for (int x = x0; x < x0 + boxWidth; ++x) {
                const float value = plane[static_cast<std::size_t>(y) * cpu.Width + x];
                if (std::isfinite(value) && value != 0) {
                    values.push_back(value);
                }
            }
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
    };
    double widest = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        for (const auto& [cx, cy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            const double gap = corner((*gpu.Planes)[p], cx, cy) - corner((*cpu.Planes)[p], cx, cy);
            EXPECT_LE(std::abs(gap), 2) << "plane " << p << " corner " << cx << "," << cy;
            widest = std::max(widest, std::abs(gap));
        }
    }
    ASSERT_GT(MedianResidual(cpu), 0);
    EXPECT_LE(MedianResidual(gpu), 1.2 * MedianResidual(cpu));
    const double sizes = MedianStarSizeRatio(gpu, cpu);
    EXPECT_NEAR(sizes, 1, 0.02) << "star sizes, card over processor";
    fmt::print("star sizes card / processor {:.4f}; ", sizes);
    fmt::print("gains card {:.4f} {:.4f}, processor {:.4f} {:.4f}; widest corner gap {:.2f}; median residual card "
               "{:.4f} px, processor {:.4f} px\n",
               gpu.ChannelGains[0], gpu.ChannelGains[2], cpu.ChannelGains[0], cpu.ChannelGains[2], widest,
               MedianResidual(gpu), MedianResidual(cpu));
}

// A card that fails part way through a stack: everything is released and the processor stacks the set instead.
TEST(GpuHandOff, FallsBackToTheProcessorWhenTheDeviceFails) {
    static tarnwick::ComputeContext layer;
    static const std::unique_ptr<tarnwick::Accelerator> processor =
        layer.Open(tarnwick::ProcessorAccelerator::Device());
    tarnwick::DeviceInfo card = processor->Info();
    card.Kind = tarnwick::AcceleratorKind::OpenCl;
    card.Type = "GPU";
    GpuHandOff failing([&] {
        return std::make_unique<tarnwick::GpuDeviceContext>(std::make_unique<tarnwick::testing::FaultyAccelerator>(
            *processor, tarnwick::testing::Faults{.FailingLaunch = 5, .Device = card}));
    });
    ASSERT_TRUE(failing.HasHardwareGpu());
    TempDir folder;
    const std::vector<std::string> paths = SessionPaths(folder, SynthLight{.Width = 128, .Height = 96, .Stars = 40}, 2);
    const std::int64_t live = processor->Counters().LiveAllocations;
    int processorStacks = 0;
    const auto result = failing.StackOrFallBack(paths, nullptr, StackOptions{}, {}, {}, {}, [&] {
        ++processorStacks;
        return StackResult{.Notes = {"stacked on the processor"}};
    });
    EXPECT_EQ(processorStacks, 1);
    EXPECT_EQ(result.StackedOn, StackResult::Device::Cpu);
    EXPECT_EQ(result.GpuRefusal, "the graphics card failed: The device was lost (CL_OUT_OF_RESOURCES).");
    ASSERT_EQ(result.Notes.size(), 2u);
    EXPECT_EQ(result.Notes[0],
              "GPU stack failed (The device was lost (CL_OUT_OF_RESOURCES).); stacked on the processor");
    EXPECT_EQ(processor->Counters().LiveAllocations, live) << "the GPU stack released everything first";
}

} // namespace
} // namespace halvorn
