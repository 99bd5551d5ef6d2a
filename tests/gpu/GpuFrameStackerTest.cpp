/*
 * Runs whole stacks of small generated sessions through GpuFrameStacker and checks which frames
 * are used, why others are left out, where slabs are kept and what remains after a failure.
 * WriteSession puts the files on disk and returns their paths with the generator's truth; the
 * tests pass the paths to Stack and hold the result against the truth, fixed texts or a second
 * run. One mono session is written once and shared by several tests, so its files must stay
 * unchanged. A ScratchFolder has to exist before Stack is called, because it redirects TMPDIR for
 * the whole process.
 */
#include "BothBackEnds.h"
#include "support/FaultyAccelerator.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include "common/ReaderErrors.h"
#include "gpu/ComputeException.h"
#include "gpu/GpuFrameStacker.h"
#include "gpu/StackCancelledException.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tarnwick {
namespace {

using halvorn::StackProgress;
using halvorn::StackResult;
using halvorn::testing::SynthLight;
using halvorn::testing::SynthSession;
using halvorn::testing::TempDir;
using halvorn::testing::WriteSynthSession;

// Points TMPDIR at a fresh folder, so that scratch folders left behind would be seen.
class ScratchFolder {
public:
    // The temporary folder is a member and is therefore created before this body changes TMPDIR,
    // so its own place is still chosen under the old setting.
    ScratchFolder() {
        // The old value is copied into a string, because a later setenv may invalidate the pointer
        // that getenv returned.
        if (const char* previous = std::getenv("TMPDIR")) {
            m_previous = previous;
        }
        ::setenv("TMPDIR", m_folder.Path().c_str(), 1);
    }
    // The body runs before the members are destroyed, so TMPDIR stops naming the folder before the
    // folder object goes away.
    ~ScratchFolder() {
        // A variable that was not set is removed again instead of being set to an empty text, as
        // getenv tells the two apart.
        if (m_previous) {
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // Counts the direct entries only, without going into subfolders; the empty braces are the end
    // iterator, and an empty folder gives 0.
    int Entries() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}));
    }

private:
    TempDir m_folder;
    std::optional<std::string> m_previous;
};

// A generated session written once per configuration: its paths and its truth.
struct Session {
    // In the order of the truth's "Files" list, so index i means the same frame in both.
    std::vector<std::string> Paths;
    nlohmann::ordered_json Truth;
};

// The truth holds bare file names, which are joined to the folder here. Only paths are returned,
// so the folder has to outlive every stack made from the session.
Session WriteSession(const std::filesystem::path& folder, const SynthSession& settings) {
    Session session;
    session.Truth = WriteSynthSession(folder, settings);
    for (const auto& file : session.Truth["Files"]) {
        session.Paths.push_back((folder / file["File"].get<std::string>()).string());
    }
    return session;
}

// The largest distance between where two transforms send the corners of a width x height frame.
double CornerGap(const SimilarityTransform& a, const nlohmann::ordered_json& b, int width, int height) {
    // The numbers are taken by position, so the array in the truth must list them in the order
    // SimilarityTransform takes them.
    const SimilarityTransform truth{b[0], b[1], b[2], b[3], b[4], b[5]};
    double gap = 0;
    // Corners are the centres of the outermost pixels: for 256 x 224 they lie at x 0 and 255 and y
    // 0 and 223.
    for (const auto& [x, y] :
         {std::pair{0.0, 0.0}, {width - 1.0, 0.0}, {0.0, height - 1.0}, {width - 1.0, height - 1.0}}) {
        const auto p = a.Apply(x, y);
        const auto q = truth.Apply(x, y);
        gap = std::max(gap, std::hypot(p.X - q.X, p.Y - q.Y));
    }
    return gap;
}

class StagedRun : public BothBackEnds {
protected:
    // Uses the OpenCL back end where there is one and the processor back end otherwise, so the
    // tests built on it run on either kind of machine.
    Accelerator& Device() { return OpenCl() != nullptr ? *OpenCl() : Processor(); }

    // Written on the first call and kept until the process ends. The tests rely on the order of
    // its six files: 0 to 2 are good, 3 is cut short, 4 has another size and 5 is dimmed.
    static const Session& MonoSession() {
        static TempDir folder;
        static const Session session =
            WriteSession(folder.Path(), SynthSession{.Light = SynthLight{.Width = 256, .Height = 224, .Stars = 90},
                                                     .Frames = 6,
                                                     .DimmedFrame = true,
                                                     .OtherSizeFrame = true,
                                                     .UnreadableFile = true});
        return session;
    }
};

// The reference comes first, then the later frames upwards, then the earlier ones downwards. Each
// frame thus follows a neighbour that has had its turn: with five frames and reference 2, frame 3
// follows 2, 4 follows 3, 1 lies beside 2 and 0 beside 1.
TEST(GpuFrameStacker, OrdersFramesFromTheReferenceOutwards) {
    EXPECT_EQ(GpuFrameStacker::ProcessingOrder(1, 0), (std::vector<int>{0}));
    EXPECT_EQ(GpuFrameStacker::ProcessingOrder(4, 3), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(GpuFrameStacker::ProcessingOrder(5, 2), (std::vector<int>{2, 3, 4, 1, 0}));
    // One plane gives 3 x 2 x 1 = 6. A first argument of zero still gives 0.003, so the limit does
    // not vanish.
    EXPECT_EQ(GpuFrameStacker::ComputeUndershootLimits(2, 1, 1), (std::vector<float>{6}));
    EXPECT_EQ(GpuFrameStacker::ComputeUndershootLimits(0, 1, 1), (std::vector<float>{0.003f}));
    // With three planes the base is 3 x 1 x 2 = 6; the first and third planes get twice that, the
    // second the square root of two times that.
    const auto colour = GpuFrameStacker::ComputeUndershootLimits(1, 2, 3);
    EXPECT_FLOAT_EQ(colour[0], 12);
    EXPECT_FLOAT_EQ(colour[1], static_cast<float>(1.4142135623730951 * 6));
    EXPECT_FLOAT_EQ(colour[2], 12);
}

TEST_F(StagedRun, LeavesOutOddFramesWithTheirReasons) {
    const Session& session = MonoSession();
    ScratchFolder scratch;
    std::vector<StackProgress> reports;
    const GpuStackOptions options{.Stack = {.MaxDimming = 3}};
    const auto result = GpuFrameStacker(Device(), Device().DefaultStream())
                            .Stack(session.Paths, nullptr, &options,
                                   [&](const StackProgress& report) { reports.push_back(report); }, {});
    // Stops the test here if the count is wrong, since the lines below index frames up to 5.
    ASSERT_EQ(result.Frames.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(result.Frames[i].Path, session.Paths[i]) << "frames stay in input order";
    }
    for (int i = 0; i < 3; ++i) {
        // Must hold before the registration is dereferenced on the next line.
        ASSERT_TRUE(result.Frames[i].Used) << i << ": " << result.Frames[i].Reason.value_or("");
        // The truth maps each frame onto frame 0, so this comparison needs frame 0 to be the
        // reference. The worst corner may be off by 0.15 pixels.
        EXPECT_LT(CornerGap(result.Frames[i].Registration->Transform, session.Truth["Files"][i]["TransformOntoFrame0"],
                            256, 224),
                  0.15)
            << i;
        EXPECT_GT(result.Frames[i].Weight, 0);
    }
    EXPECT_TRUE(result.Frames[3].Reason->starts_with("Unexpected EOF")) << *result.Frames[3].Reason;
    // The processor stacker's reasons, word for word: both back ends leave frames out by one set of rules.
    EXPECT_EQ(result.Frames[4].Reason, "size 320x224 differs from the reference's 256x224");
    // At 0.2 of the reference's brightness the frame needs a scale of about 1 / 0.2 = 5, over the
    // MaxDimming of 3 set above.
    EXPECT_EQ(result.Frames[5].Reason, "its stars are 0.2x the reference's brightness - cloud or a different exposure");
    EXPECT_GT(result.Frames[5].Scale, 3) << "the scale that was refused is kept with the reason";
    EXPECT_EQ(result.UsedFrames(), 3);

    // The first two notes are found by position here and in other tests: the accelerator first,
    // the slab layout second.
    ASSERT_GE(result.Notes.size(), 2u);
    EXPECT_TRUE(result.Notes[0].starts_with("GPU accelerator: ")) << result.Notes[0];
    // No slab height is asked for, so the whole height of 224 rows goes into one slab.
    EXPECT_TRUE(result.Notes[1].starts_with("row-slabbing: 1 slab(s) of 224 rows (")) << result.Notes[1];
    ASSERT_FALSE(reports.empty());
    // The first report comes before any frame is done: Done and Skipped are still at their
    // defaults.
    EXPECT_EQ(reports.front(), (StackProgress{.OnGpu = true, .Total = 6}));
    // The last report ends the second pass with the count of frames given up.
    EXPECT_EQ(
        reports.back(),
        (StackProgress{.Phase = StackProgress::Pass::Rejecting, .OnGpu = true, .Done = 6, .Total = 6, .Skipped = 3}));
    // Only the presence of each key is checked, as the durations differ from run to run.
    for (const char* key :
         {"0_Setup", "Stage0_DiskReadWait", "Stage1_IngestCalibrateDebayer", "Stage4_BackgroundAndNoise",
          "Stage2_StarDetection", "Stage3_Registration", "Stage3_WarpAndSlabWrite", "Stage5_SlabIntegration"}) {
        EXPECT_TRUE(result.Timings.contains(key)) << key;
    }
    EXPECT_EQ(result.Width, 256);
    EXPECT_EQ(result.Height, 224);
    // Compares addresses, not values: for mono, Data shares the single plane instead of holding a
    // copy.
    EXPECT_EQ(result.Data.get(), &(*result.Planes)[0]) << "a mono stack hands back its plane";
    EXPECT_NEAR(result.ReferenceSky, 1000, 5);
    EXPECT_EQ(scratch.Entries(), 0);
}

// The device, host and file tiers, forced through the store's limits, give the same stack bit for bit.
TEST_F(StagedRun, EveryTierGivesTheSameStack) {
    const Session& session = MonoSession();
    ScratchFolder scratch;
    std::vector<StackResult> results;
    std::vector<std::string> tiers;
    struct Limits {
        std::uint64_t Host;
        std::uint64_t Device;
    };
    // A device budget of 16 GiB keeps the slabs on the device, a host limit of 4 GiB with no
    // device budget moves them to host memory, and zero for both leaves only scratch files.
    for (const Limits limits : {Limits{0, 1ULL << 34}, Limits{1ULL << 32, 0}, Limits{0, 0}}) {
        // Slabs of 40 rows cut the 224 rows into six, the last with 24, so each tier has to store
        // and fetch several slabs and a short one.
        const GpuStackOptions options{.Stack = {.MaxDimming = 3,
                                                .GpuSlabRows = 40,
                                                .GpuSlabDeviceBudget = limits.Device,
                                                .GpuSlabHostLimit = limits.Host}};
        results.push_back(
            GpuFrameStacker(Device(), Device().DefaultStream()).Stack(session.Paths, nullptr, &options, {}, {}));
        tiers.push_back(results.back().Notes[1]);
    }
    EXPECT_TRUE(tiers[1].ends_with("(Host RAM slabs)")) << tiers[1];
    EXPECT_TRUE(tiers[2].ends_with("(NVMe scratch slabs)")) << tiers[2];
    EXPECT_TRUE(tiers[2].starts_with("row-slabbing: 6 slab(s) of 40 rows")) << tiers[2];
    for (std::size_t i = 1; i < results.size(); ++i) {
        // NaN does not equal itself, so two NaN pixels are accepted explicitly. This form of
        // std::equal takes its length from results[i], so results[0] must be at least as long.
        EXPECT_TRUE(std::equal(results[i].Data->begin(), results[i].Data->end(), results[0].Data->begin(),
                               [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }))
            << tiers[i] << " against " << tiers[0];
        EXPECT_EQ(*results[i].Coverage, *results[0].Coverage);
    }
    EXPECT_EQ(scratch.Entries(), 0);
}

TEST_F(StagedRun, StacksColourMosaicsOfFloatSamples) {
    TempDir folder;
    const Session session = WriteSession(
        folder.Path(),
        SynthSession{.Light = SynthLight{.Width = 256, .Height = 224, .Float = true, .Bayer = "RGGB", .Stars = 90},
                     .Frames = 4});
    std::vector<std::vector<float>> referencePlanes;
    int warped = 0;
    GpuStackOptions options;
    // The planes are copied so that they can be checked after Stack has returned; the copy starts
    // empty, so its size of 3 also shows that the callback ran.
    options.OnReferenceReady = [&](const std::vector<std::vector<float>>& planes, int width, int height,
                                   const std::vector<double>& gains, const std::vector<double>& planeSky) {
        referencePlanes = planes;
        EXPECT_EQ(width, 128);
        EXPECT_EQ(height, 112);
        EXPECT_EQ(gains.size(), 3u);
        EXPECT_EQ(planeSky.size(), 3u);
    };
    options.OnFrameWarped = [&](const WarpedFrame& frame) {
        // The test's own counter rises with each call, so Used must run 1, 2, 3, 4 without a gap
        // or a repeat.
        EXPECT_EQ(frame.Used, ++warped);
        EXPECT_EQ(frame.Total, 4);
        EXPECT_EQ(frame.Planes.size(), 3u);
        EXPECT_EQ(frame.ExposureSec, 60);
    };
    const auto result =
        GpuFrameStacker(Device(), Device().DefaultStream()).Stack(session.Paths, nullptr, &options, {}, {});
    EXPECT_EQ(result.UsedFrames(), 4);
    EXPECT_EQ(warped, 4);
    EXPECT_EQ(referencePlanes.size(), 3u);
    ASSERT_EQ(result.Planes->size(), 3u);
    // Half the mosaic's 256 columns: each two-by-two cell becomes one pixel.
    EXPECT_EQ(result.Width, 128);
    EXPECT_TRUE(result.Layout.has_value());
    ASSERT_EQ(result.ChannelGains.size(), 3u);
    // The second channel is the one the others are balanced against, so its gain is exactly 1.
    EXPECT_EQ(result.ChannelGains[1], 1.0);
    // Row 64, column 64 of the 128-wide planes, which is index 8,256.
    const std::size_t centre = 64 * 128 + 64;
    const auto& planes = *result.Planes;
    // The single plane weights the second channel double: 10, 20 and 30 would give (10 + 40 + 30)
    // x 0.25 = 20.
    EXPECT_FLOAT_EQ((*result.Data)[centre], (planes[0][centre] + 2 * planes[1][centre] + planes[2][centre]) * 0.25f);
    EXPECT_TRUE(std::any_of(result.Notes.begin(), result.Notes.end(), [](const std::string& note) {
        return note.starts_with("color balance from stars: red x");
    }));
}

// A 16-bit cube of three planes of width x height, every sample 1000.
std::string WriteCube(const std::filesystem::path& path, int width, int height) {
    std::string header;
    for (const std::string& card :
         {std::string("SIMPLE  =                    T"), std::string("BITPIX  =                   16"),
          std::string("NAXIS   =                    3"), fmt::format("NAXIS1  = {:>20}", width),
          fmt::format("NAXIS2  = {:>20}", height), std::string("NAXIS3  =                    3"),
          std::string("BZERO   =                32768"), std::string("END")}) {
        header += fmt::format("{:<80}", card);
    }
    // A FITS header fills whole blocks of 2,880 bytes. The eight cards take 640, and the rest must
    // be spaces.
    header.resize(2880, ' ');
    const auto samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::string data(samples * 2, '\0');
    // BZERO adds 32768 on reading, so 1000 is stored as -31768, the bits 0x83E8. FITS puts the
    // high byte first: 0x83, then 0xE8.
    const auto stored = static_cast<std::uint16_t>(1000 - 32768);
    for (std::size_t i = 0; i < samples; ++i) {
        data[2 * i] = static_cast<char>(stored >> 8);
        data[2 * i + 1] = static_cast<char>(stored & 0xFF);
    }
    // Rounds the data up to whole blocks: 256 x 224 x 3 samples take 344,064 bytes and are padded
    // to 120 blocks, 345,600 bytes.
    data.resize((data.size() + 2879) / 2880 * 2880, '\0');
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << header << data;
    return path.string();
}

// Frames of another kind after three good ones: a colour mosaic among mono frames, and a cube of three planes,
// whose pixels would overrun the frame slot, each left out with its reason.
TEST_F(StagedRun, LeavesOutFramesOfAnotherKind) {
    TempDir folder;
    const Session colour = WriteSession(
        folder.Path(), SynthSession{.Light = SynthLight{.Width = 256, .Height = 224, .Bayer = "RGGB"}, .Frames = 1});
    std::vector<std::string> paths = MonoSession().Paths;
    // Keeps the three good frames of the shared session; the list is a copy, so the session itself
    // is unchanged.
    paths.resize(3);
    paths.push_back(colour.Paths[0]);
    paths.push_back(WriteCube(folder.Path() / "cube.fits", 256, 224));
    const auto result = GpuFrameStacker(Device(), Device().DefaultStream()).Stack(paths, nullptr, nullptr, {}, {});
    EXPECT_EQ(result.UsedFrames(), 3);
    EXPECT_EQ(result.Frames[3].Reason, "a color frame among mono ones (or the other way round)");
    ASSERT_TRUE(result.Frames[4].Reason);
    EXPECT_TRUE(result.Frames[4].Reason->ends_with("only single-plane 16-bit integer and 32-bit float frames are "
                                                   "ingested."))
        << *result.Frames[4].Reason;
}

// Each frame is 3 % larger than the one before: the third is beyond the scale limit from the reference but lies
// within it from the second, through which it is registered and then refined onto the reference.
TEST_F(StagedRun, RegistersADriftingFrameThroughARecentOne) {
    TempDir folder;
    const auto field = halvorn::testing::RandomStarField(
        {.Count = 150, .Width = 256, .Height = 224, .Margin = 12, .MinSeparation = 10, .Seed = 4});
    std::vector<std::string> paths;
    for (int k = 0; k < 3; ++k) {
        // The scales are 1, 1.03 and 1.0609.
        const double scale = std::pow(1.03, k);
        halvorn::testing::SyntheticFrameSettings settings{
            .Width = 256, .Height = 224, .Seed = 20u + k, .RoundToIntegers = true};
        for (auto star : field) {
            // Stars move away from the frame's centre at 128, 112: one at x 28 lies at 128 - 100 x
            // 1.0609 = 21.91 in the third frame.
            star.X = 128 + (star.X - 128) * scale;
            star.Y = 112 + (star.Y - 112) * scale;
            settings.Stars.push_back(star);
        }
        paths.push_back((folder.Path() / fmt::format("drift{}.fits", k)).string());
        halvorn::testing::WriteSyntheticFits(paths.back(), halvorn::testing::MakeSyntheticFrame(settings).Image,
                                             halvorn::testing::FitsSamples::UnsignedShort);
    }
    const auto result = GpuFrameStacker(Device(), Device().DefaultStream()).Stack(paths, nullptr, nullptr, {}, {});
    ASSERT_TRUE(result.Frames[2].Used) << result.Frames[2].Reason.value_or("");
    // The transform leads from the frame to the reference, so it undoes the growth: 1 / 1.0609 is
    // about 0.943.
    EXPECT_NEAR(result.Frames[2].Registration->Transform.Scale(), 1 / 1.0609, 0.002);
}

// Slabs are cut so that one slab of every frame fits the device's largest allocation.
TEST_F(StagedRun, SlabsFitTheLargestAllocation) {
    const Session& session = MonoSession();
    DeviceInfo small = Processor().Info();
    // One row of all six frames takes 6 x 256 x 4 = 6,144 bytes. With 50 rows to a slab, 224 rows
    // need five slabs, the last of 24 rows. The frames later left out count too.
    small.MaxAllocationBytes = 6 * 256 * 4 * 50; // 50 rows of all six frames
    testing::FaultyAccelerator device(Processor(), {.Device = small});
    const GpuStackOptions options{.Stack = {.MaxDimming = 3}};
    const auto result = GpuFrameStacker(device, device.DefaultStream()).Stack(session.Paths, nullptr, &options, {}, {});
    EXPECT_TRUE(result.Notes[1].starts_with("row-slabbing: 5 slab(s) of 50 rows")) << result.Notes[1];
}

TEST_F(StagedRun, RefusesNoFramesAndAStarlessReference) {
    EXPECT_THROW(GpuFrameStacker(Processor(), Processor().DefaultStream()).Stack({}, nullptr, nullptr, {}, {}),
                 std::invalid_argument);
    TempDir folder;
    const Session session = WriteSession(
        folder.Path(), SynthSession{.Light = SynthLight{.Width = 64, .Height = 64, .Stars = 0}, .Frames = 2});
    // Caught by hand because the message is compared as well as the type.
    try {
        GpuFrameStacker(Processor(), Processor().DefaultStream()).Stack(session.Paths, nullptr, nullptr, {}, {});
        FAIL() << "a starless reference cannot be stacked on";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The reference frame has only 0 usable stars to align the others with.");
    }
    // An unreadable reference ends the stack; an unreadable other frame is only left out.
    std::vector<std::string> unreadableFirst = {MonoSession().Paths[3], MonoSession().Paths[0]};
    // Default options take the first path as the reference, which here is the file that is cut
    // short.
    const GpuStackOptions firstIsReference{};
    EXPECT_THROW(GpuFrameStacker(Processor(), Processor().DefaultStream())
                     .Stack(unreadableFirst, nullptr, &firstIsReference, {}, {}),
                 halvorn::InvalidDataException);
}

// A device that fails at any point, or a cancellation, leaves no scratch folder and no live device allocation.
TEST_F(StagedRun, FailureOrCancellationLeavesNothingBehind) {
    const Session& session = MonoSession();
    ScratchFolder scratch;
    const GpuStackOptions options{.Stack = {.MaxDimming = 3, .GpuSlabRows = 64, .GpuSlabHostLimit = 0}};
    // The processor back end is shared between tests, so the count is compared with its value now
    // and not with zero.
    const std::int64_t live = Processor().Counters().LiveAllocations;
    std::uint64_t launches = 0;
    {
        // A run without a fault counts the launches, from which the failing ones are picked below.
        testing::FaultyAccelerator healthy(Processor(), {});
        GpuFrameStacker(healthy, healthy.DefaultStream()).Stack(session.Paths, nullptr, &options, {}, {});
        launches = healthy.Launches();
    }
    // With at least 11 launches the five points below are distinct: 1, 2, 5, 8 and 11.
    ASSERT_GT(launches, 10u);
    // Covers the first launch, three in between and the last. Launches are counted from one, so
    // the full count names the last one.
    for (const std::uint64_t failing : {std::uint64_t{1}, launches / 4, launches / 2, launches * 3 / 4, launches}) {
        testing::FaultyAccelerator faulty(Processor(), {.FailingLaunch = failing});
        EXPECT_THROW(GpuFrameStacker(faulty, faulty.DefaultStream()).Stack(session.Paths, nullptr, &options, {}, {}),
                     ComputeException)
            << "launch " << failing << " of " << launches;
        EXPECT_EQ(scratch.Entries(), 0) << "launch " << failing;
        EXPECT_EQ(Processor().Counters().LiveAllocations, live) << "launch " << failing;
    }
    std::stop_source stop;
    // Asks for the stop from inside a progress report, once one frame is done. Reports that repeat
    // this count do no harm, since a second request_stop changes nothing.
    const auto cancelAtSecondFrame = [&](const StackProgress& report) {
        if (report.Done == 1) {
            stop.request_stop();
        }
    };
    EXPECT_THROW(GpuFrameStacker(Processor(), Processor().DefaultStream())
                     .Stack(session.Paths, nullptr, &options, cancelAtSecondFrame, stop.get_token()),
                 StackCancelledException);
    EXPECT_EQ(scratch.Entries(), 0);
    EXPECT_EQ(Processor().Counters().LiveAllocations, live);
}

} // namespace
} // namespace tarnwick
