/*
 * Grades hand-built frame records, with no images or measuring involved, and checks the resulting
 * ratios, messages and verdicts, mostly to the exact value. NightFrame supplies a record that
 * passes by itself, a test alters a few fields, and Grade runs the single-frame pass over all
 * records before the session pass compares them. StarField and SkyMap draw from fixed seeds, so
 * their data repeat from call to call and a difference between frames comes from the arguments.
 * The last tests compare complete records after changing the thread count, the order of the frames
 * or the number of passes.
 */
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "support/FrameList.h"
#include "support/RecordPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tbb/global_control.h>
#include <vector>

namespace halvorn {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The same field of stars in every frame of a night, each frame's fluxes scaled by its transparency.
std::vector<Star> StarField(double transparency) {
    // The seed is constant, so star number i has the same position and base flux in every frame.
    // Between two frames the flux ratio of a star is then just the ratio of their transparencies.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> position(20, 1000);
    std::uniform_real_distribution<double> logFlux(9, 12);
    std::vector<Star> stars;
    for (int i = 0; i < 80; ++i) {
        // The logarithm is uniform from 9 to 12, which gives base fluxes from about 8,100 to
        // 163,000 before scaling.
        const double flux = std::exp(logFlux(random));
        const double x = position(random);
        const double y = position(random);
        stars.push_back(Star{.X = x, .Y = y, .Flux = flux * transparency, .ApFlux = flux * transparency});
    }
    return stars;
}

// A measured light frame of the night of 2026-03-14 that passes every check by itself: taken `minute` minutes after
// 22:00.
FrameResult NightFrame(int minute, std::string object = "M 42") {
    FrameResult frame;
    // Adding 100 keeps the number at three digits for minutes 0 to 899, so the paths of one object
    // sort in the order of time: minute 0 gives _100 and minute 110 gives _210. The path must be
    // built before `object` is moved from below.
    frame.Path = "/night/" + object + "_" + std::to_string(100 + minute) + ".fits";
    frame.Measured = true;
    // The remainders add a small spread that stays far from any fault: 800 to 806 stars, FWHM 3.00
    // to 3.04 and sky 1000 to 1002.
    frame.NStars = 800 + minute % 7;
    frame.UnsaturatedStars = frame.NStars;
    frame.PsfFwhm = 3.0 + 0.01 * (minute % 5);
    frame.CoherentEllip = 0.05;
    frame.PixelScale = 1.2;
    frame.SkyLevel = 1000 + minute % 3;
    frame.SkyNoise = 10;
    frame.BackgroundNoise = 10;
    frame.Instrument = "Cam";
    frame.Object = std::move(object);
    frame.Filter = "L";
    frame.ExpTime = "300";
    // Minute 110 gives hour 23 and 23:50 on the 14th; minute 125 gives hour 24, written as 00:05
    // on the 15th. Only one midnight is handled, so `minute` must stay below 1560.
    const int hour = 22 + minute / 60;
    char date[32];
    std::snprintf(date, sizeof date, "2026-03-%02dT%02d:%02d:00", hour >= 24 ? 15 : 14, hour % 24, minute % 60);
    frame.DateObs = date;
    frame.Altitude = 60;
    // Matches the altitude above: 1 / sin 60° is about 1.155. A test that changes one of the two
    // has to set or clear the other.
    frame.Airmass = 1.155;
    return frame;
}

// Both grading passes, as the program runs them.
void Grade(std::vector<FrameResult>& frames, const RuleSettings& settings = {},
           const std::vector<const FrameResult*>& history = {}) {
    // The session pass runs on records that already hold their single-frame verdicts, so this loop
    // must finish first.
    for (auto& frame : frames) {
        SessionRules::ApplyFrameVerdict(frame, settings, NumberCulture::Invariant());
    }
    SessionRules::Apply(testing::PointersTo(frames), settings, history, NumberCulture::Invariant());
}

// Rebuilds the full warning text, with the singular for a count of 1, because the tests compare it
// word for word.
std::string TooSmall(int count) {
    return "clouds, bright sky and soft stars not checked - only " + std::to_string(count) +
           (count == 1 ? " frame" : " frames") + " of this target/filter/exposure that night (needs 5); judge by eye";
}

TEST(SessionGrading, ASessionTooSmallIsToldSoAndKeepsItsFrameVerdicts) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(NightFrame(10 * i));
    }
    frames[1].CoherentEllip = 0.3;           // trailed
    frames[2].SkyLevel = 5000;               // a bright sky, not checked in so small a session
    frames[3].PsfFwhm = 9.0;                 // bloated, not checked either
    // Same night, filter and exposure time, but another object, which is enough to put it in a
    // session apart from the four above.
    frames.push_back(NightFrame(5, "M 81")); // a session of one
    Grade(frames);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].SessionSize, 4);
        EXPECT_TRUE(frames[i].SessionUnchecked);
        // The notice about the size comes last, after any warning the frame already had.
        EXPECT_EQ(frames[i].Warnings.back(), TooSmall(4));
        EXPECT_EQ(frames[i].FwhmRatio, std::nullopt);
        EXPECT_EQ(frames[i].SkyRatio, std::nullopt);
        // The trail is judged from the frame alone and still rejects it. The sky and FWHM faults
        // need a session to compare with, so frames 2 and 3 stay good.
        EXPECT_EQ(frames[i].Verdict, i == 1 ? "bad" : "good");
        EXPECT_EQ(frames[i].Reasons.size(), i == 1 ? 1U : 0U);
    }
    EXPECT_EQ(frames[4].SessionSize, 1);
    EXPECT_THAT(frames[4].Warnings, ElementsAre(TooSmall(1)));
}

// Seven records go in; the one with no stars and the one never measured drop out. The five left
// just reach the minimum, so the session is still checked.
TEST(SessionGrading, FramesWithoutStarsBelongToNoSession) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(NightFrame(10 * i));
    }
    frames[2].NStars = 0;
    FrameResult unmeasured;
    unmeasured.Path = "/night/dark.fits";
    frames.push_back(unmeasured);
    Grade(frames);

    EXPECT_EQ(frames[2].SessionSize, 0);
    EXPECT_EQ(frames[2].Verdict, "unknown");
    EXPECT_EQ(frames[2].StarRatio, std::nullopt);
    EXPECT_EQ(frames[6].SessionSize, 0);
    EXPECT_EQ(frames[6].Verdict, "unknown");
    EXPECT_EQ(frames[0].SessionSize, 5);
    EXPECT_FALSE(frames[0].SessionUnchecked);
}

TEST(SessionGrading, JudgesSizeCountSkyAndAltitudeAgainstTheSession) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 10; ++i) {
        frames.push_back(NightFrame(10 * i));
        // Flattens the spread that NightFrame adds, so that the ratios below are exact, such as
        // 4.5 / 3.0 = 1.5.
        frames.back().PsfFwhm = 3.0;
        frames.back().NStars = 800;
        frames.back().SkyLevel = 1000;
    }
    frames[1].PsfFwhm = 4.5;   // bloated
    frames[2].SkyLevel = 3000; // a bright sky
    // Noise grows with the square root of the sky, so double the noise means (20 / 10)² = 4 times
    // the sky. SkyRatio stays at 1.0 because the level itself is unchanged.
    frames[3].SkyNoise = 20;   // a bright sky seen in its noise only
    frames[4].Altitude = 15.4; // low
    frames[4].Airmass = std::nullopt;
    // The ratios are 1800 / 1000 = 1.8 for the sky and 480 / 800 = 0.6 for the stars. They are
    // expected to give one combined reason, not one for each.
    frames[5].SkyLevel = 1800; // a brighter sky with fewer stars
    frames[5].NStars = 480;
    // The sky is taken after subtracting the pedestal: (1000 - 500) / 1000 = 0.5. This one darker
    // frame does not shift the reference, as the others still come out at 1.0.
    frames[6].Pedestal = 500; // the pedestal is no sky: half the sky of the others
    RuleSettings settings;
    Grade(frames, settings);

    const auto& bloated = frames[1];
    EXPECT_EQ(bloated.FwhmRatio, 1.5);
    EXPECT_THAT(bloated.Reasons, ElementsAre("bloated stars (FWHM 1.5\u00d7 session)"));
    EXPECT_EQ(bloated.RejectedFor, IssueClass::Soft);
    EXPECT_FALSE(bloated.Unusable);
    EXPECT_EQ(bloated.Verdict, "bad");

    EXPECT_EQ(frames[2].SkyRatio, 3.0);
    EXPECT_THAT(frames[2].Reasons,
                ElementsAre("bright sky (3.0\u00d7 the session's darkest frames) - moon/twilight/airglow?"));
    EXPECT_EQ(frames[2].RejectedFor, IssueClass::BrightSky);

    EXPECT_EQ(frames[3].SkyNoiseRatio, 4.0);
    EXPECT_EQ(frames[3].SkyRatio, 1.0);
    EXPECT_THAT(frames[3].Reasons, ElementsAre("bright sky (4.0\u00d7 the session's darkest frames, from its noise) - "
                                               "moon/twilight/airglow?"));

    EXPECT_THAT(frames[4].Reasons, ElementsAre("low altitude (15\u00b0, airmass 0.0)"));
    EXPECT_EQ(frames[4].RejectedFor, IssueClass::LowAltitude);

    EXPECT_EQ(frames[5].StarRatio, 0.6);
    EXPECT_EQ(frames[5].SkyRatio, 1.8);
    EXPECT_THAT(
        frames[5].Reasons,
        ElementsAre("few stars (60 % of session) in a bright sky (1.8\u00d7 the darkest frames) - moon/twilight?"));

    EXPECT_EQ(frames[6].SkyRatio, 0.5);
    for (const int good : {0, 6, 7, 8, 9}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(frames[good].Verdict, "good");
        EXPECT_THAT(frames[good].Reasons, IsEmpty());
        EXPECT_THAT(frames[good].Warnings, IsEmpty());
        EXPECT_EQ(frames[good].SessionSize, 10);
        EXPECT_EQ(frames[good].FwhmRatio, 1.0);
        EXPECT_EQ(frames[good].StarRatio, 1.0);
    }
}

TEST(SessionGrading, LowAltitudeRejectsWhateverTheUserRejectsFor) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(NightFrame(10 * i));
    }
    frames[0].Altitude = 18;
    frames[0].Airmass = 3.2;
    frames[1].PsfFwhm = 4.5;
    RuleSettings settings;
    // With no issue class selected, the bloated frame keeps its finding only as a warning marked
    // "not checked" and stays good. Low altitude does not depend on this setting and still
    // rejects.
    settings.RejectFor = IssueClass::None;
    Grade(frames, settings);

    EXPECT_THAT(frames[0].Reasons, ElementsAre("low altitude (18\u00b0, airmass 3.2)"));
    EXPECT_EQ(frames[0].Verdict, "bad");
    EXPECT_FALSE(frames[0].Unusable);
    EXPECT_THAT(frames[1].Reasons, IsEmpty());
    EXPECT_THAT(frames[1].Warnings, ElementsAre("bloated stars (FWHM 1.5\u00d7 session) - not checked"));
    EXPECT_EQ(frames[1].Verdict, "good");
}

// Starts with identical halos, where every ratio is 1.0, then gives the same records new values
// and grades them again. The second round thus also relies on the first round's results being
// replaced.
TEST(SessionGrading, HaloSpreadCountsOnlyWhenTheSessionsHalosStandOut) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(NightFrame(10 * i));
        frames.back().HaloSpread = 0.2;
    }
    Grade(frames);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.HaloRatio, 1.0);
        EXPECT_THAT(frame.Reasons, IsEmpty());
    }

    for (int i = 0; i < 6; ++i) {
        frames[i].HaloSpread = 0.2 + 0.01 * i;
    }
    // The sorted values are now 0.20, 0.21, 0.22, 0.23, 0.25 and 0.50, with a median of 0.225.
    // That gives 0.50 / 0.225 = 2.22 for this frame and 0.20 / 0.225 = 0.89 for frame 0, both
    // rounded to two decimals.
    frames[4].HaloSpread = 0.5;
    Grade(frames);
    EXPECT_EQ(frames[4].HaloRatio, 2.22);
    EXPECT_THAT(frames[4].Reasons,
                ElementsAre("halo around bright stars (2.22\u00d7 wider than this session's) - thin cloud or dew?"));
    EXPECT_EQ(frames[0].HaloRatio, 0.89);
    EXPECT_THAT(frames[0].Reasons, IsEmpty());
}

// A frame's tile background: the same sloping sky every time, with a little noise of its own.
Grid SkyMap(int seed) {
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    std::normal_distribution<float> noise(0, 1);
    std::vector<float> values;
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 8; ++col) {
            // Values are laid out row by row, matching the 6 by 8 passed to FromArray. Before
            // noise they rise from 1000 in the first tile to 1000 + 25 + 21 = 1046 in the last.
            values.push_back(1000.0F + 5.0F * static_cast<float>(row) + 3.0F * static_cast<float>(col) + noise(random));
        }
    }
    return Grid::FromArray(std::move(values), 6, 8);
}

TEST(SessionGrading, TakesTheRigHistoryAndNeverWritesIt) {
    std::vector<FrameResult> history;
    for (int i = 0; i < 24; ++i) {
        FrameResult frame = NightFrame(i);
        frame.DateObs = "2026-02-01T23:00:00";
        // The history spreads from 2.0 to 2.2. The ratios expected below, 2.1 / 1.05 and 4.0 /
        // 2.0, both lead to a reference of 2.0, the sharp end of that range and not its median of
        // 2.1.
        frame.PsfFwhm = 2.0 + 0.05 * (i % 5);
        frame.Airmass.reset(); // at the zenith: the FWHM is the zenith FWHM
        history.push_back(frame);
    }
    // A full copy taken before grading, to show afterwards that no past record was changed.
    const std::vector<FrameResult> before = history;
    std::vector<const FrameResult*> past;
    for (const auto& frame : history) {
        // These pointers refer to the elements of `history`, so that vector must not grow or be
        // reordered until grading is done.
        past.push_back(&frame);
    }
    std::vector<FrameResult> frames{NightFrame(0), NightFrame(10)};
    frames[0].PsfFwhm = 2.1;
    frames[1].PsfFwhm = 4.0;
    for (auto& frame : frames) {
        // Without an airmass the FWHM is compared as it stands, which keeps the ratios to the
        // history exact.
        frame.Airmass.reset();
    }
    Grade(frames, {}, past);

    EXPECT_EQ(history, before);
    EXPECT_EQ(frames[0].RigFwhmRatio, 1.05);
    EXPECT_EQ(frames[0].Verdict, "good");
    // The session is too small to be judged, but the rig's reason still rejects the frame.
    EXPECT_EQ(frames[1].SessionSize, 2);
    EXPECT_TRUE(frames[1].SessionUnchecked);
    EXPECT_EQ(frames[1].RigFwhmRatio, 2.0);
    // The text gives the FWHM in arcseconds: 4.0 pixels at a scale of 1.2 make 4.8.
    EXPECT_THAT(frames[1].Reasons, ElementsAre(StartsWith("soft for this rig (FWHM 4.8")));
    EXPECT_EQ(frames[1].Verdict, "bad");

    // Grading the same records without a history must clear the earlier rig ratio and its
    // rejection, not leave them behind.
    Grade(frames);
    EXPECT_EQ(frames[1].RigFwhmRatio, std::nullopt);
    EXPECT_EQ(frames[1].Verdict, "good");
}

// Frames of one session with background maps and star lists; `west` of them after the meridian flip.
std::vector<FrameResult> FlippedSession(int east, int west) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < east + west; ++i) {
        FrameResult frame = NightFrame(5 * i);
        frame.PierSide = i < east ? "East" : "West";
        // The frame's index is the seed, so the maps share one slope and differ only in their
        // noise.
        frame.BackgroundMap = SkyMap(i);
        frame.Stars = StarField(1.0);
        frames.push_back(std::move(frame));
    }
    return frames;
}

TEST(SessionGrading, JudgesPierSidesApart) {
    // All nine frames form one session, but the cloud checks count each pier side by itself: six
    // on the east reach the minimum of 5, three on the west do not.
    std::vector<FrameResult> frames = FlippedSession(6, 3);
    frames[2].Stars = StarField(0.5); // clouds on the east side
    frames[7].Stars = StarField(0.5); // and on the west side, which is too small to be measured
    Grade(frames);

    const std::string westNote =
        "cloud glow not checked - only 3 frames on the West side of the meridian flip (needs 5); judge by eye";
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].SessionSize, 9);
        EXPECT_EQ(frames[i].CloudUnchecked, i >= 6);
        // Counting the note, and not just looking for it, also catches a duplicate on a west frame
        // or a stray one on an east frame.
        EXPECT_EQ(std::count(frames[i].Warnings.begin(), frames[i].Warnings.end(), westNote), i >= 6 ? 1 : 0);
        EXPECT_EQ(frames[i].CloudGlow.has_value(), i < 6);
        EXPECT_EQ(frames[i].Transparency.has_value(), i < 6);
    }
    ASSERT_TRUE(frames[2].TransparencyLoss.has_value());
    EXPECT_NEAR(*frames[2].TransparencyLoss, 0.5, 0.01);
    EXPECT_THAT(frames[2].Reasons, Contains(StartsWith("stars 50 % dimmer")));
    EXPECT_EQ(frames[2].Verdict, "bad");
    // This frame is as dim as frame 2, but its side has no transparency measurement to judge it
    // by, so it stays good.
    EXPECT_EQ(frames[7].Verdict, "good");
}

TEST(SessionGrading, NamesNoPierSideWhenTheFramesHaveNone) {
    std::vector<FrameResult> frames = FlippedSession(5, 0);
    for (int i = 0; i < 5; ++i) {
        frames[i].PierSide.reset();
        // Removing two of the five maps leaves three, below the minimum of 5. Only frames that
        // have a map are told so: frame 0 gets the note and frame 4 gets no warning.
        if (i >= 3) {
            frames[i].BackgroundMap.reset();
        }
    }
    Grade(frames);
    EXPECT_THAT(frames[0].Warnings, ElementsAre("cloud glow not checked - only 3 frames (needs 5); judge by eye"));
    EXPECT_THAT(frames[4].Warnings, IsEmpty());
}

// Several sessions, each with faults, for the checks of repeatability below.
std::vector<FrameResult> BusyNight() {
    std::vector<FrameResult> frames;
    for (const char* object : {"M 42", "M 81", "NGC 2244"}) {
        for (int i = 0; i < 12; ++i) {
            FrameResult frame = NightFrame(10 * i, object);
            // Seven frames fall on the east side and five on the west, so both sides reach the
            // minimum for the cloud checks.
            frame.PierSide = i < 7 ? "East" : "West";
            frame.BackgroundMap = SkyMap(i);
            frame.Stars = StarField(i == 3 ? 0.6 : 1.0);
            frame.HaloSpread = 0.2 + 0.005 * (i % 5);
            frame.HaloGlow = 5.0 + 0.1 * (i % 3);
            frame.WingShare = 0.1 + 0.002 * i;
            frame.ShapeSignature = std::vector<double>(12, 0.01 * (i % 4));
            frames.push_back(std::move(frame));
        }
        // Counted from the end of the twelve frames just added, these are frames 10, 7 and 5 of
        // the current object. The lines must therefore stay inside the outer loop, after the inner
        // one.
        frames[frames.size() - 2].PsfFwhm = 5.0;
        frames[frames.size() - 5].SkyLevel = 4000;
        frames[frames.size() - 7].CoherentEllip = 0.17;
    }
    return frames;
}

std::vector<FrameResult> GradedBusyNight(int threads, bool reversed) {
    const tbb::global_control width(tbb::global_control::max_allowed_parallelism, threads);
    std::vector<FrameResult> frames = BusyNight();
    if (reversed) {
        std::reverse(frames.begin(), frames.end());
    }
    Grade(frames);
    // Paths are unique within the night, so sorting by them gives a single possible order, and
    // results can be compared by position whatever order the frames arrived in.
    std::sort(frames.begin(), frames.end(), [](const FrameResult& a, const FrameResult& b) { return a.Path < b.Path; });
    return frames;
}

TEST(SessionGrading, GivesTheSameVerdictsWhateverTheThreadsAndTheOrderOfArrival) {
    const auto one = GradedBusyNight(1, false);
    // This check and the next make sure that the night really yields rejections and transparency
    // losses. Otherwise the comparisons below could pass on records where nothing was found.
    EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](const auto& f) { return f.Verdict == "bad"; }));
    EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](const auto& f) { return f.TransparencyLoss.has_value(); }));
    EXPECT_EQ(GradedBusyNight(15, false), one);
    EXPECT_EQ(GradedBusyNight(15, true), one);
}

// The second pass starts from records that already hold ratios, reasons and warnings, so anything
// added twice or judged from an earlier result would show as a difference.
TEST(SessionGrading, ASecondPassGivesTheSameResult) {
    std::vector<FrameResult> frames = BusyNight();
    Grade(frames);
    const std::vector<FrameResult> first = frames;
    Grade(frames);
    EXPECT_EQ(frames, first);
}

} // namespace
} // namespace halvorn
