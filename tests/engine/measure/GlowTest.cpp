#include "measure/Glow.h"

#include "measure/FrameResult.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "support/DiffuseLightPrinters.h"
#include "support/FrameList.h"
#include "support/SanitizedBuild.h"
#include "support/SyntheticFrame.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <tbb/parallel_for.h>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::SanitizedBuild;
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

// The translation by voting written as plainly as the rule reads: every bin in a map with its votes and the index of
// its first vote. Also tells whether the winner had to be picked among bins of equal votes.
struct ReferenceVoting {
    std::optional<StarOffset> Offset;
    bool TiedWinner = false;
};

ReferenceVoting ReferenceOffset(std::span<const Star> a, std::span<const Star> b) {
    const std::vector<Star> first = Glow::Brightest(a);
    const std::vector<Star> second = Glow::Brightest(b);
    if (first.size() < 10 || second.size() < 10) {
        return {};
    }
    const auto bin = [](double difference) -> std::optional<std::int64_t> {
        const double rounded = std::nearbyint(difference / 4);
        if (!std::isfinite(rounded) || std::abs(rounded) > 2147483647.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(rounded);
    };
    struct Votes {
        std::uint32_t Count = 0;
        std::size_t FirstVote = 0;
    };
    std::map<std::pair<std::int64_t, std::int64_t>, Votes> bins;
    std::size_t index = 0;
    for (const Star& s : first) {
        for (const Star& t : second) {
            const auto row = bin(s.Y - t.Y);
            const auto col = bin(s.X - t.X);
            if (row && col) {
                Votes& votes = bins.try_emplace({*row, *col}, Votes{0, index}).first->second;
                ++votes.Count;
            }
            ++index;
        }
    }
    if (bins.empty()) {
        return {};
    }
    auto winner = bins.begin();
    for (auto it = bins.begin(); it != bins.end(); ++it) {
        if (it->second.Count > winner->second.Count ||
            (it->second.Count == winner->second.Count && it->second.FirstVote < winner->second.FirstVote)) {
            winner = it;
        }
    }
    ReferenceVoting result;
    std::uint32_t rival = 0;
    for (const auto& [key, votes] : bins) {
        if (key != winner->first && votes.Count == winner->second.Count) {
            result.TiedWinner = true;
        }
        if (std::abs(key.first - winner->first.first) > 1 || std::abs(key.second - winner->first.second) > 1) {
            rival = std::max(rival, votes.Count);
        }
    }
    if (winner->second.Count < 10 || winner->second.Count < 3 * rival) {
        return result;
    }
    const double centreY = 4.0 * static_cast<double>(winner->first.first);
    const double centreX = 4.0 * static_cast<double>(winner->first.second);
    double sumY = 0;
    double sumX = 0;
    long long pairs = 0;
    for (const Star& s : first) {
        for (const Star& t : second) {
            if (std::abs(s.Y - t.Y - centreY) <= 4 && std::abs(s.X - t.X - centreX) <= 4) {
                sumY += s.Y - t.Y;
                sumX += s.X - t.X;
                ++pairs;
            }
        }
    }
    if (pairs > 0) {
        result.Offset = StarOffset{sumY / static_cast<double>(pairs), sumX / static_cast<double>(pairs)};
    }
    return result;
}

// Random star lists made to stress the vote: fields from a few bins to thousands of pixels wide, positions often on
// whole or half bins (rounding halves), B holding a moved copy of part of A and a second copy one, two or more bins
// from it (ties and rivals), saturated stars, NaN and infinite positions, and clusters so far out that their bins
// leave the 32-bit range except against each other.
std::pair<std::vector<Star>, std::vector<Star>> RandomVotingCase(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const double fields[] = {20, 120, 800, 6000, 1e5};
    const double field = fields[pick(0, 4)];
    const double steps[] = {0, 1, 2, 4}; // 0: positions anywhere
    const double step = steps[pick(0, 3)];
    const auto place = [&] {
        const double value = uniform(0, field);
        return step == 0 ? value : step * std::round(value / step);
    };
    const auto star = [&](double y, double x) {
        return Star{.X = x,
                    .Y = y,
                    .Flux = chance(0.2) ? std::round(uniform(0, 5)) : uniform(0, 1e5),
                    .Saturated = chance(0.03)};
    };
    // Copies in B stay unsaturated and within the 300 brightest, so that two copies of one size tie.
    const auto copy = [&](const Star& s, double y, double x) {
        return Star{.X = s.X - x, .Y = s.Y - y, .Flux = 1e6 + uniform(0, 1e5)};
    };
    std::vector<Star> a;
    const int countA = pick(5, 340);
    for (int i = 0; i < countA; ++i) {
        a.push_back(star(place(), place()));
    }
    std::vector<Star> b;
    const double dy = step == 0 ? uniform(-40, 40) : step * pick(-10, 10);
    const double dx = step == 0 ? uniform(-40, 40) : step * pick(-10, 10);
    const int copied = pick(0, std::min(countA, 150));
    for (int i = 0; i < copied; ++i) {
        b.push_back(copy(a[static_cast<std::size_t>(i)], dy, dx));
    }
    if (chance(0.6)) {
        const int apart = chance(0.5) ? 1 : 2;
        const double apartY = 4.0 * pick(-apart, apart);
        const double apartX = 4.0 * pick(-apart, apart);
        const int second = chance(0.5) ? copied : pick(0, copied);
        for (int i = 0; i < second; ++i) {
            b.push_back(copy(a[static_cast<std::size_t>(i)], dy + apartY, dx + apartX));
        }
    }
    const int extra = pick(0, 120);
    for (int i = 0; i < extra; ++i) {
        b.push_back(star(place(), place()));
    }
    std::shuffle(b.begin(), b.end(), random);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Some of the stars of both lists moved far out, so that only they vote with each other (or, 2^33 pixels out,
    // with some of the others against the last bins of the 32-bit range); now and then the whole field.
    const double farOut[] = {0, 0, 0, 0, 1e9, 8589934592.0, 1e12};
    const double far = farOut[pick(0, 6)];
    const double farShare = chance(0.3) ? 1 : 0.3;
    for (std::vector<Star>* list : {&a, &b}) {
        for (Star& s : *list) {
            if (chance(0.01)) {
                (chance(0.5) ? s.X : s.Y) = nan;
            } else if (chance(0.005)) {
                (chance(0.5) ? s.X : s.Y) = chance(0.5) ? inf : -inf;
            } else if (chance(farShare)) {
                s.Y += far;
            }
        }
    }
    return {a, b};
}

void ExpectSameOffset(const std::optional<StarOffset>& found, const std::optional<StarOffset>& expected) {
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (found) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(found->Dy), std::bit_cast<std::uint64_t>(expected->Dy))
            << found->ToString();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(found->Dx), std::bit_cast<std::uint64_t>(expected->Dx))
            << found->ToString();
    }
}

// A quarter of the cases in the sanitizer build, where each takes a second.
constexpr int VotingCases = SanitizedBuild ? 50 : 200;

TEST(Glow, OffsetFollowsThePlainVotingRule) {
    int found = 0;
    int tied = 0;
    for (std::uint64_t seed = 0; seed < VotingCases; ++seed) {
        SCOPED_TRACE(seed);
        const auto [a, b] = RandomVotingCase(seed);
        const ReferenceVoting expected = ReferenceOffset(a, b);
        ExpectSameOffset(Glow::Offset(a, b), expected.Offset);
        found += expected.Offset.has_value();
        tied += expected.TiedWinner && expected.Offset.has_value();
    }
    // The cases reach both outcomes, and winners picked among bins of equal votes.
    EXPECT_GT(found, VotingCases / 5);
    EXPECT_LT(found, VotingCases * 4 / 5);
    EXPECT_GT(tied, 0);
}

TEST(Glow, OffsetBreaksTiesByTheFirstVote) {
    // B holds two copies of A, one bin apart in columns: both bins get 12 votes. The brighter copy comes first in B,
    // so its bin has the first vote and gives the centre; only pairs within 4 pixels of it join the mean.
    const std::vector<Star> a = SpreadStars(12, 6);
    const auto twoCopies = [&](double firstFlux, double secondFlux) {
        std::vector<Star> b = Shifted(a, 30.3, 40.9);
        std::vector<Star> next = Shifted(a, 30.3, 44.9);
        for (std::size_t i = 0; i < a.size(); ++i) {
            b[i].Flux = firstFlux + static_cast<double>(i);
            next[i].Flux = secondFlux + static_cast<double>(i);
        }
        b.insert(b.end(), next.begin(), next.end());
        return b;
    };
    const auto nearer = Glow::Offset(a, twoCopies(2000, 1000));
    ASSERT_TRUE(nearer.has_value());
    EXPECT_NEAR(nearer->Dy, 30.3, 1e-9);
    EXPECT_NEAR(nearer->Dx, 40.9, 1e-9);
    const auto farther = Glow::Offset(a, twoCopies(1000, 2000));
    ASSERT_TRUE(farther.has_value());
    EXPECT_NEAR(farther->Dy, 30.3, 1e-9);
    EXPECT_NEAR(farther->Dx, 42.9, 1e-9);
    ExpectSameOffset(nearer, ReferenceOffset(a, twoCopies(2000, 1000)).Offset);
    ExpectSameOffset(farther, ReferenceOffset(a, twoCopies(1000, 2000)).Offset);
}

TEST(Glow, OffsetKeepsBinsAtTheEdgeOfTheirRange) {
    // A moved by 4 x (2^31 - 1) rows votes for the last 32-bit bin, and by the same to the other side for the first
    // but one; a half-bin further rounds (to even) beyond the range, and those pairs do not vote.
    const std::vector<Star> a = SpreadStars(20, 7);
    const double last = 4.0 * 2147483647;
    struct Case {
        double Dy;
        bool Found;
    };
    for (const Case& c : {Case{last, true}, Case{-last, true}, Case{last + 2, false}, Case{-last - 2, false},
                          Case{last - 2, true}, Case{4.0 * 2147483648.0, false}}) {
        SCOPED_TRACE(c.Dy);
        // Rows near 2^33 are whole multiples of 2^-19: the stars are placed on them so that no difference rounds.
        std::vector<Star> moved = a;
        for (Star& s : moved) {
            s.Y = std::round(s.Y);
            s.X = std::round(s.X);
        }
        const std::vector<Star> b = Shifted(moved, c.Dy, 0);
        const auto offset = Glow::Offset(moved, b);
        EXPECT_EQ(offset.has_value(), c.Found);
        ExpectSameOffset(offset, ReferenceOffset(moved, b).Offset);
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
