#include "measure/Glow.h"

#include "measure/FrameResult.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "support/DiffuseLightPrinters.h"
#include "support/FrameList.h"
#include "support/SyntheticFrame.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <tbb/parallel_for.h>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::SyntheticFrameSettings;

// Stars spread over a very large field, so that pairs of unrelated stars seldom vote for the same 4-pixel bin.
std::vector<Star> SpreadStars(int count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> place(0, 1e6);
    std::vector<Star> stars;
    for (int i = 0; i < count; ++i) {
        stars.push_back({.X = place(random), .Y = place(random), .Flux = 1000.0 + i});
    }
    return stars;
}

std::vector<Star> Shifted(std::vector<Star> stars, double dy, double dx) {
    for (Star& star : stars) {
        star.Y -= dy;
        star.X -= dx;
    }
    return stars;
}

TEST(Glow, BrightestTakesTheUnsaturatedStarsOfHighestFlux) {
    std::vector<Star> stars;
    for (int i = 0; i < 400; ++i) {
        stars.push_back({.X = static_cast<double>(i), .Flux = static_cast<double>(i % 100)});
    }
    stars[399].Saturated = true;
    stars[10].Flux = std::nan("");
    stars[11].Flux = 1e6;
    const std::vector<Star> brightest = Glow::Brightest(stars);
    ASSERT_EQ(brightest.size(), 300u);
    EXPECT_EQ(brightest[0].X, 11);
    // Equal fluxes keep their order; the saturated star of flux 99 is left out.
    EXPECT_EQ(brightest[1].X, 99);
    EXPECT_EQ(brightest[2].X, 199);
    EXPECT_EQ(brightest[3].X, 299);
    EXPECT_EQ(brightest[4].Flux, 98);
    EXPECT_TRUE(std::none_of(brightest.begin(), brightest.end(), [](const Star& s) { return s.Saturated; }));
}

TEST(Glow, OffsetFindsTheTranslationBetweenTwoFrames) {
    // B is A moved by (-7.3, 12.6) with a little centroid noise, less a quarter of its stars plus others.
    std::vector<Star> a = SpreadStars(200, 1);
    for (Star& star : a) {
        star.X = std::fmod(star.X, 3000);
        star.Y = std::fmod(star.Y, 2000);
    }
    std::vector<Star> b = Shifted(a, 7.3, -12.6);
    std::mt19937_64 random(2);
    std::normal_distribution<double> jitter(0, 0.2);
    for (Star& star : b) {
        star.X += jitter(random);
        star.Y += jitter(random);
    }
    b.erase(b.begin(), b.begin() + 50);
    for (Star star : SpreadStars(50, 3)) {
        star.X = std::fmod(star.X, 3000);
        star.Y = std::fmod(star.Y, 2000);
        b.push_back(star);
    }
    const auto offset = Glow::Offset(a, b);
    ASSERT_TRUE(offset.has_value());
    EXPECT_NEAR(offset->Dy, 7.3, 0.05);
    EXPECT_NEAR(offset->Dx, -12.6, 0.05);
}

TEST(Glow, OffsetNeedsTenStarsAndAClearWinner) {
    const std::vector<Star> a = SpreadStars(20, 4);
    // Ten stars in each list are enough; nine unsaturated stars are not, however many are saturated.
    EXPECT_TRUE(Glow::Offset(std::vector<Star>(a.begin(), a.begin() + 10),
                             Shifted(std::vector<Star>(a.begin(), a.begin() + 10), 30, 40))
                    .has_value());
    std::vector<Star> nine(a.begin(), a.begin() + 9);
    for (int i = 0; i < 20; ++i) {
        nine.push_back({.X = 5.0 * i, .Flux = 1e6, .Saturated = true});
    }
    EXPECT_FALSE(Glow::Offset(nine, Shifted(a, 30, 40)).has_value());

    // All 20 stars of A vote for one bin; some of them also vote for a second bin far away, or for a neighbouring
    // bin, through copies in B.
    const auto withSecond = [&](int count, double dy, double dx) {
        std::vector<Star> b = Shifted(a, 30, 40);
        const std::vector<Star> second = Shifted(std::vector<Star>(a.begin(), a.begin() + count), dy, dx);
        b.insert(b.end(), second.begin(), second.end());
        return Glow::Offset(a, b);
    };
    EXPECT_FALSE(withSecond(8, -100, 60).has_value()); // 20 < 3 x 8
    EXPECT_TRUE(withSecond(6, -100, 60).has_value());  // 20 >= 3 x 6
    const auto neighbours = withSecond(15, 30, 44);    // one bin over: not a rival
    ASSERT_TRUE(neighbours.has_value());
    EXPECT_NEAR(neighbours->Dy, 30, 1e-9);
    EXPECT_GT(neighbours->Dx, 40); // its pairs lie within 4 pixels of the winning bin and join the mean
}

TEST(Glow, OffsetIsTheSameOnEveryThread) {
    const std::vector<Star> a = SpreadStars(300, 5);
    const std::vector<Star> b = Shifted(a, -3.5, 2.25);
    const auto expected = Glow::Offset(a, b);
    ASSERT_TRUE(expected.has_value());
    std::vector<std::optional<StarOffset>> found(64);
    tbb::parallel_for(0, 64, [&](int i) {
        // A failed search first: it must leave the thread's vote table empty.
        if (Glow::Offset(a, SpreadStars(300, 100 + static_cast<std::uint64_t>(i))).has_value()) {
            return;
        }
        found[static_cast<std::size_t>(i)] = Glow::Offset(a, b);
    });
    for (const auto& offset : found) {
        EXPECT_EQ(offset, expected);
    }
}

// A session of frames of one field whose sky differs in level but not in pattern; one frame also has a patch of
// glow. Their background maps are made as the frame analysis makes them, on 128-pixel tiles.
class GlowSession : public ::testing::Test {
protected:
    static constexpr int Frames = 7;
    static constexpr int GlowFrame = 5;

    static void SetUpTestSuite() {
        const auto stars = RandomStarField({.Count = 600,
                                            .Width = 1536,
                                            .Height = 1280,
                                            .Margin = 10,
                                            .MinFlux = 2e3,
                                            .MaxFlux = 3e5,
                                            .Fwhm = 3.5,
                                            .Seed = 5});
        for (int i = 0; i < Frames; ++i) {
            SyntheticFrameSettings settings{.Width = 1536,
                                            .Height = 1280,
                                            .Seed = 100 + static_cast<std::uint64_t>(i),
                                            .SkyLevel = 1000.0 + 30 * ((i * 3) % Frames),
                                            .SkyGradientX = 0.02,
                                            .SkyGradientY = -0.01,
                                            .ReadNoise = 10,
                                            .ShotNoise = true,
                                            .ClipLevel = 65535};
            settings.Stars = stars;
            settings.Glows.push_back({.X = 400, .Y = 400, .Sigma = 300, .Level = 25}); // vignetting, in every frame
            if (i == GlowFrame) {
                settings.Glows.push_back({.X = 1100, .Y = 800, .Sigma = 150, .Level = 60});
            }
            const auto frame = MakeSyntheticFrame(settings);
            const TileBackground grid = StarDetector::ComputeTileBackground(frame.Image, 128);
            FrameResult record;
            record.BackgroundMap = Grid::FromArray(grid.Medians, grid.Rows, grid.Cols);
            record.BackgroundNoise = Stats::Median(std::vector<double>(grid.Noise.begin(), grid.Noise.end()));
            s_session.push_back(std::move(record));
        }
    }
    static void TearDownTestSuite() { s_session.clear(); }

    static std::vector<FrameResult> s_session;
};

std::vector<FrameResult> GlowSession::s_session;

TEST_F(GlowSession, FindsPatchyGlowInOneFrame) {
    std::vector<FrameResult> frames = s_session;
    ASSERT_TRUE(Glow::Compute(testing::PointersTo(frames)));
    for (int i = 0; i < Frames; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(frames[static_cast<std::size_t>(i)].CloudGlow.has_value());
        const double glow = *frames[static_cast<std::size_t>(i)].CloudGlow;
        if (i == GlowFrame) {
            EXPECT_GT(glow, 0.2); // the grading's warning level
        } else {
            EXPECT_GE(glow, 0);
            EXPECT_LT(glow, 0.05);
        }
    }
    // A frame without a noise of its own is measured in the session's median noise.
    const double ownNoise = frames[GlowFrame].BackgroundNoise;
    const double ownGlow = *frames[GlowFrame].CloudGlow;
    std::vector<double> noises;
    for (const FrameResult& frame : frames) {
        noises.push_back(frame.BackgroundNoise);
    }
    frames[GlowFrame].BackgroundNoise = 0;
    noises[GlowFrame] = 0;
    ASSERT_TRUE(Glow::Compute(testing::PointersTo(frames)));
    EXPECT_NEAR(*frames[GlowFrame].CloudGlow, ownGlow * ownNoise / Stats::Median(noises), 0.002);
}

TEST_F(GlowSession, NeedsMapsOfOneSize) {
    std::vector<FrameResult> frames = s_session;
    for (FrameResult& frame : frames) {
        frame.CloudGlow = 9;
    }
    frames[2].BackgroundMap = Grid::FromArray(std::vector<float>(20, 1000.0f), 4, 5);
    EXPECT_FALSE(Glow::Compute(testing::PointersTo(frames)));
    for (const FrameResult& frame : frames) {
        EXPECT_EQ(frame.CloudGlow, 9);
    }
    // A frame without a map takes no part and keeps its value.
    frames[2].BackgroundMap.reset();
    EXPECT_TRUE(Glow::Compute(testing::PointersTo(frames)));
    EXPECT_EQ(frames[2].CloudGlow, 9);
    EXPECT_LT(frames[0].CloudGlow, 0.05);
    for (FrameResult& frame : frames) {
        frame.BackgroundMap.reset();
    }
    EXPECT_FALSE(Glow::Compute(testing::PointersTo(frames)));
}

TEST(Glow, ComputeClearsGlowWithoutTwentyCells) {
    std::vector<FrameResult> frames(3);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::vector<float> cells;
        for (int c = 0; c < 16; ++c) {
            cells.push_back(static_cast<float>(1000 + 10 * i + c * c));
        }
        frames[i].BackgroundMap = Grid::FromArray(cells, 4, 4);
        frames[i].BackgroundNoise = 20;
        frames[i].CloudGlow = 1;
    }
    std::vector<FrameResult*> pointers{&frames[0], &frames[1], &frames[2]};
    EXPECT_TRUE(Glow::Compute(pointers));
    for (const FrameResult& frame : frames) {
        EXPECT_FALSE(frame.CloudGlow.has_value());
    }
}

} // namespace
} // namespace halvorn
