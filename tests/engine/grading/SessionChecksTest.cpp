/*
 * Exercises the checks in SessionRules that judge a frame against the others of its session. Small
 * sessions are built from identical sharp frames with one or a few altered, a rule runs over the
 * list of frame pointers, and the tests read back the ratios, reasons, warnings and reject flags
 * it wrote into the frames. Most rules run directly on preset frames; relaxing trails needs the
 * frame verdict first, because it works on the reasons that step leaves. Expected texts are
 * spelled out in full, rounding included.
 */
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "support/FrameList.h"
#include "support/RecordPrinters.h"
#include "support/TransparencyPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Expected texts contain decimal points, so the rules must format numbers independently of the
// machine's locale.
const NumberCulture& Invariant() {
    return NumberCulture::Invariant();
}

// A measured frame with round, sharp stars of 3 px that passes every check of the frame verdict.
FrameResult SharpFrame(int index) {
    FrameResult frame;
    frame.Path = "/night/light_" + std::to_string(index) + ".fits";
    frame.Measured = true;
    frame.NStars = 800;
    frame.MedianFwhm = 3.2;
    frame.PsfFwhm = 3.0;
    frame.CoherentEllip = 0.05;
    frame.TrailAngle = 30;
    frame.PixelScale = 1.0;
    // Preset because most tests here call a session rule directly, without ApplyFrameVerdict
    // before it.
    frame.Verdict = "good";
    return frame;
}

using Session = testing::FrameList;

// The frames differ only in their path, so the session's usual values are those of SharpFrame, and
// whatever a test changes stands out against them.
Session SharpSession(std::size_t count) {
    std::vector<FrameResult> frames;
    for (std::size_t i = 0; i < count; ++i) {
        frames.push_back(SharpFrame(static_cast<int>(i)));
    }
    return Session(std::move(frames));
}

// ---- Sharp trails ----

struct TrailCase {
    const char* Name;
    double CoherentEllip;
    double PsfFwhm;
    // Runs after the two values above are set and before the verdict, so it can alter the frame as
    // well as the settings used for the whole session.
    std::function<void(FrameResult&, RuleSettings&)> Change;
    bool Kept;
};

class RelaxSharpTrails : public ::testing::TestWithParam<TrailCase> {};

TEST_P(RelaxSharpTrails, KeepsOnlyATrailedFrameWhoseStarsAreNoSofter) {
    const auto& c = GetParam();
    // Five sharp frames remain beside the trailed one, just enough for the session to have a usual
    // star size.
    Session session = SharpSession(6);
    RuleSettings settings;
    FrameResult& trailed = session[5];
    trailed.CoherentEllip = c.CoherentEllip;
    trailed.PsfFwhm = c.PsfFwhm;
    c.Change(trailed, settings);
    // The verdict has to come first: it gives the trailed frame the reason that the relief may
    // then take back.
    for (FrameResult* frame : session.List()) {
        SessionRules::ApplyFrameVerdict(*frame, settings, Invariant());
    }
    // A copy, since the relief empties the frame's own list and the kept case still needs the text
    // for the expected warning.
    const auto reasonsBefore = trailed.Reasons;
    ASSERT_FALSE(reasonsBefore.empty());
    ASSERT_EQ(trailed.Verdict, "bad");

    SessionRules::RelaxSharpTrails(session.List(), settings, Invariant());

    // Without relief the frame has to come out exactly as the verdict left it.
    if (!c.Kept) {
        EXPECT_EQ(trailed.Reasons, reasonsBefore);
        EXPECT_EQ(trailed.Verdict, "bad");
        EXPECT_TRUE(trailed.Unusable);
        return;
    }
    EXPECT_TRUE(trailed.Reasons.empty());
    EXPECT_EQ(trailed.Verdict, "good");
    EXPECT_EQ(trailed.RejectedFor, IssueClass::None);
    EXPECT_FALSE(trailed.Unusable);
    // For a trail of 0.2 this is sqrt(1.2) x 3.0 = 3.29, printed as 3.3. The usual 3.0 beside it
    // is the sharp frames' PsfFwhm itself; their own long axis, sqrt(1.05) x 3.0, would print as
    // 3.1.
    const double longAxisPx = std::sqrt(1 + c.CoherentEllip) * c.PsfFwhm;
    EXPECT_EQ(trailed.Warnings,
              std::vector<std::string>{reasonsBefore.front() + " - kept, the stars are no softer than the session's (" +
                                       Invariant().Format(longAxisPx, "0.0") + " px long axis, usual 3.0)"});
}

void NoTrailChange(FrameResult&, RuleSettings&) {}

// The default trail limit is 0.15, so 0.23 lies above 1.5 x 0.15 = 0.225; its long axis of 3.33 px
// alone would still have passed. In the field rotation case the ellipticity of 0.1 is within the
// limit, so the reason comes from the rotation, which gets no relief.
INSTANTIATE_TEST_SUITE_P(Cases, RelaxSharpTrails,
                         ::testing::Values(
                             // sqrt(1.2) x 3.0 = 3.29 px, below 1.15 x the usual 3.0 px.
                             TrailCase{"SlightTrailIsKept", 0.2, 3.0, NoTrailChange, true},
                             // At 1.5 x the trail limit the frame is trailed whatever its star size.
                             TrailCase{"StrongTrailStays", 0.23, 3.0, NoTrailChange, false},
                             // sqrt(1.2) x 3.2 = 3.51 px: longer than 3.45 px.
                             TrailCase{"SofterStarsStay", 0.2, 3.2, NoTrailChange, false},
                             TrailCase{"SecondReasonStays", 0.2, 3.0,
                                       [](FrameResult&, RuleSettings& s) {
                                           // The 3.0 px stars now break a size limit too. Relief
                                           // is for a frame whose trail is its only reason, so
                                           // this one stays rejected.
                                           s.MaxFwhm = 2.5;
                                           s.MaxFwhmInPixels = true;
                                       },
                                       false},
                             TrailCase{"FieldRotationDoesNotQualify", 0.1, 3.0,
                                       [](FrameResult& f, RuleSettings&) { f.FieldRotation = 0.2; }, false},
                             TrailCase{"ReliefSwitchedOff", 0.2, 3.0,
                                       [](FrameResult&, RuleSettings& s) { s.TrailRelax = 0; }, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SessionChecks, SharpTrailsNeedEnoughSharpFrames) {
    Session session = SharpSession(5);
    session[4].CoherentEllip = 0.2;
    RuleSettings settings;
    for (FrameResult* frame : session.List()) {
        SessionRules::ApplyFrameVerdict(*frame, settings, Invariant());
    }
    // The trailed frame does not count towards the five that are needed: six frames with one
    // trailed are enough, five are not.
    SessionRules::RelaxSharpTrails(session.List(), settings, Invariant()); // 4 sharp frames are too few
    EXPECT_EQ(session[4].Verdict, "bad");
    EXPECT_EQ(session[4].Reasons.size(), 1u);
}

// ---- Focus drift ----

std::optional<double> ZenithFromPsf(const FrameResult& frame) {
    // Leaves out any correction for altitude, so the ratios in these tests are plain quotients of
    // the values given. A frame without a PsfFwhm yields no value and drops out of the check.
    return frame.PsfFwhm;
}

const std::string Drift = " softer than this session's best (allowing for altitude) - check focus, or seeing worsened";

// Frames listed out of time order: the list position and the DATE-OBS of each frame.
Session DriftSession(const std::vector<double>& zenithInTimeOrder) {
    // Takes the sizes in the order of exposure but lists the frames backwards, so a rule that
    // trusted the list order instead of DATE-OBS would see time reversed.
    std::vector<FrameResult> frames;
    const std::size_t n = zenithInTimeOrder.size();
    for (std::size_t t = 0; t < n; ++t) {
        // Listed from the last frame taken back to the first.
        const std::size_t time = n - 1 - t;
        // The path is numbered by list position, so neither the paths nor the list give the order
        // in time.
        FrameResult frame = SharpFrame(static_cast<int>(t));
        frame.DateObs = "2026-03-01T2" + std::to_string(time) + ":00:00";
        frame.PsfFwhm = zenithInTimeOrder[time];
        frames.push_back(frame);
    }
    return Session(std::move(frames));
}

TEST(SessionChecks, FocusDriftWarnsOfRunsInTimeOrder) {
    // The best stars measure 2.0, so with the default ratio of 1.15 a frame counts as soft above
    // 2.3. The last three, at 2.4, 2.5 and 2.4, form a run of the required three.
    Session session = DriftSession({2.0, 2.0, 2.0, 2.0, 2.4, 2.5, 2.4});
    SessionRules::WarnFocusDrift(session.List(), RuleSettings{}, ZenithFromPsf, Invariant());
    for (std::size_t i = 0; i < session.Size(); ++i) {
        const double zenith = *session[i].PsfFwhm;
        // Comparing doubles for equality is fine here, as the literals were stored unchanged. Each
        // frame of the run is told its own ratio, 2.4 / 2.0 = 1.20 or 2.5 / 2.0 = 1.25, not one
        // for the whole run.
        if (zenith == 2.0) {
            EXPECT_TRUE(session[i].Warnings.empty()) << i;
        } else {
            EXPECT_EQ(session[i].Warnings,
                      std::vector<std::string>{"focus drift? 3 frames in a row " +
                                               std::string(zenith == 2.4 ? "1.20" : "1.25") + "\u00d7" + Drift})
                << i;
        }
    }
}

TEST(SessionChecks, FocusDriftNeedsTheWholeRun) {
    // The first list ends in a run of two, one short of the three needed. In the second, good
    // frames separate the soft ones.
    for (const auto& zeniths : {std::vector<double>{2.0, 2.0, 2.0, 2.0, 2.0, 2.4, 2.4},
                                // Three soft frames, but not one after the other in time.
                                std::vector<double>{2.0, 2.4, 2.0, 2.4, 2.0, 2.4, 2.0}}) {
        Session session = DriftSession(zeniths);
        SessionRules::WarnFocusDrift(session.List(), RuleSettings{}, ZenithFromPsf, Invariant());
        for (std::size_t i = 0; i < session.Size(); ++i) {
            EXPECT_TRUE(session[i].Warnings.empty()) << i;
        }
    }
}

TEST(SessionChecks, FocusDriftSkipsFramesWithoutZenithFwhm) {
    Session session = DriftSession({2.0, 2.0, 2.0, 2.0, 2.4, 2.4, 2.4});
    // Six frames still have a size, enough for a session, so the silence comes from the shortened
    // run and not from too few frames.
    session[0].PsfFwhm.reset(); // the last in time: the run shrinks to 2 frames
    SessionRules::WarnFocusDrift(session.List(), RuleSettings{}, ZenithFromPsf, Invariant());
    for (std::size_t i = 0; i < session.Size(); ++i) {
        EXPECT_TRUE(session[i].Warnings.empty()) << i;
    }
}

// ---- Misshapen stars ----

const std::vector<double> BaseSignature = {1.0, 0.5, 0.3, 0.2, -0.4, 0.6, 0.8, -0.2, 0.1, 0.4, 0.3, -0.5};

std::vector<double> TurnedSignature(std::vector<double> signature) {
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (i % 6 != 2 && i % 6 != 3) {
            signature[i] = -signature[i];
        }
    }
    return signature;
}

// Five frames share one star shape, with frame 1 seen the other way round as after a meridian
// flip; frame 5 carries the shape under test.
Session ShapeSession(const std::vector<double>& odd) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 5; ++i) {
        FrameResult frame = SharpFrame(i);
        frame.ShapeSignature = i == 1 ? TurnedSignature(BaseSignature) : BaseSignature;
        frames.push_back(frame);
    }
    FrameResult frame = SharpFrame(5);
    frame.ShapeSignature = odd;
    frames.push_back(frame);
    return Session(std::move(frames));
}

std::vector<double> OffBy(double amount) {
    std::vector<double> signature = BaseSignature;
    signature[0] += amount;     // turn-sensitive
    // Five times larger than the change above, so that comparing this value by mistake would give
    // 2.5 where the tests expect 0.5.
    signature[2] += 5 * amount; // turn-free: not compared
    return signature;
}

// The factor is 0.5 / 0.4 = 1.25, the deviation over the default ShapeLimit, shown rounded as 1.3.
const std::string Misshapen = "misshapen stars - faint light around each star unlike the rest of this session (1.3"
                              "\u00d7 the limit) - a ghost from a mount jump, or wind?";

TEST(SessionChecks, ShapeDeviationComparesEitherWayRound) {
    // The odd shape is turned as well, so its deviation comes out as 0.5 only if the rule tries
    // both orientations and takes the nearer one.
    Session session = ShapeSession(TurnedSignature(OffBy(0.5)));
    SessionRules::ApplyShapeDeviation(session.List(), RuleSettings{}, Invariant());
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(session[i].ShapeDeviation, 0.0) << i; // frame 1 is the reference turned by 180 degrees
        EXPECT_TRUE(session[i].Reasons.empty()) << i;
    }
    EXPECT_EQ(session[5].ShapeDeviation, 0.5);
    EXPECT_EQ(session[5].Reasons, std::vector<std::string>{Misshapen});
    // A misshapen frame is rejected for roundness but not marked unusable, unlike a frame that is
    // badly trailed.
    EXPECT_EQ(session[5].RejectedFor, IssueClass::Roundness);
    EXPECT_FALSE(session[5].Unusable);
}

struct ShapeCase {
    const char* Name;
    std::function<void(FrameResult&, RuleSettings&)> Change;
    std::vector<std::string> Reasons;
    std::vector<std::string> Warnings;
};

class ShapeFindings : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeFindings, ReportOnlyAShapeNoMountExplains) {
    const auto& c = GetParam();
    Session session = ShapeSession(OffBy(0.5));
    RuleSettings settings;
    c.Change(session[5], settings);
    // A case may itself plant a warning, so this is saved first and the expectation is the old
    // warnings followed by the new ones.
    const auto warningsBefore = session[5].Warnings;
    SessionRules::ApplyShapeDeviation(session.List(), settings, Invariant());
    EXPECT_EQ(session[5].Reasons, c.Reasons);
    auto warnings = warningsBefore;
    warnings.insert(warnings.end(), c.Warnings.begin(), c.Warnings.end());
    EXPECT_EQ(session[5].Warnings, warnings);
}

void NoShapeChange(FrameResult&, RuleSettings&) {}

// With a noise of 0.2 the bar is 0.4, which the deviation of 0.5 clears. A smear warning silences
// the finding even though it says the smear was not checked. When RejectFor leaves out roundness,
// the same text turns from a reason into a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeFindings,
    ::testing::Values(
        ShapeCase{"Reported", NoShapeChange, {Misshapen}, {}},
        // 0.5 is below twice the noise of the signature, 0.6.
        ShapeCase{"WithinTheNoise", [](FrameResult& f, RuleSettings&) { f.ShapeNoise = 0.3; }, {}, {}},
        ShapeCase{"AboveTheNoise", [](FrameResult& f, RuleSettings&) { f.ShapeNoise = 0.2; }, {Misshapen}, {}},
        ShapeCase{"SmearExplainsIt",
                  [](FrameResult& f, RuleSettings&) { f.Warnings = {"smeared stars - the mount moved - not checked"}; },
                  {},
                  {}},
        ShapeCase{"BelowTheLimit", [](FrameResult&, RuleSettings& s) { s.ShapeLimit = 0.6; }, {}, {}},
        ShapeCase{"NotChecked",
                  [](FrameResult&, RuleSettings& s) { s.RejectFor = IssueClass::Clouds; },
                  {},
                  {Misshapen + " - not checked"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SessionChecks, ShapeDeviationNeedsFullSignatures) {
    Session session = ShapeSession(OffBy(0.5));
    // A signature with 11 values instead of 12 is left out of the comparison, and its frame gets
    // no deviation.
    session[0].ShapeSignature->pop_back(); // 5 full signatures remain
    SessionRules::ApplyShapeDeviation(session.List(), RuleSettings{}, Invariant());
    EXPECT_FALSE(session[0].ShapeDeviation.has_value());
    EXPECT_EQ(session[5].ShapeDeviation, 0.5);

    // A longer signature is just as unfit as a shorter one. With 4 left, below the minimum of 5,
    // the check does not run for any frame.
    session[1].ShapeSignature->push_back(0); // 4 remain: too few
    // Clears the result of the first pass, which would otherwise look like one from the second.
    session[5].ShapeDeviation.reset();
    SessionRules::ApplyShapeDeviation(session.List(), RuleSettings{}, Invariant());
    EXPECT_FALSE(session[5].ShapeDeviation.has_value());
}

// ---- Star halos ----

Session WingSession(const std::vector<double>& fwhm, const std::vector<double>& share) {
    std::vector<FrameResult> frames;
    for (std::size_t i = 0; i < fwhm.size(); ++i) {
        FrameResult frame = SharpFrame(static_cast<int>(i));
        frame.PsfFwhm = fwhm[i];
        frame.WingShare = share[i];
        frames.push_back(frame);
    }
    return Session(std::move(frames));
}

TEST(SessionChecks, WingSlopeRisingWithSizeIsCutToZero) {
    // Twice the FWHM, twice the wing share: a positive slope, which clear skies do not give.
    Session session = WingSession({2.0, 2.5, 3.0, 3.5, 4.0, 4.5}, {0.1, 0.125, 0.15, 0.175, 0.2, 0.225});
    // With the slope cut to zero, the size no longer matters and each share is divided by the same
    // 0.162: 0.1 gives 0.62 and 0.225 gives 1.39, rounded to two decimals. These stay below the
    // WingLimit of 3, hence no reasons.
    SessionRules::ApplyStarHalos(session.List(), RuleSettings{}, Invariant());
    // Against the median share sqrt(0.15 x 0.175), not against a line through every frame (all 1.0).
    const double ratios[] = {0.62, 0.77, 0.93, 1.08, 1.23, 1.39};
    for (std::size_t i = 0; i < session.Size(); ++i) {
        EXPECT_EQ(session[i].WingRatio, ratios[i]) << i;
        EXPECT_TRUE(session[i].Reasons.empty());
    }
}

TEST(SessionChecks, WingSlopeFallingWithSizeIsKept) {
    std::vector<double> fwhm = {2.0, 2.5, 3.0, 3.5, 4.0, 4.5};
    std::vector<double> share;
    for (const double f : fwhm) {
        // The share falls with the square root of the size, from 0.2 at 2.0 px to 0.141 at 4.0 px.
        // The fitted line then passes through the frames and leaves each at a ratio of 1.
        share.push_back(0.2 * std::pow(f / 2.0, -0.5));
    }
    Session session = WingSession(fwhm, share);
    SessionRules::ApplyStarHalos(session.List(), RuleSettings{}, Invariant());
    for (std::size_t i = 0; i < session.Size(); ++i) {
        EXPECT_EQ(session[i].WingRatio, 1.0) << i;
    }
}

const std::string StarHalos = "star halos - each star a sharp core in a wide glow (4.0\u00d7 the light around it of "
                              "this session's stars that size) - thin cloud, dew or haze?";

TEST(SessionChecks, StarHalosReportAFrameFarAboveTheSession) {
    Session session = WingSession({3, 3, 3, 3, 3, 3, 3}, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.4});
    // This frame is as far out as frame 6 but already carries a trail reason. Five of the seven
    // shares remain at 0.1, so the median does not move and 0.4 still gives 4.0, above the limit
    // of 3.
    session[5].WingShare = 0.4;
    session[5].Reasons = {"trailed stars (22% longer than wide, at 48\u00b0)"};
    SessionRules::ApplyStarHalos(session.List(), RuleSettings{}, Invariant());
    EXPECT_EQ(session[6].WingRatio, 4.0);
    EXPECT_EQ(session[6].Reasons, std::vector<std::string>{StarHalos});
    EXPECT_EQ(session[6].RejectedFor, IssueClass::Clouds);
    EXPECT_FALSE(session[6].Unusable);
    EXPECT_EQ(session[5].Reasons.size(), 1u); // the trail explains its wide stars
    EXPECT_EQ(session[0].WingRatio, 1.0);
    EXPECT_TRUE(session[0].Reasons.empty());

    Session fewer = WingSession({3, 3, 3, 3, 3}, {0.1, 0.1, 0.1, 0.1, 0.4});
    // A share of zero does not count as measured. That leaves 4 frames, one short of a session, so
    // not even a ratio is stored.
    fewer[0].WingShare = 0; // 4 frames with a wing share
    SessionRules::ApplyStarHalos(fewer.List(), RuleSettings{}, Invariant());
    EXPECT_FALSE(fewer[4].WingRatio.has_value());
    EXPECT_TRUE(fewer[4].Reasons.empty());
}

// ---- Halo glow ----

Session GlowSession(const std::vector<double>& glow) {
    std::vector<FrameResult> frames;
    for (std::size_t i = 0; i < glow.size(); ++i) {
        FrameResult frame = SharpFrame(static_cast<int>(i));
        frame.HaloGlow = glow[i];
        // Small against the glow differences used here, so the noise condition stays out of the
        // way unless a test raises it.
        frame.SkyNoise = 1.0;
        frames.push_back(frame);
    }
    return Session(std::move(frames));
}

const std::string HaloGlow = "halo around bright stars (3.0\u00d7 the glow of this session's clearest frames) - thin "
                             "cloud or dew?";

TEST(SessionChecks, HaloGlowReportsGlowAboveTheClearestFrames) {
    Session session = GlowSession({10, 10, 10, 10, 10, 10, 30, 15, 30, 30});
    session[7].Transparency = 0.5; // dimmed starlight: its glow counts double
    // Brighter starlight than usual explains more glow: 30 / 3.0 = 10, the level of the clearest
    // frames.
    session[8].Transparency = 3.0;
    session[9].Warnings = {"halo around bright stars (1.5x the session's) - not checked"};
    // The glow of the clearest frames is 10 and the default HaloRatio of 1.2 allows a ratio of
    // 1.6. Frame 6 is at 3.0, and so is frame 7 once its 15 is divided by the transparency of 0.5.
    SessionRules::ApplyHaloGlow(session.List(), RuleSettings{}, Invariant());
    EXPECT_EQ(session[0].HaloGlowRatio, 1.0);
    EXPECT_TRUE(session[0].Reasons.empty());
    EXPECT_EQ(session[6].HaloGlowRatio, 3.0);
    EXPECT_EQ(session[6].Reasons, std::vector<std::string>{HaloGlow});
    EXPECT_EQ(session[6].RejectedFor, IssueClass::Clouds);
    EXPECT_FALSE(session[6].Unusable);
    EXPECT_EQ(session[7].Reasons, std::vector<std::string>{HaloGlow});
    EXPECT_EQ(session[8].HaloGlowRatio, 1.0);
    EXPECT_TRUE(session[8].Reasons.empty());
    // The ratio is recorded even when the finding is not repeated.
    EXPECT_EQ(session[9].HaloGlowRatio, 3.0);
    EXPECT_TRUE(session[9].Reasons.empty()); // already told
}

TEST(SessionChecks, HaloGlowMustStandOutOfTheNoise) {
    Session session = GlowSession({10, 10, 10, 10, 10, 30});
    // A sky noise of zero counts as not measured, and BackgroundNoise takes its place.
    session[5].SkyNoise = 0;
    session[5].BackgroundNoise = 5; // 20 above the clearest frames is less than 5 x 5
    SessionRules::ApplyHaloGlow(session.List(), RuleSettings{}, Invariant());
    EXPECT_EQ(session[5].HaloGlowRatio, 3.0);
    EXPECT_TRUE(session[5].Reasons.empty());

    RuleSettings off;
    // Zero switches the check off entirely, so no ratio is stored either.
    off.HaloRatio = 0;
    Session unchecked = GlowSession({10, 10, 10, 10, 10, 30});
    SessionRules::ApplyHaloGlow(unchecked.List(), off, Invariant());
    EXPECT_FALSE(unchecked[5].HaloGlowRatio.has_value());
}

TEST(SessionChecks, HaloGlowLimitGrowsThreeTimesAsFastAsTheHaloRatio) {
    // The limit is 1 + 3 x (ratio - 1): 1.2 gives 1.6, and 1.0 leaves no room at all.
    EXPECT_DOUBLE_EQ(SessionRules::HaloGlowLimit(1.2), 1.6);
    EXPECT_DOUBLE_EQ(SessionRules::HaloGlowLimit(1.0), 1.0);
    EXPECT_DOUBLE_EQ(SessionRules::HaloGlowLimit(1.5), 2.5);
}

// ---- Few stars ----

struct FewStarsCase {
    const char* Name;
    // The share of starlight lost; an empty value means it could not be measured, which the rule
    // treats differently from no loss.
    std::optional<double> Loss;
    std::optional<double> SkyRatio;
    std::optional<double> FwhmRatio;
    IssueClass RejectFor;
    std::vector<std::string> Reasons;
    std::vector<std::string> Warnings;
    IssueClass RejectedFor;
    bool Unusable;
};

class ReportFewStars : public ::testing::TestWithParam<FewStarsCase> {};

TEST_P(ReportFewStars, ExplainsTheMissingStars) {
    const auto& c = GetParam();
    FrameResult frame = SharpFrame(0);
    // Below the default FewStarsRatio of 0.5, so the frame has few stars in each case and only the
    // explanation varies.
    frame.StarRatio = 0.45;
    frame.TransparencyLoss = c.Loss;
    frame.SkyRatio = c.SkyRatio;
    frame.FwhmRatio = c.FwhmRatio;
    RuleSettings settings;
    settings.RejectFor = c.RejectFor;
    SessionRules::ReportFewStars(frame, settings, Invariant());
    EXPECT_EQ(frame.Reasons, c.Reasons);
    EXPECT_EQ(frame.Warnings, c.Warnings);
    EXPECT_EQ(frame.RejectedFor, c.RejectedFor);
    EXPECT_EQ(frame.Unusable, c.Unusable);
}

const std::string FewClouds = "few stars (45 % of session) - clouds/haze?";
const std::string FewBright =
    "few stars (45 % of session) in a bright sky (1.7\u00d7 the darkest frames) - moon/twilight?";
// The text rounds to one decimal, so the case's ratio of 1.24 appears as 1.2.
const std::string FewSoft =
    "few stars (45 % of session), no dimmer but softer (FWHM 1.2\u00d7 session) - seeing or focus?";
const std::string FewByEye = "few stars (45 % of session), though those found are no dimmer - check by eye";
constexpr auto All = IssueClass::All;
constexpr auto None = IssueClass::None;

// The explanations are tried in order: dimming first, then a bright sky, then softer stars, then
// the eye. A loss that was not measured ends at clouds even with a bright sky and soft stars. A
// sky ratio of 1.5 does not yet count as bright while 1.7 does, and 1.24 counts as softer while
// 1.09 does not. Only the clouds reason marks a frame unusable; the one left to the eye rejects
// under the same kind without doing so.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFewStars,
    ::testing::Values(
        FewStarsCase{"NoLossMeasured", std::nullopt, 1.7, 1.3, All, {FewClouds}, {}, IssueClass::Clouds, true},
        FewStarsCase{"DimmerStars", 0.15, 1.0, 1.0, All, {FewClouds}, {}, IssueClass::Clouds, true},
        FewStarsCase{"BrightSky", 0.05, 1.7, 1.3, All, {FewBright}, {}, IssueClass::BrightSky, false},
        // The bright sky reason of the session pass stands instead.
        FewStarsCase{"VeryBrightSky", 0.05, 2.3, 1.3, All, {}, {}, None, false},
        FewStarsCase{"Softer", 0.05, 1.5, 1.24, All, {FewSoft}, {}, IssueClass::Soft, false},
        FewStarsCase{"LeftToTheEye", 0.05, std::nullopt, 1.09, All, {FewByEye}, {}, IssueClass::Clouds, false},
        FewStarsCase{
            "CloudsNotChecked", 0.3, 1.0, 1.0, IssueClass::Soft, {}, {FewClouds + " - not checked"}, None, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Extinction ----

TEST(SessionChecks, TypicalExtinctionFollowsTheFilterKey) {
    // Case and surrounding blanks are ignored, and a name outside the table gets the general 0.18.
    // "H-alpha" falls there too, unlike "ha" with 0.10, because the whole key is matched.
    const std::pair<const char*, double> cases[] = {
        {" ha ", 0.10}, {"L", 0.18},       {"", 0.18},      {"Blue", 0.25}, {"b", 0.25},
        {"OIII", 0.17}, {"o3", 0.17},      {"Green", 0.17}, {"red", 0.12},  {"\tSII\n", 0.10},
        {"nii", 0.10},  {"H-alpha", 0.18}, {"Clear", 0.18},
    };
    for (const auto& [filter, extinction] : cases) {
        EXPECT_EQ(SessionRules::TypicalExtinction(filter), extinction) << filter;
    }
}

TEST(SessionChecks, FilterKeyIsTheTrimmedUpperCaseFilter) {
    FrameResult frame;
    // A frame without a filter and one with a blank filter share the same empty key, so they are
    // grouped together. Spaces inside a name are kept.
    EXPECT_EQ(SessionRules::FilterKey(frame), "");
    frame.Filter = "  h-alpha 7nm ";
    EXPECT_EQ(SessionRules::FilterKey(frame), "H-ALPHA 7NM");
    frame.Filter = "   ";
    EXPECT_EQ(SessionRules::FilterKey(frame), "");
}

// (airmass, magnitude) pairs on a line of the given slope.
std::vector<std::pair<double, double>> ExtinctionLine(double from, double to, double slope) {
    // Eleven evenly spaced points; the offset of 0.3 magnitudes must not influence the slope
    // found.
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i <= 10; ++i) {
        const double airmass = from + (to - from) * i / 10;
        pairs.emplace_back(airmass, 0.3 + slope * airmass);
    }
    return pairs;
}

TEST(SessionChecks, ExtinctionSlopeStaysNearTheTypicalValue) {
    // Too short an airmass span tells nothing.
    EXPECT_EQ(SessionRules::ExtinctionSlope(ExtinctionLine(1.10, 1.20, 0.5), 0.18), 0.18);
    // The result is held within 30% of the typical value: 0.18 x 1.3 = 0.234 and 0.18 x 0.7 =
    // 0.126. A measured 0.2 lies between them and is returned as it is.
    EXPECT_DOUBLE_EQ(SessionRules::ExtinctionSlope(ExtinctionLine(1.0, 2.0, 0.5), 0.18), 0.234);
    EXPECT_DOUBLE_EQ(SessionRules::ExtinctionSlope(ExtinctionLine(1.0, 2.0, 0.01), 0.18), 0.126);
    EXPECT_NEAR(SessionRules::ExtinctionSlope(ExtinctionLine(1.0, 2.0, 0.2), 0.18), 0.2, 1e-12);
    EXPECT_EQ(SessionRules::ExtinctionSlope({}, 0.25), 0.25);
    // A dimmed frame among clear ones leaves the median of the pair slopes on the clear line.
    auto dimmed = ExtinctionLine(1.0, 2.0, 0.2);
    // Half a magnitude off the line. Of the 66 pairs among the twelve points only 11 include this
    // one, too few to move the median.
    dimmed.emplace_back(1.55, 0.3 + 0.2 * 1.55 + 0.5);
    EXPECT_NEAR(SessionRules::ExtinctionSlope(dimmed, 0.18), 0.2, 1e-12);
}

// ---- Dimming ----

TEST(Dimming, ComparesFieldsWithNanEqualToNan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Dimming a{.Unmatched = false, .Transparency = nan, .Loss = 0.25};
    // NaN never equals itself under plain ==, so the comparison has to treat two NaN values as
    // equal on its own. A missing value is still different from NaN, and the text form keeps them
    // apart as "none" and "nan".
    EXPECT_EQ(a, (Dimming{.Unmatched = false, .Transparency = nan, .Loss = 0.25}));
    EXPECT_NE(a, (Dimming{.Unmatched = true, .Transparency = nan, .Loss = 0.25}));
    EXPECT_NE(a, (Dimming{.Unmatched = false, .Transparency = std::nullopt, .Loss = 0.25}));
    EXPECT_NE(a, (Dimming{.Unmatched = false, .Transparency = nan, .Loss = 0.5}));
    EXPECT_EQ(a.ToString(), "Dimming(Unmatched=false Transparency=nan Loss=0.25)");
    EXPECT_EQ(Dimming{}.ToString(), "Dimming(Unmatched=false Transparency=none Loss=none)");
}

} // namespace
} // namespace halvorn
