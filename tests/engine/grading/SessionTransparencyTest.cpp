#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "grading/TransparencyMemo.h"
#include "support/DiffuseLightPrinters.h"
#include "support/FrameList.h"
#include "support/RecordPrinters.h"
#include "support/TransparencyPrinters.h"

#include <gtest/gtest.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace halvorn {
namespace {

constexpr double FrameWidthPx = 1000;
constexpr double FrameHeightPx = 800;

// A star of the sky with its brightness above the atmosphere; frames see it at their own place and brightness.
struct SkyStar {
    double X;
    double Y;
    double Flux;
};

std::vector<SkyStar> MakeSky(unsigned seed, int count, double widthPx, double heightPx) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, widthPx);
    std::uniform_real_distribution<double> y(0, heightPx);
    std::uniform_real_distribution<double> decades(3, 5);
    std::vector<SkyStar> sky;
    for (int i = 0; i < count; ++i) {
        sky.push_back({x(random), y(random), std::pow(10.0, decades(random))});
    }
    return sky;
}

struct Exposure {
    double OriginX = 0; // where the frame's corner lies on the sky, pixels
    double OriginY = 0;
    double Throughput = 1; // share of the light above the atmosphere that reaches the camera
    std::string DateObs{};
    std::optional<double> Airmass{};
    unsigned Seed = 1; // for the small scatter of positions and aperture fluxes
};

// The record of a frame of the sky: the stars inside its field at their frame positions, with a little scatter
// in position (0.2 px) and in aperture flux (3 %).
FrameResult FrameOf(const std::vector<SkyStar>& sky, const Exposure& exposure) {
    std::mt19937 random(exposure.Seed);
    std::normal_distribution<double> position(0, 0.2);
    std::normal_distribution<double> scatter(1, 0.03);
    FrameResult frame;
    frame.Path = "/night/" + exposure.DateObs + ".fits";
    frame.Measured = true;
    frame.Filter = "L";
    frame.DateObs = exposure.DateObs;
    frame.Airmass = exposure.Airmass;
    for (const SkyStar& s : sky) {
        const double x = s.X - exposure.OriginX;
        const double y = s.Y - exposure.OriginY;
        if (x < 0 || x >= FrameWidthPx || y < 0 || y >= FrameHeightPx) {
            continue;
        }
        Star star;
        star.X = x + position(random);
        star.Y = y + position(random);
        star.Flux = s.Flux * exposure.Throughput;
        star.ApFlux = star.Flux * scatter(random);
        star.Fwhm = 3;
        frame.Stars.push_back(star);
    }
    frame.NStars = static_cast<int>(frame.Stars.size());
    frame.UnsaturatedStars = frame.NStars;
    return frame;
}

using Frames = testing::FrameList;

std::vector<FrameResult*> Pick(Frames& frames, std::initializer_list<std::size_t> indexes) {
    std::vector<FrameResult*> picked;
    for (const std::size_t i : indexes) {
        picked.push_back(&frames[i]);
    }
    return picked;
}

// ---- Offsets ----

// A long strip of sky and frames along it: each frame overlaps its neighbours by half and the anchor (at x 0)
// shares no star with the frames from x 1000 on.
class StripOfSky : public ::testing::Test {
protected:
    StripOfSky() : m_sky(MakeSky(7, 900, 4000, FrameHeightPx)) {}

    FrameResult At(double originX, double originY, const std::string& time) const {
        return FrameOf(m_sky, {.OriginX = originX + 500,
                               .OriginY = originY,
                               .Throughput = 1,
                               .DateObs = "2026-03-01T" + time,
                               .Airmass = 1.2,
                               .Seed = static_cast<unsigned>(originX + 1000)});
    }

    std::vector<SkyStar> m_sky;
};

TEST_F(StripOfSky, OffsetsReachFramesThroughTheirNeighbours) {
    // Listed out of time order; the anchor is the third frame in time.
    Frames frames({At(1000, 0, "23:00:00"), At(0, 0, "21:00:00"), At(-500, 3, "20:00:00"), At(500, -2, "22:00:00"),
                   At(1500, 1, "23:30:00")});
    FrameResult lost = FrameOf(MakeSky(99, 300, FrameWidthPx, FrameHeightPx), {.DateObs = "2026-03-01T23:15:00"});
    std::vector<FrameResult*> list(frames.List().begin(), frames.List().end());
    list.push_back(&lost);

    const auto offsets = SessionRules::OffsetsToAnchor(list, frames[1]);

    // Frame minus anchor: a frame further along the sky sees its stars at smaller x.
    const std::pair<std::size_t, StarOffset> expected[] = {
        {1, {0, 0}}, {2, {-3, 500}}, {3, {2, -500}}, {0, {0, -1000}}, {4, {-1, -1500}}};
    for (const auto& [index, offset] : expected) {
        const auto found = offsets.find(&frames[index]);
        ASSERT_NE(found, offsets.end()) << index;
        EXPECT_NEAR(found->second.Dy, offset.Dy, 0.3) << index;
        EXPECT_NEAR(found->second.Dx, offset.Dx, 0.3) << index;
    }
    EXPECT_EQ(offsets.count(&lost), 0u); // its stars match no frame: no offset, and the walk goes on past it
    EXPECT_EQ(offsets.size(), 5u);
}

TEST_F(StripOfSky, EachWalkStartsFromTheAnchor) {
    // The anchor in the middle of the night and the strip; two frames after it in time, four before it.
    Frames frames({At(1000, 0, "21:00:00"), At(1500, 1, "22:00:00"), At(2000, 2, "23:00:00"), At(500, -1, "20:00:00"),
                   At(0, -2, "19:00:00"), At(-500, -3, "18:00:00"),
                   // Taken just before the anchor, it overlaps only the frame taken last: the walk back into the
                   // evening starts again from the anchor, which shares no star with it.
                   At(2500, 0, "20:30:00")});

    const auto offsets = SessionRules::OffsetsToAnchor(frames.List(), frames[0]);

    const std::pair<std::size_t, StarOffset> expected[] = {{0, {0, 0}},   {1, {-1, -500}}, {2, {-2, -1000}},
                                                           {3, {1, 500}}, {4, {2, 1000}},  {5, {3, 1500}}};
    for (const auto& [index, offset] : expected) {
        const auto found = offsets.find(&frames[index]);
        ASSERT_NE(found, offsets.end()) << index;
        EXPECT_NEAR(found->second.Dy, offset.Dy, 0.3) << index;
        EXPECT_NEAR(found->second.Dx, offset.Dx, 0.3) << index;
    }
    EXPECT_EQ(offsets.count(&frames[6]), 0u);
    EXPECT_EQ(offsets.size(), 6u);
}

TEST_F(StripOfSky, OffsetsDoNotDependOnTheThreadCount) {
    std::vector<FrameResult> many;
    for (int i = 0; i < 12; ++i) {
        const int minute = 10 + 4 * i;
        many.push_back(At(250.0 * i - 1000, i % 3, "21:" + std::to_string(minute) + ":00"));
    }
    Frames frames(std::move(many));
    std::unordered_map<const FrameResult*, StarOffset> alone;
    std::unordered_map<const FrameResult*, StarOffset> together;
    tbb::task_arena(1).execute([&] { alone = SessionRules::OffsetsToAnchor(frames.List(), frames[4]); });
    tbb::task_arena(8).execute([&] { together = SessionRules::OffsetsToAnchor(frames.List(), frames[4]); });
    EXPECT_EQ(alone.size(), frames.Size());
    EXPECT_EQ(alone, together);
}

// ---- Matching ----

std::vector<Star> Grid(int count, double fluxScale, double dx, double dy) {
    std::vector<Star> stars;
    for (int i = 0; i < count; ++i) {
        Star star;
        star.X = 20.0 * (i % 10) + dx;
        star.Y = 20.0 * (i / 10) + dy;
        star.Flux = 1000 + i;
        star.ApFlux = star.Flux * fluxScale;
        stars.push_back(star);
    }
    return stars;
}

TEST(SessionTransparency, MatchedFluxRatioNeedsThirtyMatches) {
    const auto reference = Grid(40, 1, 0, 0);
    EXPECT_EQ(SessionRules::MatchedFluxRatio(Grid(30, 0.75, 5.4, -7.2), reference, -5, 5), 0.75);
    EXPECT_FALSE(SessionRules::MatchedFluxRatio(Grid(29, 0.75, 5.4, -7.2), reference, -5, 5).has_value());
    // Without the offset nothing is within 3 px.
    EXPECT_FALSE(SessionRules::MatchedFluxRatio(Grid(40, 0.75, 5.4, -7.2), reference, 0, 0).has_value());
}

TEST(SessionTransparency, MatchedFluxRatioSkipsUnmeasuredStars) {
    const auto reference = Grid(40, 1, 0, 0);
    auto stars = Grid(40, 0.5, 0, 0);
    for (int i = 0; i < 11; ++i) {
        // Saturated or without an aperture flux: neither matches, and no other star stands in.
        stars[static_cast<std::size_t>(i)].Saturated = i % 2 == 0;
        stars[static_cast<std::size_t>(i)].ApFlux = i % 2 == 0 ? 400.0 : std::nan("");
    }
    EXPECT_FALSE(SessionRules::MatchedFluxRatio(stars, reference, 0, 0).has_value()); // 29 left
    stars[10].Saturated = false;
    EXPECT_EQ(SessionRules::MatchedFluxRatio(stars, reference, 0, 0), 0.5); // 30, one of them at 400 / 1010
}

TEST(SessionTransparency, MatchedFluxRatioTakesTheNearestStarWithinThreePixels) {
    const auto reference = Grid(30, 1, 0, 0);
    auto stars = Grid(30, 2, 0.5, 0);
    auto decoys = Grid(30, 9, 2.0, 0); // 2 px off: within reach, but further than the true match
    stars.insert(stars.end(), decoys.begin(), decoys.end());
    EXPECT_EQ(SessionRules::MatchedFluxRatio(stars, reference, 0, 0), 2.0);
    // Exactly 3 px away is too far.
    EXPECT_FALSE(SessionRules::MatchedFluxRatio(Grid(30, 2, 3.0, 0), reference, 0, 0).has_value());
    EXPECT_TRUE(SessionRules::MatchedFluxRatio(Grid(30, 2, 2.9, 0), reference, 0, 0).has_value());
}

// ---- Transparency of a night ----

// Seven frames of one field from airmass 1.0 to 2.0 under a clear sky of extinction 0.2 mag per airmass, drifting
// a little; one of them through a cloud that takes a share of the light.
constexpr double NightExtinction = 0.2;

std::vector<FrameResult> Night(double cloudLoss, std::size_t cloudy) {
    const auto sky = MakeSky(3, 450, 1600, 1200);
    std::vector<FrameResult> night;
    for (std::size_t i = 0; i < 7; ++i) {
        const double airmass = 1.0 + static_cast<double>(i) / 6;
        const double cloud = i == cloudy ? 1 - cloudLoss : 1;
        night.push_back(FrameOf(sky, {.OriginX = 200 + 15.0 * static_cast<double>(i),
                                      .OriginY = 200 - 9.0 * static_cast<double>(i),
                                      .Throughput = std::pow(10.0, -0.4 * NightExtinction * airmass) * cloud,
                                      .DateObs = "2026-03-01T2" + std::to_string(i) + ":00:00",
                                      .Airmass = airmass,
                                      .Seed = static_cast<unsigned>(10 + i)}));
    }
    night[2].UnsaturatedStars += 1000; // the anchor
    return night;
}

TEST(SessionTransparency, MeasuresTheLossOfACloudyFrameAgainstTheClearSkyLine) {
    Frames frames(Night(0.3, 4));
    const auto values = SessionRules::MeasureTransparency(frames.List(), 5);
    ASSERT_EQ(values.size(), frames.Size());
    const double anchorThroughput = std::pow(10.0, -0.4 * NightExtinction * *frames[2].Airmass);
    for (std::size_t i = 0; i < frames.Size(); ++i) {
        EXPECT_EQ(values[i].first, &frames[i]); // all matched: list order
        const Dimming& dimming = values[i].second;
        EXPECT_FALSE(dimming.Unmatched);
        ASSERT_TRUE(dimming.Loss.has_value()) << i;
        EXPECT_NEAR(*dimming.Loss, i == 4 ? 0.3 : 0.0, 0.015) << i;
        const double throughput = std::pow(10.0, -0.4 * NightExtinction * *frames[i].Airmass) * (i == 4 ? 0.7 : 1.0);
        EXPECT_NEAR(*dimming.Transparency, throughput / anchorThroughput, 0.015) << i;
    }
}

TEST(SessionTransparency, UnmatchedFramesComeFirstAndTooFewGiveNoLoss) {
    std::vector<FrameResult> night = Night(0.3, 4);
    // Only 29 stars with an aperture flux: its offset is found, but too few stars can be compared.
    for (std::size_t k = 29; k < night[5].Stars.size(); ++k) {
        night[5].Stars[k].ApFlux = std::nan("");
    }
    night[6] = FrameOf(MakeSky(41, 300, FrameWidthPx, FrameHeightPx), {.DateObs = "x", .Airmass = 1.5});
    Frames frames(std::move(night));

    const auto values = SessionRules::MeasureTransparency(frames.List(), 5);
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].first, &frames[5]);
    EXPECT_EQ(values[1].first, &frames[6]);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(values[i].second, (Dimming{.Unmatched = true, .Transparency = std::nullopt, .Loss = std::nullopt}));
    }
    for (std::size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(values[i].first, &frames[i - 2]);
        EXPECT_TRUE(values[i].second.Loss.has_value());
    }

    // With 6 frames required, the 5 measured give their flux ratios only.
    const auto fewer = SessionRules::MeasureTransparency(frames.List(), 6);
    ASSERT_EQ(fewer.size(), 7u);
    for (std::size_t i = 2; i < 7; ++i) {
        EXPECT_FALSE(fewer[i].second.Unmatched);
        EXPECT_TRUE(fewer[i].second.Transparency.has_value());
        EXPECT_FALSE(fewer[i].second.Loss.has_value());
    }
}

const std::string Unmatched = "transparency not checked - could not match this frame's stars to the session's";

TEST(SessionTransparency, ReportsDimmedFramesAndUnmatchedOnes) {
    for (const double loss : {0.3, 0.6}) {
        std::vector<FrameResult> night = Night(loss, 4);
        for (std::size_t k = 29; k < night[5].Stars.size(); ++k) {
            night[5].Stars[k].ApFlux = 0;
        }
        Frames frames(std::move(night));
        SessionRules::ApplyTransparency(frames.List(), RuleSettings{}, NumberCulture::Invariant());

        const FrameResult& cloudy = frames[4];
        ASSERT_TRUE(cloudy.TransparencyLoss.has_value());
        EXPECT_NEAR(*cloudy.TransparencyLoss, loss, 0.015);
        EXPECT_EQ(*cloudy.TransparencyLoss, std::round(*cloudy.TransparencyLoss * 1000) / 1000);
        ASSERT_EQ(cloudy.Reasons.size(), 1u);
        EXPECT_EQ(cloudy.Reasons[0], "stars " + NumberCulture::Invariant().Format(*cloudy.TransparencyLoss, "P0") +
                                         " dimmer than this session's clear frames at this altitude - cloud or haze?");
        EXPECT_EQ(cloudy.RejectedFor, IssueClass::Clouds);
        EXPECT_EQ(cloudy.Unusable, loss > 0.5) << loss;

        EXPECT_EQ(frames[5].Warnings, std::vector<std::string>{Unmatched});
        EXPECT_FALSE(frames[5].Transparency.has_value());
        for (const std::size_t clear : {0u, 1u, 2u, 3u, 6u}) {
            EXPECT_TRUE(frames[clear].Reasons.empty()) << clear;
            EXPECT_TRUE(frames[clear].Transparency.has_value()) << clear;
            EXPECT_NEAR(*frames[clear].TransparencyLoss, 0, 0.015) << clear;
        }
    }
}

TEST(SessionTransparency, DimmingBelowTheSettingOnlyMeasures) {
    Frames frames(Night(0.15, 4));
    RuleSettings settings;
    SessionRules::ApplyTransparency(frames.List(), settings, NumberCulture::Invariant());
    EXPECT_NEAR(*frames[4].TransparencyLoss, 0.15, 0.015);
    EXPECT_TRUE(frames[4].Reasons.empty());

    Frames unchecked(Night(0.6, 4));
    settings.DimmerStars = 0;
    SessionRules::ApplyTransparency(unchecked.List(), settings, NumberCulture::Invariant());
    EXPECT_NEAR(*unchecked[4].TransparencyLoss, 0.6, 0.015);
    EXPECT_TRUE(unchecked[4].Reasons.empty());
}

TEST(SessionTransparency, EachPierSideOfEnoughFramesIsMeasuredOnItsOwn) {
    // Five frames east of the pier and four west of it, after the flip: the west side is too small.
    std::vector<FrameResult> nine = Night(0.3, 4);
    std::vector<FrameResult> west = Night(0.0, 99);
    for (auto& frame : nine) {
        frame.PierSide = "East";
    }
    nine.resize(5);
    for (std::size_t i = 0; i < 4; ++i) {
        west[i].PierSide = "West";
        west[i].Transparency = 0.5; // left over from an earlier run
        nine.push_back(west[i]);
    }
    Frames frames(std::move(nine));
    SessionRules::ApplyTransparency(frames.List(), RuleSettings{}, NumberCulture::Invariant());
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(frames[i].TransparencyLoss.has_value()) << i;
    }
    EXPECT_EQ(frames[4].Reasons.size(), 1u);
    for (std::size_t i = 5; i < 9; ++i) {
        EXPECT_FALSE(frames[i].Transparency.has_value()) << i;
        EXPECT_FALSE(frames[i].TransparencyLoss.has_value()) << i;
        EXPECT_TRUE(frames[i].Warnings.empty()) << i;
    }
}

TEST(SessionTransparency, PierSidesMeasuredAtOnceGiveWhatEachGivesAlone) {
    Frames east(Night(0.3, 4));
    Frames west(Night(0.4, 1));
    std::vector<std::pair<FrameResult*, Dimming>> alone[2];
    tbb::task_arena(1).execute([&] {
        alone[0] = SessionRules::MeasureTransparency(east.List(), 5);
        alone[1] = SessionRules::MeasureTransparency(west.List(), 5);
    });
    Frames eastAgain(Night(0.3, 4));
    Frames westAgain(Night(0.4, 1));
    std::vector<std::pair<FrameResult*, Dimming>> together[2];
    tbb::task_arena(8).execute([&] {
        tbb::parallel_invoke([&] { together[0] = SessionRules::MeasureTransparency(eastAgain.List(), 5); },
                             [&] { together[1] = SessionRules::MeasureTransparency(westAgain.List(), 5); });
    });
    for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(alone[side].size(), together[side].size());
        for (std::size_t i = 0; i < alone[side].size(); ++i) {
            EXPECT_EQ(alone[side][i].second, together[side][i].second) << side << " " << i;
        }
    }
}

// Five frames of one field with every star at the same place, listed in no order of brightness: 390 saturated
// stars, then 400 bright measured ones that each frame records at its own share of the light, then 400 fainter ones
// that read three times brighter in every frame but the anchor. Only the anchor's 400 brightest measured stars are
// compared, so the fainter ones and the saturated ones leave the ratios alone.
TEST(SessionTransparency, ComparesTheAnchorsBrightestMeasuredStars) {
    enum class Kind { Saturated, Bright, Faint };
    struct Place {
        double X;
        double Y;
        double Flux;
        Kind Of;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0, FrameWidthPx);
    std::uniform_real_distribution<double> y(0, FrameHeightPx);
    std::vector<Place> places;
    for (int i = 0; i < 1190; ++i) {
        const Kind kind = i < 390 ? Kind::Saturated : i < 790 ? Kind::Bright : Kind::Faint;
        const double flux = kind == Kind::Saturated ? 1e6 + i : kind == Kind::Bright ? 1e5 + i : 1e4 + i;
        places.push_back({x(random), y(random), flux, kind});
    }
    std::shuffle(places.begin(), places.end(), random);

    const double share[] = {1.0, 0.9, 0.8, 0.7, 0.6};
    // The third and fourth frames have the most unsaturated stars: the third, listed first, is the anchor.
    const int unsaturated[] = {700, 800, 900, 900, 600};
    constexpr std::size_t Anchor = 2;
    std::vector<FrameResult> five;
    for (std::size_t k = 0; k < 5; ++k) {
        FrameResult frame;
        frame.Measured = true;
        frame.Filter = "L";
        frame.DateObs = "2026-03-01T2" + std::to_string(k) + ":00:00";
        frame.Airmass = 1.2;
        frame.UnsaturatedStars = unsaturated[k];
        for (const Place& place : places) {
            Star star;
            star.X = place.X;
            star.Y = place.Y;
            star.Flux = place.Flux;
            star.Saturated = place.Of == Kind::Saturated;
            star.ApFlux = place.Flux * share[k] * (place.Of != Kind::Bright && k != Anchor ? 3 : 1);
            frame.Stars.push_back(star);
        }
        frame.NStars = static_cast<int>(frame.Stars.size());
        five.push_back(std::move(frame));
    }
    Frames frames(std::move(five));

    const auto values = SessionRules::MeasureTransparency(frames.List(), 5);
    ASSERT_EQ(values.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(values[k].first, &frames[k]);
        EXPECT_FALSE(values[k].second.Unmatched) << k;
        ASSERT_TRUE(values[k].second.Transparency.has_value()) << k;
        EXPECT_DOUBLE_EQ(*values[k].second.Transparency, share[k] / share[Anchor]) << k;
    }
}

// ---- The memo ----

TEST(SessionTransparency, KeepsTheMeasurementWithTheFirstFrame) {
    Frames frames(Night(0.3, 4));
    const auto first = SessionRules::MeasureTransparency(frames.List(), 5);
    const auto memo = frames[0].KeptTransparency();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->Describes(frames.List(), 5));
    EXPECT_EQ(memo->Values, first);
    EXPECT_EQ(frames[1].KeptTransparency(), nullptr);

    // Stars changed in place are not looked at again: the same records in the same order are the same
    // measurement.
    for (auto& star : frames[4].Stars) {
        star.ApFlux *= 0.5;
    }
    EXPECT_EQ(SessionRules::MeasureTransparency(frames.List(), 5), first);
    EXPECT_EQ(frames[0].KeptTransparency(), memo);

    // Another minimum, or another order, is measured again.
    const auto reordered = Pick(frames, {0, 1, 2, 3, 5, 4, 6});
    const auto again = SessionRules::MeasureTransparency(reordered, 5);
    EXPECT_EQ(again.back().first, &frames[6]);
    EXPECT_EQ(again[5].first, &frames[4]);
    EXPECT_NEAR(*again[5].second.Loss, 0.65, 0.015);
    EXPECT_NE(frames[0].KeptTransparency(), memo);
}

TEST(SessionTransparency, ARecordAssignedInPlaceIsMeasuredAgain) {
    Frames frames(Night(0.3, 4));
    const auto first = SessionRules::MeasureTransparency(frames.List(), 5);
    EXPECT_NEAR(*first[4].second.Loss, 0.3, 0.015);

    // A new scan of the fifth frame lands at the same address.
    const std::uint64_t stamp = frames[4].InstanceStamp();
    frames[4] = Night(0.0, 99)[4];
    EXPECT_NE(frames[4].InstanceStamp(), stamp);
    const auto second = SessionRules::MeasureTransparency(frames.List(), 5);
    EXPECT_NEAR(*second[4].second.Loss, 0.0, 0.015);

    // Likewise the first frame, which held the memo.
    frames[0] = Night(0.5, 0)[0];
    EXPECT_EQ(frames[0].KeptTransparency(), nullptr);
    const auto third = SessionRules::MeasureTransparency(frames.List(), 5);
    EXPECT_NEAR(*third[0].second.Loss, 0.5, 0.015);
}

TEST(SessionTransparency, ACopiedFrameCarriesNoMemo) {
    Frames frames(Night(0.3, 4));
    SessionRules::MeasureTransparency(frames.List(), 5);
    ASSERT_NE(frames[0].KeptTransparency(), nullptr);

    FrameResult copy = frames[0];
    EXPECT_EQ(copy, frames[0]); // the same value...
    EXPECT_EQ(copy.KeptTransparency(), nullptr);
    EXPECT_NE(copy.InstanceStamp(), frames[0].InstanceStamp()); // ...but another record
    FrameResult moved = std::move(copy);
    EXPECT_EQ(moved.KeptTransparency(), nullptr);
    EXPECT_NE(moved.InstanceStamp(), copy.InstanceStamp());
    EXPECT_EQ(frames[0].ToJsonText(), moved.ToJsonText());
}

} // namespace
} // namespace halvorn
