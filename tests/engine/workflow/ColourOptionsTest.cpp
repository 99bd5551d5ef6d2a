/*
 * Checks which colour pictures a set of sessions allows, and how many frames of each channel
 * should go into an RGB picture so that the channels match in depth. Sessions are grouped by
 * target, their filters mapped to one-letter roles and the nights of a role joined; a palette is
 * offered once its roles have two good frames each. Depth adds up as the square of a frame's SNR,
 * and deeper channels are capped to match the shallowest. Sessions only point at their frames, so
 * the Frames object that owns them has to outlive the sessions.
 */
#include "workflow/ColourOptions.h"

#include "measure/FrameResult.h"
#include "workflow/SessionFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Frames whose star SNR, FWHM and verdict the test chooses; the deque keeps every record where sessions point.
class Frames {
public:
    // An snr of 0 adds no star, which leaves the frame without a measured SNR. The fwhm goes into
    // both the frame's median and the star, so sharpness and noise aperture agree.
    const FrameResult& Make(const std::string& filter, const std::string& verdict = "good", double snr = 0,
                            double fwhm = 3) {
        FrameResult& frame = m_frames.emplace_back();
        // The size is read after the new record is in, so the paths count from 1 and differ within
        // one Frames object.
        frame.Path = "/f/" + std::to_string(m_frames.size()) + ".fits";
        frame.Filter = filter;
        frame.Verdict = verdict;
        frame.MedianFwhm = fwhm;
        if (snr > 0) {
            // One star whose flux over its aperture's noise is the SNR asked for.
            constexpr double apertureFwhm = 1.2;
            frame.BackgroundNoise = 1;
            Star star;
            star.Fwhm = fwhm;
            // An aperture with a radius of 1.2 FWHM covers pi × (1.2 × fwhm)² pixels, and at a
            // background noise of 1 its noise is the square root of that. For fwhm 3 this is 6.38,
            // so an SNR of 10 takes a flux of 63.8.
            star.Flux = snr * std::sqrt(std::numbers::pi) * apertureFwhm * fwhm;
            frame.Stars.push_back(star);
        }
        return frame;
    }
    // The night is part of the key, so two sessions of one target and filter need different nights
    // to have different keys. The session is returned by value, but its frame pointers lead into
    // m_frames.
    SessionFacts Session(const std::string& target, const std::string& filter, int count,
                         const std::string& verdict = "good", double snr = 0, const std::string& night = "n1") {
        SessionFacts session{
            .Key = target + "|" + filter + "|" + night, .Target = target, .Filter = filter, .Night = night};
        for (int i = 0; i < count; ++i) {
            session.Frames.push_back(&Make(filter, verdict, snr));
        }
        return session;
    }

private:
    std::deque<FrameResult> m_frames;
};

// The order of the options is kept, because the tests also check which palette is offered first.
std::vector<ColourPalette> PalettesOf(const std::vector<ColourPictureOption>& options) {
    std::vector<ColourPalette> palettes;
    for (const auto& option : options) {
        palettes.push_back(option.Palette);
    }
    return palettes;
}

struct OptionsCase {
    std::string Name;
    std::vector<std::pair<std::string, int>> FiltersAndFrames; // one session each, target "M 1"
    std::vector<ColourPalette> Expected;
};

class ColourOptionsFor : public testing::TestWithParam<OptionsCase> {};

TEST_P(ColourOptionsFor, OffersThePalettesOfTheRolesPresent) {
    Frames frames;
    std::vector<SessionFacts> sessions;
    for (const auto& [filter, count] : GetParam().FiltersAndFrames) {
        // The number of sessions so far names the night, so a filter listed twice becomes two
        // nights of one frame set and not one session given twice.
        sessions.push_back(frames.Session("M 1", filter, count, "good", 0, "n" + std::to_string(sessions.size())));
    }
    // The addresses are taken in a second loop, once sessions has stopped growing: a push_back may
    // move its elements and leave earlier pointers dangling.
    std::vector<const SessionFacts*> pointers;
    for (const auto& session : sessions) {
        pointers.push_back(&session);
    }
    EXPECT_EQ(PalettesOf(ColourOptions::For(pointers, SessionFilters())), GetParam().Expected);
}

using enum ColourPalette;
// A role needs two frames, counted over its nights: OIII with 1 offers nothing, while 1 + 1 is
// enough for HOO. Short and long filter names lead to the same roles, and a filter without a role,
// such as Xyz, adds nothing. Where two palettes are possible, the one that uses more filters comes
// first.
INSTANTIATE_TEST_SUITE_P(
    FilterSets, ColourOptionsFor,
    testing::Values(OptionsCase{"Rgb", {{"Red", 3}, {"Green", 3}, {"Blue", 3}}, {Rgb}},
                    OptionsCase{"LrgbBeforeRgb", {{"R", 2}, {"G", 2}, {"B", 2}, {"L", 2}}, {Lrgb, Rgb}},
                    OptionsCase{"ShoBeforeHoo", {{"Ha", 2}, {"OIII", 2}, {"SII", 2}}, {Sho, Hoo}},
                    OptionsCase{"Hoo", {{"Ha", 5}, {"OIII", 5}}, {Hoo}},
                    OptionsCase{"OneFrameRoleOffersNothing", {{"Ha", 5}, {"OIII", 1}}, {}},
                    OptionsCase{"TwoNightsOfOneFrameEach", {{"Ha", 5}, {"OIII", 1}, {"OIII", 1}}, {Hoo}},
                    OptionsCase{"ZeroUsableSessionsIgnored", {{"Ha", 2}, {"OIII", 0}}, {}},
                    OptionsCase{"NoRoleNoOption", {{"Xyz", 5}, {"Ha", 5}}, {}}),
    [](const auto& info) { return info.param.Name; });

// A target whose filters would give a picture but for one filter's single frame: the pictures kept back and
// the filter that holds them back; none where a picture can be made or no palette would come of the filters.
TEST(ColourOptions, ShortfallsNameThePicturesKeptBackAndTheFilterShortOfFrames) {
    Frames frames;
    const SessionFacts r = frames.Session("M 94", "R", 4);
    const SessionFacts g = frames.Session("M 94", "G", 1);
    const SessionFacts b = frames.Session("M 94", "B", 3);
    const SessionFacts l = frames.Session("M 94", "L", 5);
    const auto shortfalls = ColourOptions::Shortfalls({&r, &g, &b, &l}, SessionFilters());
    ASSERT_EQ(shortfalls.size(), 1U);
    EXPECT_EQ(shortfalls.front().Target, "M 94");
    // The single G frame holds back both palettes, so they share one shortfall and one reason, in
    // the order in which they would have been offered.
    EXPECT_EQ(shortfalls.front().Palettes, (std::vector<ColourPalette>{ColourPalette::Lrgb, ColourPalette::Rgb}));
    EXPECT_EQ(shortfalls.front().Reason, "A color picture needs at least 2 usable frames of each filter: G has 1.");
    EXPECT_TRUE(ColourOptions::For({&r, &g, &b, &l}, SessionFilters()).empty()) << "no picture offered";

    const SessionFacts g2 = frames.Session("M 94", "G", 1, "good", 0, "n2");
    EXPECT_TRUE(ColourOptions::Shortfalls({&r, &g, &g2, &b}, SessionFilters()).empty()) << "two nights make two";
    // Ha has too few frames as well, but that alone is no shortfall: more Ha frames would still
    // not make a picture with L.
    const SessionFacts ha = frames.Session("M 94", "Ha", 1);
    EXPECT_TRUE(ColourOptions::Shortfalls({&ha, &l}, SessionFilters()).empty()) << "no palette of Ha and L";
}

TEST(ColourOptions, TargetsDifferingInCaseAndBlanksAreOne) {
    Frames frames;
    const SessionFacts ha = frames.Session(" ngc 7000", "Ha", 2);
    const SessionFacts oiii = frames.Session("NGC 7000 ", "OIII", 2);
    const SessionFacts other = frames.Session("M 31", "OIII", 2);
    // The M 31 session stands between the two that belong together, so grouping must not rely on
    // neighbours. It has one role alone and offers nothing.
    const auto options = ColourOptions::For({&ha, &other, &oiii}, SessionFilters());
    ASSERT_EQ(options.size(), 1U);
    // The name comes from the first session of the group: its blanks are cut off, but its lower
    // case is kept.
    EXPECT_EQ(options.front().Target, "ngc 7000");
    EXPECT_EQ(options.front().Name(), "HOO (Ha + OIII)");
}

TEST(ColourOptions, NightsOfOneFilterJoinIntoOneRoleSession) {
    Frames frames;
    const SessionFacts ha = frames.Session("M 1", "Ha", 3);
    const SessionFacts oiiiLater = frames.Session("M 1", "OIII", 2, "good", 0, "n2");
    SessionFacts oiii = frames.Session("M 1", "OIII", 2, "good", 0, "n1");
    // This frame is left out by default, so OIII counts 2 + 2 = 4. It still makes HasRejected
    // true, and with AllFrames it is the fifth.
    oiii.Frames.push_back(&frames.Make("OIII", "bad"));
    const auto options = ColourOptions::For({&ha, &oiiiLater, &oiii}, SessionFilters());
    ASSERT_EQ(options.size(), 1U);
    const ColourPictureOption& option = options.front();
    EXPECT_TRUE(option.Sessions->at('O').IsAllNights);
    // The text starts with a blank, ready to be put after a filter name, and is empty for a single
    // night.
    EXPECT_EQ(option.NightsOf('O'), " (2 nights)");
    EXPECT_EQ(option.NightsOf('H'), "");
    EXPECT_EQ(option.Detail(), "Ha 3 \u00b7 OIII 4");
    EXPECT_TRUE(option.HasRejected());
    ColourPictureOption all = option;
    all.AllFrames = true;
    EXPECT_EQ(all.Detail(), "Ha 3 \u00b7 OIII 5");
    // AllFrames is part of the equality: the same palette, target and sessions with the rejected
    // frames included make another option.
    EXPECT_FALSE(all == option);
}

TEST(ColourOptions, CapSharpnessPutsUnmeasuredFramesLast) {
    FrameResult measured;
    measured.MedianFwhm = 2;
    measured.CoherentEllip = 0.2;
    FrameResult unmeasured;
    unmeasured.CoherentEllip = -0.3;
    // A smaller value means a sharper frame, and the ellipticity adds to the width: 2 + 0.2 = 2.2.
    // Without a width the value is 99, and the negative ellipticity takes nothing off it.
    EXPECT_DOUBLE_EQ(ColourOptions::CapSharpness(measured), 2.2);
    EXPECT_DOUBLE_EQ(ColourOptions::CapSharpness(unmeasured), 99);
}

// Expected holds the capped roles alone; a role that is not in it keeps all its good frames. An
// empty Detail stands for a picture in which nothing is capped.
struct MatchCase {
    std::string Name;
    std::vector<std::pair<int, double>> FramesAndSnr; // red, green, blue: good frames and each one's SNR
    std::map<char, int> Expected;
    std::string Detail;
};

class MatchedFrameCounts : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchedFrameCounts, MatchesTheChannelsInDepth) {
    Frames frames;
    const std::string filters[] = {"Red", "Green", "Blue"};
    auto sessions = std::make_shared<std::map<char, SessionFacts>>();
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [count, snr] = GetParam().FramesAndSnr[i];
        // The index picks the role's letter from the literal, so the order of FramesAndSnr has to
        // stay red, green, blue.
        sessions->emplace("RGB"[i], frames.Session("M 1", filters[i], count, "good", snr));
    }
    const ColourPictureOption option{.Palette = ColourPalette::Rgb, .Target = "M 1", .Sessions = sessions};
    EXPECT_EQ(ColourOptions::MatchedFrameCounts(option), GetParam().Expected);
    // The detail is nullopt when nothing is capped, and value_or turns that into the table's empty
    // text. The nullopt itself is checked in the narrowband test below.
    EXPECT_EQ(ColourOptions::MatchedFramesDetail(option).value_or(""), GetParam().Detail);
}

// In SnrMatched green has 30 × 10² = 3000. A red frame brings 96.2, so 31.2 frames would match and
// 31 are taken; a blue one brings 102.7, which gives 29.2 and so 29. At twice the SNR a frame
// counts four times, hence 40 down to 10. At SNR 100 against a depth of 300 a fraction of one
// frame would do, but two are kept. Without SNRs the counts are matched, 50 and 40 down to 30. A
// role with one frame stops the matching for all three.
INSTANTIATE_TEST_SUITE_P(
    Depths, MatchedFrameCounts,
    testing::Values(MatchCase{"SnrMatched",
                              {{48, std::sqrt(3000 / 31.2)}, {30, 10}, {36, std::sqrt(3000 / 29.2)}},
                              {{'R', 31}, {'B', 29}},
                              "Red 48 \u2192 31 \u00b7 Green 30 \u00b7 Blue 36 \u2192 29"},
                    MatchCase{"EqualDepthsUncapped", {{40, 10}, {40, 10}, {40, 10}}, {}, ""},
                    MatchCase{"WithinFivePercentUncapped", {{42, 10}, {40, 10}, {40, 10}}, {}, ""},
                    MatchCase{"FourTimesDeeperTakesAQuarter",
                              {{40, 20}, {40, 10}, {40, 10}},
                              {{'R', 10}},
                              "Red 40 \u2192 10 \u00b7 Green 40 \u00b7 Blue 40"},
                    MatchCase{"NeverBelowTwo",
                              {{40, 100}, {3, 10}, {3, 10}},
                              {{'R', 2}},
                              "Red 40 \u2192 2 \u00b7 Green 3 \u00b7 Blue 3"},
                    MatchCase{"WithoutSnrsByCount",
                              {{50, 0}, {30, 0}, {40, 0}},
                              {{'R', 30}, {'B', 30}},
                              "Red 50 \u2192 30 \u00b7 Green 30 \u00b7 Blue 40 \u2192 30"},
                    MatchCase{"RoleWithOneFrameMatchesNothing", {{50, 10}, {1, 10}, {40, 10}}, {}, ""}),
    [](const auto& info) { return info.param.Name; });

TEST(MatchedFrameCounts, NarrowbandPalettesMatchNothing) {
    Frames frames;
    auto sessions = std::make_shared<std::map<char, SessionFacts>>();
    // Ha has 40 × 30² = 36,000 against 10 × 5² = 250 for OIII. In an RGB picture such a gap would
    // cap the deeper channel, so it is the palette that rules the matching out here.
    sessions->emplace('H', frames.Session("M 1", "Ha", 40, "good", 30));
    sessions->emplace('O', frames.Session("M 1", "OIII", 10, "good", 5));
    const ColourPictureOption option{.Palette = ColourPalette::Hoo, .Target = "M 1", .Sessions = sessions};
    EXPECT_TRUE(ColourOptions::MatchedFrameCounts(option).empty());
    EXPECT_EQ(ColourOptions::MatchedFramesDetail(option), std::nullopt);
}

TEST(MatchedFrameCounts, SharpestFramesAreKeptFirst) {
    // Matching takes a prefix in capping order, so which frames a cap keeps decides the SNR reached: deep but soft
    // frames at the end of the red session are the ones left out.
    Frames frames;
    // The soft frames are added first, so the order of the session and the order of sharpness give
    // different caps, and the test can tell them apart.
    SessionFacts red{.Key = "r", .Target = "M 1", .Filter = "Red"};
    for (int i = 0; i < 10; ++i) {
        red.Frames.push_back(&frames.Make("Red", "good", 30, 6)); // soft, deep
    }
    for (int i = 0; i < 10; ++i) {
        red.Frames.push_back(&frames.Make("Red", "good", 10, 2)); // sharp, shallow
    }
    auto sessions = std::make_shared<std::map<char, SessionFacts>>();
    sessions->emplace('R', red);
    sessions->emplace('G', frames.Session("M 1", "Green", 10, "good", 10));
    sessions->emplace('B', frames.Session("M 1", "Blue", 10, "good", 10));
    const ColourPictureOption option{.Palette = ColourPalette::Rgb, .Target = "M 1", .Sessions = sessions};
    // Green and blue have a depth of 10 × 10² = 1000. Taken by sharpness, the ten red frames of
    // FWHM 2 come first and bring 100 each, so all ten are needed. Taken as they stand in the
    // session, the soft frames would bring 900 each and two would be enough.
    EXPECT_EQ(ColourOptions::MatchedFrameCounts(option), (std::map<char, int>{{'R', 10}}));
}

} // namespace
} // namespace halvorn
