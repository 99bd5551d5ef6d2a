/*
 * Runs FrameStacker::Stack from files to finished stack on generated sessions, and compares the
 * result with the truth written beside the frames. The fixture writes three sessions once, one
 * with a satellite trail, one without and one in colour, and the tests share them without changing
 * them. Tests that need other frames write their own into a temporary folder. The helpers above
 * the fixture measure noise, star sizes, star positions and transform errors directly on the
 * planes, and every stack is made with the graphics card turned off.
 */
#include "stacking/FrameStacker.h"

#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsReader.h"
#include "stacking/StackCancelled.h"
#include "stacking/buildup/BuildUpRejection.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackProgress.h"
#include "stackrecords/StackResult.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/SyntheticSession.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace halvorn {
namespace {

using Json = nlohmann::ordered_json;

// The side of a stacked plane in all three shared sessions; the colour frames are twice as large
// on file, since each 2 x 2 block of photosites becomes one pixel.
constexpr int Side = 384;

// Files of a generated session, in name order, and the truth written with them.
struct Session {
    std::vector<std::string> Paths;
    Json Truth;
};

// Paths are taken in the order of the truth's file list, so index i means the same frame in Paths,
// in Truth and, once stacked, in the result's Frames. The tests rely on this to look up a frame's
// truth.
Session MakeSession(const std::filesystem::path& folder, const testing::SynthSession& settings) {
    Session session{.Paths = {}, .Truth = testing::WriteSynthSession(folder, settings)};
    for (const Json& file : session.Truth["Files"]) {
        session.Paths.push_back((folder / file["File"].get<std::string>()).string());
    }
    return session;
}

SimilarityTransform TruthTransform(const Json& file) {
    // Six numbers in a fixed order; the fields below are read by position, so both orders must
    // change together.
    const Json& t = file["TransformOntoFrame0"];
    return SimilarityTransform{.Ar = t[0], .Ai = t[1], .Br = t[2], .Bi = t[3], .Sx = t[4], .Sy = t[5]};
}

// The RMS distance between two transforms' images of a grid of points over the frame.
double TransformRmsPx(const SimilarityTransform& a, const SimilarityTransform& b, int width, int height) {
    // Twenty-five points, corners and edges included, so an error in rotation or scale shows at
    // its largest. A pure shift error of (0.03, 0.04) gives 0.05 at every point and so 0.05 in
    // all.
    double sum = 0;
    int count = 0;
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
            // Dividing by 4.0 keeps the fractions when a width is no multiple of 4, as with the
            // 127-pixel strip of the drifting frames.
            const double x = width * i / 4.0, y = height * j / 4.0;
            const PixelPoint p = a.Apply(x, y), q = b.Apply(x, y);
            sum += std::pow(p.X - q.X, 2) + std::pow(p.Y - q.Y, 2);
            ++count;
        }
    }
    return std::sqrt(sum / count);
}

// The robust noise of a plane's background: the median of its 64-pixel tiles' noise.
double BackgroundNoise(std::span<const float> plane, int width, int height) {
    // The median over tiles keeps a few tiles with bright stars from raising the result. A plane
    // of 384 x 384 divides evenly into 6 x 6 tiles.
    const TileBackground tiles = StarDetector::ComputeTileBackground(plane, width, height, 64);
    return Stats::Median(std::vector<double>(tiles.Noise.begin(), tiles.Noise.end()));
}

// A star's size from its second moments in a fixed 6-pixel box above the local sky (independent of the noise, unlike
// a detected region): 2.355 x the RMS radius / sqrt(2). Its centroid too.
struct Moments {
    double X = 0;
    double Y = 0;
    double Fwhm = 0;
};

// The pixel nearest (x, y) must lie at least 10 pixels inside the plane, as the sky ring reaches
// Box + 4 pixels from it. BrightStars keeps its stars 20 pixels from the edges, which covers this.
Moments MomentsAt(std::span<const float> plane, int width, double x, double y) {
    constexpr int Box = 6;
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    std::vector<double> ring;
    for (int j = cy - Box - 4; j <= cy + Box + 4; ++j) {
        for (int i = cx - Box - 4; i <= cx + Box + 4; ++i) {
            // Keeps what lies outside the star's box: the 21 x 21 square without its inner 13 x
            // 13, or 441 - 169 = 272 samples of sky.
            if (std::max(std::abs(i - cx), std::abs(j - cy)) > Box) {
                ring.push_back(plane[static_cast<std::size_t>(j) * width + i]);
            }
        }
    }
    const double sky = Stats::Median(ring);
    double sum = 0, sx = 0, sy = 0;
    for (int j = cy - Box; j <= cy + Box; ++j) {
        for (int i = cx - Box; i <= cx + Box; ++i) {
            // The sky has to come off first: a constant left in would pull the centroid to the
            // middle of the box and widen the star.
            const double v = plane[static_cast<std::size_t>(j) * width + i] - sky;
            sum += v;
            sx += v * i;
            sy += v * j;
        }
    }
    // The sums use plane coordinates, so the centroid does too and can be compared between planes.
    const double mx = sx / sum, my = sy / sum;
    double r2 = 0;
    for (int j = cy - Box; j <= cy + Box; ++j) {
        for (int i = cx - Box; i <= cx + Box; ++i) {
            const double v = plane[static_cast<std::size_t>(j) * width + i] - sky;
            r2 += v * ((i - mx) * (i - mx) + (j - my) * (j - my));
        }
    }
    // r2 / sum is the mean squared radius over both axes, and half of it the variance along one.
    // For a Gaussian star of sigma 2 that is 8, then 4, then a sigma of 2, and the width comes to
    // 2.3548 x 2 = 4.71 pixels.
    return Moments{.X = mx, .Y = my, .Fwhm = 2.3548 * std::sqrt(r2 / sum / 2)};
}

// The brightest unsaturated stars found on a plane, away from its edges.
std::vector<Star> BrightStars(std::span<const float> plane, int width, int height, std::size_t count) {
    FitsImage picture;
    picture.Data = FloatBuffer(plane.begin(), plane.end());
    picture.Width = width;
    picture.Height = height;
    for (float& v : picture.Data) {
        // Pixels without a value become 0 in this copy only; the caller's plane keeps its NaN.
        v = std::isnan(v) ? 0 : v;
    }
    std::vector<Star> stars = StarDetector::DetectWithDefaults(picture);
    std::erase_if(stars, [&](const Star& s) {
        return s.Saturated || s.X < 20 || s.Y < 20 || s.X > width - 20 || s.Y > height - 20;
    });
    // Brightest first, so that the resize below drops the faint ones.
    std::ranges::sort(stars, [](const Star& a, const Star& b) { return a.Flux > b.Flux; });
    // The smaller of the two sizes, since resize would otherwise fill a short list up with default
    // stars.
    stars.resize(std::min(count, stars.size()));
    return stars;
}

// The positions may come from another plane on the same grid: each star is measured around its
// rounded position, so two planes are compared on the same stars and the same boxes. Callers first
// check that there are enough stars.
double MedianFwhm(std::span<const float> plane, int width, std::span<const Star> stars) {
    std::vector<double> sizes;
    for (const Star& star : stars) {
        sizes.push_back(MomentsAt(plane, width, star.X, star.Y).Fwhm);
    }
    return Stats::Median(sizes);
}

class FrameStackerSession : public ::testing::Test {
protected:
    // One settings object is changed step by step, so the order matters: each session inherits
    // what the one before it set. The colour session thus has no trail either, and all three have
    // the same dimmed, other-sized and unreadable frames.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testing::TempDir>();
        testing::SynthSession settings{.Light = {.Width = Side, .Height = Side, .Seed = 5, .Stars = 90},
                                       .Frames = 20,
                                       .ShiftPx = 12,
                                       .RotationDeg = 1,
                                       .ScaleJitter = 0.002,
                                       .DimmedFrame = true,
                                       .DimmedShare = 1 / 5.5,
                                       .OtherSizeFrame = true,
                                       .UnreadableFile = true,
                                       .SatelliteLevel = 4000};
        s_mono = MakeSession(s_folder->Path() / "mono", settings);
        // The trail is the only setting that differs from the mono session, so a difference
        // between the two stacks comes from the trail.
        settings.SatelliteLevel = 0;
        s_clean = MakeSession(s_folder->Path() / "clean", settings);
        // 768 photosites a side give planes of 384, so the colour tests can use Side as the mono
        // ones do.
        settings.Light.Width = 2 * Side;
        settings.Light.Height = 2 * Side;
        settings.Light.Bayer = "RGGB";
        settings.Light.Stars = 120;
        settings.Light.Fwhm = 4.5;
        // Bright stars: the gains' aperture photometry takes the sky from the annulus's lower quartile, which the
        // super-pixels' unequal noise (one red photosite, two greens averaged) biases by a fraction of its noise.
        settings.Light.MinFlux = 20000;
        settings.Light.MaxFlux = 600000;
        settings.Light.Noise = 3;
        // 24 photosites are 12 pixels of a plane, the same drift as in the mono session.
        settings.ShiftPx = 24;
        s_colour = MakeSession(s_folder->Path() / "colour", settings);
    }
    // Releases the folder when the suite ends; as a static it would otherwise live until the
    // program exits.
    static void TearDownTestSuite() { s_folder.reset(); }

    // On the processor, also on a machine with a graphics card.
    static StackResult Stack(const std::vector<std::string>& paths, StackOptions options = {}) {
        // Overrides whatever the caller set; the options are a copy, so the caller's stay as they
        // were.
        options.UseGpu = false;
        return FrameStacker::Stack(paths, {.Options = options}, {});
    }

    static inline std::unique_ptr<testing::TempDir> s_folder;
    static inline Session s_mono;
    static inline Session s_clean;
    static inline Session s_colour;
};

TEST_F(FrameStackerSession, StacksASessionAndGivesEveryOddFrameItsReason) {
    const StackResult result = Stack(s_mono.Paths);
    ASSERT_EQ(result.Frames.size(), 20u);
    // 20 frames less the dimmed one, the one of another size and the unreadable one.
    EXPECT_EQ(result.UsedFrames(), 17);
    const Json& files = s_mono.Truth["Files"];
    for (std::size_t i = 0; i < result.Frames.size(); ++i) {
        const StackFrameInfo& frame = result.Frames[i];
        // An ordinary frame has null here, and asking the JSON library for a string from null
        // would throw.
        const std::string odd = files[i]["Odd"].is_null() ? "" : files[i]["Odd"].get<std::string>();
        SCOPED_TRACE(frame.Path);
        if (odd.starts_with("dimmed")) {
            // The share is 1 / 5.5 = 0.18, which reads 0.2 with one decimal.
            EXPECT_EQ(frame.Reason, "its stars are 0.2x the reference's brightness - cloud or a different exposure");
        } else if (odd.starts_with("other size")) {
            EXPECT_EQ(frame.Reason, "size 448x384 differs from the reference's 384x384");
        } else if (odd.starts_with("unreadable")) {
            EXPECT_FALSE(frame.Used);
            // Only that a reason is given is checked here, not its words.
            EXPECT_TRUE(frame.Reason.has_value() && !frame.Reason->empty());
        } else {
            // Must stop the test on failure, as the next line dereferences the registration.
            ASSERT_TRUE(frame.Used) << frame.Reason.value_or("");
            EXPECT_LT(TransformRmsPx(frame.Registration->Transform, TruthTransform(files[i]), Side, Side), 0.05);
            EXPECT_GT(frame.RejectedPixels, 0) << "the second pass judged this frame's pixels";
        }
    }
    // Exact equality is meant: the reference defines the grid, so its transform is the identity
    // itself and not a fitted one close to it.
    EXPECT_EQ(result.Frames[0].Registration->Transform, SimilarityTransform::Identity());
    EXPECT_EQ(result.Frames[0].Scale, 1);
    // The leading digit is the pass the time was spent in; ThreeFramesMakeNoSecondPass relies on
    // the same prefix.
    for (const std::string key :
         {"other", "1 read (waiting)", "1 calibrate", "1 stars", "1 align+photometry", "1 normalise", "1 resample+add",
          "2 read (waiting)", "2 calibrate+normalise", "2 resample+reject"}) {
        EXPECT_TRUE(result.Timings.contains(key)) << key;
    }
}

TEST_F(FrameStackerSession, TheStackIsAsQuietAndAsSharpAsItsFramesAllow) {
    const StackResult result = Stack(s_clean.Paths);
    const auto& stack = result.Planes->front();
    const double single = s_clean.Truth["Files"][0]["Noise"].get<double>();
    // The mean of N equally noisy frames has 1 / sqrt(N) of their noise: with 17 frames a noise of
    // 15 would fall to 3.64. The check allows a tenth either way, as the frames are weighted and
    // resampled.
    const double expected = single / std::sqrt(result.UsedFrames());
    EXPECT_NEAR(BackgroundNoise(stack, Side, Side), expected, 0.1 * expected);

    const FitsImage reference = FitsReader::Read(s_clean.Paths[0]);
    // Found on the reference and measured on both pictures; the positions hold for the stack
    // because it lies on the reference's grid.
    const auto stars = BrightStars(reference.Data, Side, Side, 25);
    ASSERT_GE(stars.size(), 20u);
    // Resampling and small alignment errors may widen the stars, but by less than 5 percent.
    EXPECT_LT(MedianFwhm(stack, Side, stars), 1.05 * MedianFwhm(reference.Data, Side, stars));
}

TEST_F(FrameStackerSession, ASatelliteTrailIsRejected) {
    const StackResult trailed = Stack(s_mono.Paths);
    const StackResult clean = Stack(s_clean.Paths);
    const auto& with = trailed.Planes->front();
    const auto& without = clean.Planes->front();
    // Taken from the stack without the trail, so that a remnant of the trail cannot raise its own
    // limit.
    const double sigma = BackgroundNoise(without, Side, Side);
    // The line runs from (0, 0.3 side) to (side, 0.7 side) on frame 1, which lies within a few pixels of frame 0.
    double worst = 0;
    for (int x = 20; x < Side - 20; ++x) {
        // The slope is 0.7 - 0.3 = 0.4, so the line goes from y = 115 at the left edge to y = 269
        // at the right.
        const int y = static_cast<int>(std::lround(0.3 * Side + 0.4 * x));
        // One row either side allows for the rounding of y and for the trail's width.
        for (int dy = -1; dy <= 1; ++dy) {
            const std::size_t p = static_cast<std::size_t>(y + dy) * Side + static_cast<std::size_t>(x);
            worst = std::max(worst, static_cast<double>(std::fabs(with[p] - without[p])));
        }
    }
    // Rejection is needed to pass: a trail 4000 high on one frame, averaged evenly over 17, would
    // still leave about 235.
    EXPECT_LT(worst, 3 * sigma);
}

TEST_F(FrameStackerSession, AColourSessionKeepsItsColoursAndTheirStarsTogether) {
    const StackResult result = Stack(s_colour.Paths);
    EXPECT_EQ(result.UsedFrames(), 17);
    ASSERT_EQ(result.Planes->size(), 3u);
    ASSERT_TRUE(result.Layout.has_value());
    for (const double gain : result.ChannelGains) {
        // The generated stars should need no correction between channels, so a gain away from 1
        // would be an error of the photometry.
        EXPECT_NEAR(gain, 1, 0.02);
    }
    const Json& files = s_colour.Truth["Files"];
    for (std::size_t i = 0; i < result.Frames.size(); ++i) {
        if (result.Frames[i].Used) {
            // Compared over Side and not 2 x Side, as the registration is in pixels of the planes
            // and not in photosites.
            EXPECT_LT(TransformRmsPx(result.Frames[i].Registration->Transform, TruthTransform(files[i]), Side, Side),
                      0.05)
                << result.Frames[i].Path;
        }
    }
    const auto stars = BrightStars(*result.Data, Side, Side, 25);
    ASSERT_GE(stars.size(), 15u);
    for (const Star& star : stars) {
        // All three boxes are centred on the same pixel, so a difference between the centroids
        // comes from the planes. In RGGB the red photosite lies half a photosite from the middle
        // of its block, or 0.25 pixels of a plane, along each axis; ignoring that would miss the
        // 0.05 limit fivefold.
        const Moments red = MomentsAt((*result.Planes)[0], Side, star.X, star.Y);
        const Moments green = MomentsAt((*result.Planes)[1], Side, star.X, star.Y);
        const Moments blue = MomentsAt((*result.Planes)[2], Side, star.X, star.Y);
        EXPECT_NEAR(red.X, green.X, 0.05);
        EXPECT_NEAR(red.Y, green.Y, 0.05);
        EXPECT_NEAR(blue.X, green.X, 0.05);
        EXPECT_NEAR(blue.Y, green.Y, 0.05);
    }
}

TEST_F(FrameStackerSession, OneFrameStacksIntoItselfCalibrated) {
    const StackResult result = Stack({s_clean.Paths[0]});
    ASSERT_EQ(result.UsedFrames(), 1);
    // The reference is weighed against itself, which gives exactly 1.
    EXPECT_EQ(result.Frames[0].Weight, 1);
    processor::Opening opening = processor::Open(s_clean.Paths[0], false);
    std::optional<BayerLayout> layout;
    // The same frame opened and prepared outside the stack, as the picture to compare with.
    const processor::Loaded loaded = processor::Prepare(opening.Image, false, nullptr, layout, nullptr, false);
    const FloatBuffer& frame = loaded.Planes->front();
    const FloatBuffer& stack = result.Planes->front();
    // A mono stack has one plane, and Data must point to that very buffer, not to a copy of it.
    EXPECT_EQ(result.Data.get(), &stack);
    // The outermost three pixels on each side are not compared.
    for (int y = 3; y < Side - 3; ++y) {
        for (int x = 3; x < Side - 3; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x);
            // An assertion, so that a wrong stack stops at its first bad pixel and does not report
            // up to 378 x 378 of them.
            ASSERT_NEAR(stack[p], frame[p], 1e-3) << x << ", " << y;
        }
    }
}

// Ordinary pictures among the frames are read by the decoder the setup passes, on the stack's reading threads.
TEST_F(FrameStackerSession, PicturesAreReadThroughTheSetupsDecoder) {
    testing::TempDir folder;
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto picture = folder.Path() / fmt::format("frame{}.png", i);
        // FITS files under a picture's name: the extension sends them to the decoder, which can
        // still read them as FITS, so the pixels are known exactly.
        std::filesystem::copy_file(s_clean.Paths[i], picture);
        pictures.push_back(picture.string());
    }
    // Atomic, as the decoder is called from the reading threads.
    std::atomic<int> decoded = 0;
    const PictureDecoder decoder = [&](const std::filesystem::path& path) -> std::optional<FitsImage> {
        ++decoded;
        return FitsReader::Read(path);
    };
    const StackResult result = FrameStacker::Stack(pictures, {.Options = {.UseGpu = false}, .Pictures = decoder}, {});
    EXPECT_EQ(result.UsedFrames(), 3);
    // One call a frame: with three frames there is no second pass that would read them again.
    EXPECT_EQ(decoded.load(), 3);
    const StackResult plain =
        FrameStacker::Stack({s_clean.Paths.begin(), s_clean.Paths.begin() + 3}, {.Options = {.UseGpu = false}}, {});
    const FloatBuffer& read = result.Planes->front();
    const FloatBuffer& expected = plain.Planes->front();
    // The sizes must agree first, or the comparison of bytes below would run past the shorter
    // plane.
    ASSERT_EQ(read.size(), expected.size());
    EXPECT_EQ(std::memcmp(read.data(), expected.data(), read.size() * sizeof(float)), 0)
        << "the pictures are the same frames";
}

TEST_F(FrameStackerSession, ThreeFramesMakeNoSecondPass) {
    int rejections = 0;
    // Three is the largest number of frames that goes without rejection here; the callback counts
    // any report that would come from a second pass.
    const StackResult result = FrameStacker::Stack(
        {s_clean.Paths.begin(), s_clean.Paths.begin() + 3},
        {.Options = {.UseGpu = false}, .Rejection = [&](const BuildUpRejection&) { ++rejections; }}, {});
    EXPECT_EQ(result.UsedFrames(), 3);
    EXPECT_EQ(rejections, 0);
    for (const auto& [key, seconds] : result.Timings) {
        // Timings of the second pass have keys that begin with "2 ", so none may be present.
        EXPECT_FALSE(key.starts_with("2 ")) << key;
    }
    for (const StackFrameInfo& frame : result.Frames) {
        EXPECT_EQ(frame.RejectedPixels, 0);
    }
}

TEST_F(FrameStackerSession, WithoutNormalisingEveryScaleIsOne) {
    const StackResult result =
        Stack({s_clean.Paths.begin(), s_clean.Paths.begin() + 5}, StackOptions{.Normalize = false});
    // Makes sure that the loop below looks at five stacked frames and not at some left out.
    EXPECT_EQ(result.UsedFrames(), 5);
    for (const StackFrameInfo& frame : result.Frames) {
        EXPECT_EQ(frame.Scale, 1);
    }
}

TEST_F(FrameStackerSession, AReferenceWithTooFewStarsEndsTheStackNamingThem) {
    testing::TempDir folder;
    const Session sparse =
        MakeSession(folder.Path(), {.Light = {.Width = 256, .Height = 256, .Seed = 3, .Stars = 11}, .Frames = 2});
    EXPECT_THAT([&] { Stack(sparse.Paths, StackOptions{.MinMatches = 4}); },
                ::testing::ThrowsMessage<std::runtime_error>(
                    ::testing::StrEq("The reference frame has only 11 usable stars to align the others with.")));
}

// Frames of 512 x 384 pixels drifting along one sky, whose stars brighten from the sky's left to its right: the later
// frames' brightest stars, on which a registration's proposals are scored, lie beyond the reference, and what they
// share with it are their faintest stars. Such a frame registers only onto a frame registered shortly before it,
// through which it is then refined onto the reference's faint stars.
constexpr int DriftWidth = 512, DriftHeight = 384;

// Frame k shows the sky from column k x driftPx on, and the paths come back in that order, with
// the reference first.
std::vector<std::string> WriteDriftingFrames(const std::filesystem::path& folder, int frames, int driftPx) {
    constexpr int Width = DriftWidth, Height = DriftHeight;
    // Wide enough for the last frame: 8 frames drifting by 55 pixels need 512 + 7 x 55 = 897
    // columns.
    const int skyWidth = Width + (frames - 1) * driftPx;
    std::vector<testing::SyntheticStar> stars =
        testing::RandomStarField(testing::StarFieldSettings{.Count = skyWidth * Height / 650,
                                                            .Width = skyWidth,
                                                            .Height = Height,
                                                            .Margin = 10,
                                                            .MinSeparation = 12,
                                                            .Seed = 9});
    for (testing::SyntheticStar& star : stars) {
        // The flux grows from 3000 at the sky's left edge to 60000 at its right. On frame 7, which
        // starts at column 385, the stars shared with the reference begin near 10900, while its
        // own brightest come close to 60000.
        star.Flux = 3000 * std::pow(20.0, star.X / skyWidth);
    }
    std::vector<std::string> paths;
    for (int k = 0; k < frames; ++k) {
        // A fresh copy for each frame, as the shift below is counted from the sky and must not add
        // up from frame to frame.
        std::vector<testing::SyntheticStar> seen = stars;
        for (testing::SyntheticStar& star : seen) {
            star.X -= k * driftPx;
        }
        // Stars up to 10 pixels outside stay in, since their light still reaches the frame's edge
        // columns.
        std::erase_if(seen, [](const testing::SyntheticStar& star) { return star.X < -10 || star.X > Width + 10; });
        // A seed of its own gives each frame its own noise; with shared noise the frames would
        // also match in their backgrounds.
        testing::SyntheticFrame frame = testing::MakeSyntheticFrame({.Width = Width,
                                                                     .Height = Height,
                                                                     .Seed = 100 + static_cast<std::uint64_t>(k),
                                                                     .Stars = seen,
                                                                     .RoundToIntegers = true});
        paths.push_back((folder / fmt::format("drift_{:02d}.fits", k)).string());
        testing::WriteSyntheticFits(paths.back(), frame.Image, testing::FitsSamples::UnsignedShort);
    }
    return paths;
}

TEST_F(FrameStackerSession, AFrameThatDriftedOffTheReferenceRegistersThroughARecentFrame) {
    constexpr int Frames = 8, DriftPx = 55;
    testing::TempDir folder;
    const std::vector<std::string> paths = WriteDriftingFrames(folder.Path(), Frames, DriftPx);

    // Registration is all that is asked of these stacks: no rejection pass.
    const StackOptions options{.RejectOutliers = false};
    // Without the frames between, the last one has no recent neighbour to register through. This
    // shows that the frames are hard enough for the full stack below to prove something.
    const StackResult alone = Stack({paths.front(), paths.back()}, options);
    EXPECT_EQ(alone.Frames[1].Reason, "could not be aligned to the reference (too few matching stars)");
    EXPECT_TRUE(alone.Frames[1].NotAligned);

    const StackResult result = Stack(paths, options);
    ASSERT_EQ(result.UsedFrames(), Frames);
    // Only a frame's columns that land on the reference enter the stack: the truth is checked over those. The last
    // frames are refined on the reference's faintest stars in a strip of it, within a tenth of a pixel.
    for (int k = 1; k < Frames; ++k) {
        // A star at sky column x lies at x - 55k on frame k, so the way back onto the reference
        // adds 55k: 385 pixels for frame 7.
        const SimilarityTransform truth{.Ar = 1, .Ai = 0, .Br = static_cast<double>(k * DriftPx), .Bi = 0};
        const auto& found = result.Frames[static_cast<std::size_t>(k)].Registration->Transform;
        // The grid covers only the columns shared with the reference, 512 - 385 = 127 of them for
        // frame 7.
        EXPECT_LT(TransformRmsPx(found, truth, DriftWidth - k * DriftPx, DriftHeight), 0.1) << "frame " << k;
    }
}

TEST_F(FrameStackerSession, NoFramesAndNoUsableReferenceAreRefused) {
    EXPECT_THAT([&] { Stack({}); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("No frames to stack.")));
    testing::TempDir folder;
    EXPECT_THAT(
        [&] {
            // The missing file comes first, which makes it the reference; the readable one after
            // it does not take its place.
            Stack({(folder / "missing.fits").string(), s_clean.Paths[0]});
        },
        ::testing::ThrowsMessage<std::runtime_error>(::testing::StartsWith(
            "The reference frame " + (folder / "missing.fits").string() + " could not be read: ")));
}

TEST_F(FrameStackerSession, StopsWhenCancelledMidPass) {
    std::stop_source stop;
    std::vector<StackProgress> reports;
    const auto progress = [&](const StackProgress& report) {
        // Recorded before the stop is asked for, so the report that triggers it is among those
        // checked below.
        reports.push_back(report);
        // Waits for the second pass, so the stop is tested with the first pass complete and the
        // second under way.
        if (report.Phase == StackProgress::Pass::Rejecting && report.Done == 2) {
            stop.request_stop();
        }
    };
    EXPECT_THROW(
        FrameStacker::Stack(s_clean.Paths, {.Options = {.UseGpu = false}, .Progress = progress}, stop.get_token()),
        StackCancelled);
    ASSERT_FALSE(reports.empty());
    // No report of a later phase may follow a stop.
    EXPECT_EQ(reports.back().Phase, StackProgress::Pass::Rejecting);
    // Total counts all 20 files, also those that will be left out, as nothing has been read yet.
    EXPECT_EQ(reports.front(), (StackProgress{.Phase = StackProgress::Pass::Aligning, .Done = 0, .Total = 20}));
}

TEST_F(FrameStackerSession, TheBuildUpSeesEveryFrameAddedAndTheEnd) {
    std::vector<BuildUpStep> steps;
    std::vector<BuildUpRejection> rejections;
    const std::vector<std::string> paths(s_mono.Paths.begin(), s_mono.Paths.begin() + 6);
    const StackResult result =
        FrameStacker::Stack(paths,
                            {.Options = {.PreviewSize = 200, .UseGpu = false},
                             .BuildUp = [&](const BuildUpStep& step) { steps.push_back(step); },
                             .Rejection = [&](const BuildUpRejection& rejection) { rejections.push_back(rejection); }},
                            {});
    // One step for each of the six frames and one more for the finished stack, which repeats Added
    // as 6.
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps.front().Added, 1);
    EXPECT_TRUE(steps.back().Final);
    EXPECT_EQ(steps.back().Added, 6);
    EXPECT_LT(steps.back().Noise, steps.front().Noise);
    // One report a frame from the second pass, also for a frame that lost few pixels or none.
    ASSERT_EQ(rejections.size(), 6u);
    std::int64_t rejected = 0;
    for (const StackFrameInfo& frame : result.Frames) {
        rejected += frame.RejectedPixels;
    }
    std::int64_t reported = 0;
    for (const BuildUpRejection& rejection : rejections) {
        reported += rejection.Rejected;
    }
    // The two counts reach the caller by different ways, the callback and the result, and must
    // agree in total.
    EXPECT_EQ(reported, rejected);
}

// Frames stored as floats in 0 ... 1 stack as their counts would: the noise floors of the weights, the winsorising
// and the resampler's guard are in counts of the data, not absolute.
TEST_F(FrameStackerSession, AUnitFrameSessionStacksAsItsCountsWould) {
    testing::TempDir folder;
    testing::SynthSession settings{.Light = {.Width = 256, .Height = 256, .Seed = 12, .Noise = 15, .Stars = 60},
                                   .Frames = 5};
    const Session counts = MakeSession(folder / "counts", settings);
    // The only setting that changes, so both sessions show the same sky with the same seed.
    settings.Light.Float = true;
    const Session unit = MakeSession(folder / "unit", settings);
    const StackResult a = Stack(counts.Paths);
    const StackResult b = Stack(unit.Paths);
    ASSERT_EQ(a.UsedFrames(), 5);
    ASSERT_EQ(b.UsedFrames(), 5);
    for (std::size_t i = 0; i < a.Frames.size(); ++i) {
        // Counts are rounded to integers in the one session and not in the other, which moves the measured noise a
        // little; an absolute floor would make the unit frames' weights about 20 times smaller.
        EXPECT_NEAR(b.Frames[i].Weight, a.Frames[i].Weight, 0.15 * a.Frames[i].Weight) << i;
    }
    double difference = 0;
    int count = 0;
    const FloatBuffer& first = a.Planes->front();
    const FloatBuffer& second = b.Planes->front();
    for (std::size_t p = 0; p < first.size(); ++p) {
        // A pixel without a value in either stack is left out of both the sum and the count.
        if (std::isfinite(first[p]) && std::isfinite(second[p])) {
            // 65535 brings the unit frames back to counts: a value of 0.5 stands for 32767.5.
            difference += std::fabs(first[p] - second[p] * 65535.0);
            ++count;
        }
    }
    EXPECT_LT(difference / count, 1.5) << "mean difference in counts";
}

TEST_F(FrameStackerSession, GivesTheSameStackOnOneThreadAndOnMany) {
    const std::vector<std::string> paths(s_colour.Paths.begin(), s_colour.Paths.begin() + 5);
    StackResult one, many;
    // Work started inside an arena keeps to its number of threads, so the same call runs on one
    // thread here and on up to 15 below.
    tbb::task_arena(1).execute([&] { one = Stack(paths); });
    tbb::task_arena(15).execute([&] { many = Stack(paths); });
    for (std::size_t i = 0; i < 3; ++i) {
        const FloatBuffer& a = (*one.Planes)[i];
        const FloatBuffer& b = (*many.Planes)[i];
        ASSERT_EQ(a.size(), b.size());
        // Bytes and not a tolerance: a float sum depends on the order of its terms, so frames
        // added in an order set by the threads would show in the last bits. Comparing bytes also
        // lets equal NaN pixels count as the same, which == would not.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "plane " << i;
    }
    EXPECT_EQ(*one.Coverage, *many.Coverage);
}

} // namespace
} // namespace halvorn
