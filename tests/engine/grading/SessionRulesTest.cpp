/*
 * Checks the verdict a single frame gets from its own measurements, down to the exact wording of
 * each finding. Most tests start from one clean frame, spoil a few fields, run ApplyFrameVerdict
 * and compare what it wrote into the frame. A finding becomes a reason when its kind is among
 * those chosen for rejection, and otherwise a warning marked as not checked. Some findings
 * suppress others, so several cases set two faults at once to pin down which one is reported. The
 * tests at the end call the helpers behind the texts and limits directly: reporting, smear margin,
 * compass direction and the eccentricity note.
 */
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "grading/ScreeningThresholds.h"
#include "support/RecordPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace halvorn {
namespace {

const std::string NoStars = "no stars detected - overcast, dew or a covered scope?";

// A measured frame with round, sharp stars that passes every check of the frame verdict.
FrameResult CleanFrame() {
    FrameResult frame;
    frame.Path = "/night/light_001.fits";
    frame.Measured = true;
    frame.NStars = 850;
    frame.MedianFwhm = 3.2;
    // The width limits and the soft-star warning go by this value, not by MedianFwhm, so the cases
    // below change this one.
    frame.PsfFwhm = 3.0;
    frame.CoherentEllip = 0.05;
    // No case sees this angle while the stars are round, but it shows up as 30° in the texts of
    // the profile test.
    frame.TrailAngle = 30;
    // A scale of 1.0 makes widths in pixels and in arcseconds equal until a case changes it.
    frame.PixelScale = 1.0;
    return frame;
}

// A case names just the fields it expects to be set. The others keep these defaults and are
// compared too, so each case also checks that no further finding appears.
struct Outcome {
    std::string Verdict{};
    std::vector<std::string> Reasons{};
    std::vector<std::string> Warnings{};
    IssueClass RejectedFor = IssueClass::None;
    bool Unusable = false;
};

struct VerdictCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* Name;
    std::function<void(FrameResult&)> Frame;
    std::function<void(RuleSettings&)> Settings;
    Outcome Expected;
};

// For cases that run with the default settings.
void NoChange(RuleSettings&) {}

class FrameVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(FrameVerdict, GivesTheFindingsOfTheFrame) {
    const auto& c = GetParam();
    FrameResult frame = CleanFrame();
    c.Frame(frame);
    // Left-overs of an earlier grading run are cleared first.
    frame.Reasons = {"old reason"};
    // Planted after the case has changed the frame, so it cannot wipe them. No case expects these
    // texts or the kind Clouds, so anything that survives the run fails the comparison.
    frame.Warnings = {"old warning"};
    frame.RejectedFor = IssueClass::Clouds;
    frame.Unusable = true;
    RuleSettings settings;
    c.Settings(settings);

    SessionRules::ApplyFrameVerdict(frame, settings, NumberCulture::Invariant());

    // All five fields are compared with EXPECT, so one run shows each field that differs.
    EXPECT_EQ(frame.Verdict, c.Expected.Verdict);
    EXPECT_EQ(frame.Reasons, c.Expected.Reasons);
    EXPECT_EQ(frame.Warnings, c.Expected.Warnings);
    EXPECT_EQ(frame.RejectedFor, c.Expected.RejectedFor);
    EXPECT_EQ(frame.Unusable, c.Expected.Unusable);
}

// The percentage follows from the ellipticity e as sqrt((1 + e) / (1 - e)) - 1: for 0.2 that is
// sqrt(1.5) - 1, or 22%. The other lengths in this table fit the same formula, such as 18% for
// 0.16 and 14% for 0.13.
const std::string Trailed = "trailed stars (22% longer than wide, at 48\u00b0; eccentricity 0.40)";
// The offset (3, -4) has length 5, and a negative y is down. The strength 0.0234 is shown as 2.3%,
// while a copy at 0.0099 is too faint to be reported.
const std::string DoubleStars = "double stars - the mount jumped (a copy of each star 2.3% as bright, 5 px down-right)";
// The length is given as 40+, a lower bound, and the excess 0.00123 is shown as 0.12%.
const std::string Streaks = "streaks - every bright star has a thin line running down for 40+ px (the mount moved "
                            "fast for part of the exposure: a jump or a guiding kick; 0.12% of a star's peak)";

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameVerdict,
    ::testing::Values(
        VerdictCase{"NotMeasured", [](FrameResult& f) { f.Measured = false; }, NoChange, {.Verdict = "unknown"}},
        VerdictCase{"NoStarsRejectsWhateverIsChosen", [](FrameResult& f) { f.NStars = 0; },
                    [](RuleSettings& s) { s.RejectFor = IssueClass::None; },
                    {.Verdict = "unknown", .Reasons = {NoStars}, .Unusable = true}},
        VerdictCase{"Clean", [](FrameResult&) {}, NoChange, {.Verdict = "good"}},
        VerdictCase{"Trailed",
                    [](FrameResult& f) {
                        // Over the default trail limit of 0.15. Trailed stars count as a roundness
                        // fault and also make the frame unusable.
                        f.CoherentEllip = 0.2;
                        f.TrailAngle = 47.6;
                        f.MoffatEccentricity = 0.4;
                    },
                    NoChange,
                    {.Verdict = "bad", .Reasons = {Trailed}, .RejectedFor = IssueClass::Roundness, .Unusable = true}},
        VerdictCase{"TrailedNotChecked",
                    [](FrameResult& f) {
                        // The same frame as above, but with only Soft chosen for rejection: the
                        // finding moves to the warnings with a suffix, the verdict stays good and
                        // the frame stays usable.
                        f.CoherentEllip = 0.2;
                        f.TrailAngle = 47.6;
                        f.MoffatEccentricity = 0.4;
                    },
                    [](RuleSettings& s) { s.RejectFor = IssueClass::Soft; },
                    {.Verdict = "good", .Warnings = {Trailed + " - not checked"}}},
        VerdictCase{"TrailedWithoutMoffatFit",
                    [](FrameResult& f) {
                        // Just over the limit. The angle 179.5 is rounded to 180 and not wrapped
                        // round to 0, and an eccentricity of 0.0 counts as no fit, so the text
                        // leaves it out.
                        f.CoherentEllip = 0.16;
                        f.TrailAngle = 179.5;
                        f.MoffatEccentricity = 0.0;
                    },
                    NoChange,
                    {.Verdict = "bad",
                     .Reasons = {"trailed stars (18% longer than wide, at 180\u00b0)"},
                     .RejectedFor = IssueClass::Roundness,
                     .Unusable = true}},
        VerdictCase{"TrailAtTheLimitIsNotTrailed", [](FrameResult& f) { f.CoherentEllip = 0.15; }, NoChange,
                    {.Verdict = "good"}},
        VerdictCase{"FieldRotation", [](FrameResult& f) { f.FieldRotation = 0.18; }, NoChange,
                    {.Verdict = "bad",
                     .Reasons = {"trailed stars round the centre - field rotation (20% longer than wide towards the "
                                 "edges): an alt-az mount needs shorter exposures, or a derotator"},
                     .RejectedFor = IssueClass::Roundness,
                     .Unusable = true}},
        VerdictCase{"TrailedHidesFieldRotation",
                    [](FrameResult& f) {
                        // Both faults are present, and 0.3 is more than the 0.18 that is rejected
                        // above, yet only the trail is reported.
                        f.CoherentEllip = 0.2;
                        f.TrailAngle = 47.6;
                        f.MoffatEccentricity = 0.4;
                        f.FieldRotation = 0.3;
                    },
                    NoChange,
                    {.Verdict = "bad", .Reasons = {Trailed}, .RejectedFor = IssueClass::Roundness, .Unusable = true}},
        VerdictCase{"DoubleStars",
                    [](FrameResult& f) {
                        // Reported like a trail: a roundness fault that makes the frame unusable.
                        f.GhostStrength = 0.0234;
                        f.GhostDx = 3;
                        f.GhostDy = -4;
                    },
                    NoChange,
                    {.Verdict = "bad",
                     .Reasons = {DoubleStars},
                     .RejectedFor = IssueClass::Roundness,
                     .Unusable = true}},
        VerdictCase{"FaintCopyIsNoDoubleStar", [](FrameResult& f) { f.GhostStrength = 0.0099; }, NoChange,
                    {.Verdict = "good"}},
        VerdictCase{"Streaks",
                    [](FrameResult& f) {
                        // A streak needs both a significance over its limit and enough light. The
                        // two cases further down take away one condition each.
                        f.StreakZ = 25;
                        f.StreakExcess = 0.00123;
                        f.StreakDx = 0;
                        f.StreakDy = -1;
                        f.StreakLength = 40;
                    },
                    NoChange,
                    {.Verdict = "bad", .Reasons = {Streaks}, .RejectedFor = IssueClass::Roundness, .Unusable = true}},
        VerdictCase{"DoubleStarsHideStreaks",
                    [](FrameResult& f) {
                        // Both faults would be reported on their own. Here the double stars are a
                        // reason for rejection, and the streaks are left out.
                        f.GhostStrength = 0.0234;
                        f.GhostDx = 3;
                        f.GhostDy = -4;
                        f.StreakZ = 25;
                        f.StreakExcess = 0.00123;
                        f.StreakDy = -1;
                        f.StreakLength = 40;
                    },
                    NoChange,
                    {.Verdict = "bad",
                     .Reasons = {DoubleStars},
                     .RejectedFor = IssueClass::Roundness,
                     .Unusable = true}},
        VerdictCase{"UncheckedDoubleStarsLeaveStreaks",
                    [](FrameResult& f) {
                        // With neither fault chosen for rejection, the double stars no longer hide
                        // the streaks, so both end up as warnings, double stars first.
                        f.GhostStrength = 0.0234;
                        f.GhostDx = 3;
                        f.GhostDy = -4;
                        f.StreakZ = 25;
                        f.StreakExcess = 0.00123;
                        f.StreakDy = -1;
                        f.StreakLength = 40;
                    },
                    [](RuleSettings& s) { s.RejectFor = IssueClass::Clouds; },
                    {.Verdict = "good", .Warnings = {DoubleStars + " - not checked", Streaks + " - not checked"}}},
        VerdictCase{"StreakCheckSwitchedOff",
                    [](FrameResult& f) {
                        // A limit of 0 means no check at all. Read as an ordinary limit, it would
                        // let a significance of 25 through as a finding.
                        f.StreakZ = 25;
                        f.StreakExcess = 0.00123;
                    },
                    [](RuleSettings& s) { s.StreakZLimit = 0; }, {.Verdict = "good"}},
        VerdictCase{"WeakStreak",
                    [](FrameResult& f) {
                        // As significant as the reported streak above, but an excess of 0.0004 is
                        // too faint to matter.
                        f.StreakZ = 25;
                        f.StreakExcess = 0.0004;
                    },
                    NoChange, {.Verdict = "good"}},
        VerdictCase{"Smeared",
                    [](FrameResult& f) {
                        // Below the trail limit, so the cores do not count as trailed. With the
                        // faint light the ellipticity rises by 0.2 - 0.13 = 0.07, more than the
                        // margin of 0.045 that holds at this noise. The frame is rejected but
                        // stays usable.
                        f.CoherentEllip = 0.13;
                        f.SmearEllip = 0.2;
                        f.SmearAngle = 91.4;
                        f.SmearNoise = 0.01;
                        f.TailShift = 0.3; // smeared wins over tailed
                    },
                    NoChange,
                    {.Verdict = "bad",
                     .Reasons = {"smeared stars - the mount moved for part of the exposure (each star 22% longer than "
                                 "wide with its faint light, at 91\u00b0; the cores 14%)"},
                     .RejectedFor = IssueClass::Roundness}},
        VerdictCase{"SmearWithinItsNoise",
                    [](FrameResult& f) {
                        // The same gain of 0.07 as in the case before, now lost in the noise. No
                        // tail shift is set, so no tail is reported in its place.
                        f.CoherentEllip = 0.13;
                        f.SmearEllip = 0.2;
                        f.SmearNoise = 0.03; // margin 0.09 > 0.07
                    },
                    NoChange, {.Verdict = "good"}},
        VerdictCase{"Tailed",
                    [](FrameResult& f) {
                        f.CoherentEllip = 0.15; // at the trail limit: not trailed, inside the window
                        // Shown as 25% of the width. The equal offsets below point to 45 degrees,
                        // which is up-right.
                        f.TailShift = 0.254;
                        f.TailDx = 0.7;
                        f.TailDy = 0.7;
                    },
                    NoChange,
                    {.Verdict = "bad",
                     .Reasons = {"tailed stars - each star has a tail up-right (16% longer than wide, its light 25% "
                                 "of the FWHM off the peak) - wind, a guiding kick or tilt?"},
                     .RejectedFor = IssueClass::Roundness}},
        VerdictCase{"TailOfRoundStarsIsNoFinding",
                    [](FrameResult& f) {
                        // With the default limit of 0.15 the window for tails opens at 0.12. Stars
                        // rounder than that are not reported, however far their light is shifted.
                        f.CoherentEllip = 0.11; // below 0.8 x the trail limit
                        f.TailShift = 0.3;
                    },
                    NoChange, {.Verdict = "good"}},
        VerdictCase{"FwhmOverThePixelLimit", [](FrameResult& f) { f.PsfFwhm = 3.46; },
                    [](RuleSettings& s) {
                        // The width 3.46 is compared as measured and rounded for the text, hence
                        // 3.5 px. A limit in pixels needs no pixel scale, whereas one in
                        // arcseconds is skipped with a warning when the header has none.
                        s.MaxFwhm = 3;
                        s.MaxFwhmInPixels = true;
                    },
                    {.Verdict = "bad",
                     .Reasons = {"FWHM 3.5 px, over the 3.0 px limit"},
                     .RejectedFor = IssueClass::Soft}},
        VerdictCase{"FwhmLimitWithoutPixelScale", [](FrameResult& f) { f.PixelScale.reset(); },
                    [](RuleSettings& s) { s.MaxFwhm = 3; },
                    {.Verdict = "good",
                     .Warnings = {"FWHM limit not applied - no pixel scale in the header (set the limit in pixels)"}}},
        VerdictCase{"FwhmOverTheArcsecondLimit",
                    [](FrameResult& f) {
                        // 2.5 px would pass a limit of 3 in pixels. The frame fails because the
                        // limit is in arcseconds unless MaxFwhmInPixels is set.
                        f.PixelScale = 1.25;
                        f.PsfFwhm = 2.5; // 3.125 -> 3.12
                    },
                    [](RuleSettings& s) { s.MaxFwhm = 3; },
                    {.Verdict = "bad",
                     .Reasons = {"FWHM 3.1\u2033, over the 3.0\u2033 limit"},
                     .RejectedFor = IssueClass::Soft}},
        VerdictCase{"FwhmLimitNotChecked", [](FrameResult& f) { f.PsfFwhm = 3.46; },
                    [](RuleSettings& s) {
                        s.MaxFwhm = 3;
                        s.MaxFwhmInPixels = true;
                        // Soft is left out, so the exceeded limit is a warning and the verdict
                        // stays good.
                        s.RejectFor = IssueClass::Roundness | IssueClass::Clouds;
                    },
                    {.Verdict = "good", .Warnings = {"FWHM 3.5 px, over the 3.0 px limit - not checked"}}},
        VerdictCase{"NoLimitByDefault", [](FrameResult& f) { f.PixelScale.reset(); }, NoChange, {.Verdict = "good"}},
        VerdictCase{"SoftStarsWarnOnly",
                    [](FrameResult& f) {
                        // 2.0 x 3.5 = 7.0 arcseconds. This advice is a warning even though no
                        // width limit is set, and it carries no suffix because it is not a
                        // rejection that was skipped.
                        f.PixelScale = 2.0;
                        f.PsfFwhm = 3.5;
                    },
                    NoChange, {.Verdict = "good", .Warnings = {"soft stars (FWHM 7.0\u2033) - seeing or focus"}}},
        VerdictCase{"SoftStarsOnlyAtFineScales",
                    [](FrameResult& f) {
                        // At 7.35 arcseconds the stars are wider than in the case before, but the
                        // scale is now too coarse for the warning. A scale of exactly 2.0 still
                        // gets it.
                        f.PixelScale = 2.1;
                        f.PsfFwhm = 3.5;
                    },
                    NoChange, {.Verdict = "good"}},
        VerdictCase{"FirstReasonNamesTheKind",
                    [](FrameResult& f) {
                        // Two findings of different kinds: both are listed as reasons, and the
                        // first sets RejectedFor.
                        f.CoherentEllip = 0.2;
                        f.TrailAngle = 47.6;
                        f.MoffatEccentricity = 0.4;
                        f.PsfFwhm = 3.46;
                    },
                    [](RuleSettings& s) {
                        s.MaxFwhm = 3;
                        s.MaxFwhmInPixels = true;
                    },
                    {.Verdict = "bad",
                     .Reasons = {Trailed, "FWHM 3.5 px, over the 3.0 px limit"},
                     .RejectedFor = IssueClass::Roundness,
                     .Unusable = true}},
        VerdictCase{"UncheckedFindingDoesNotNameTheKind",
                    [](FrameResult& f) {
                        // The trail is found first but only warned about, so the kind comes from
                        // the first real reason, the width. The frame also stays usable, as an
                        // unchecked trail does not mark it.
                        f.CoherentEllip = 0.2;
                        f.TrailAngle = 47.6;
                        f.MoffatEccentricity = 0.4;
                        f.PsfFwhm = 3.46;
                    },
                    [](RuleSettings& s) {
                        s.MaxFwhm = 3;
                        s.MaxFwhmInPixels = true;
                        s.RejectFor = IssueClass::Soft;
                    },
                    {.Verdict = "bad",
                     .Reasons = {"FWHM 3.5 px, over the 3.0 px limit"},
                     .Warnings = {Trailed + " - not checked"},
                     .RejectedFor = IssueClass::Soft}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SessionRules, WritesNumbersInTheUsersCultureButTheEccentricityCultureFree) {
    FrameResult frame = CleanFrame();
    // Three faults at once, so that one run covers the eccentricity, a percentage and a width. It
    // also shows that a trail does not hide double stars.
    frame.CoherentEllip = 0.2;
    frame.TrailAngle = 47.6;
    frame.MoffatEccentricity = 0.4;
    frame.PsfFwhm = 3.46;
    frame.GhostStrength = 0.0234;
    frame.GhostDx = 3;
    frame.GhostDy = -4;
    RuleSettings settings;
    settings.MaxFwhm = 3;
    settings.MaxFwhmInPixels = true;
    // Only the decimal separator differs from the invariant culture. It appears in 2,3% and 3,5
    // px, while the eccentricity keeps its point.
    const NumberCulture german{.DecimalSeparator = ","};

    SessionRules::ApplyFrameVerdict(frame, settings, german);

    EXPECT_EQ(frame.Reasons,
              (std::vector<std::string>{
                  "trailed stars (22% longer than wide, at 48\u00b0; eccentricity 0.40)",
                  "double stars - the mount jumped (a copy of each star 2,3% as bright, 5 px down-right)",
                  "FWHM 3,5 px, over the 3,0 px limit"}));
}

// The built-in screening profiles grade the same frames differently through their trail limit.
TEST(SessionRules, GradesByTheBuiltInProfiles) {
    struct ProfileCase {
        const char* Profile;
        double CoherentEllip;
        std::vector<std::string> Reasons;
    };
    // Fits the 0.13 rows only, since the 14% comes from that ellipticity. The tail offset (-1,
    // 0.1) set below lies about 6 degrees above the left axis and so is still called left.
    const std::string tailed = "tailed stars - each star has a tail left (14% longer than wide, its light 20% of the "
                               "FWHM off the peak) - wind, a guiding kick or tilt?";
    // Each frame has the same tail shift, so what changes is where its ellipticity falls: above
    // the profile's trail limit it is trailed, from 0.8 x that limit up to it tailed, and below
    // that it has no finding. So 0.13 is trailed for Perfect, tailed for Balanced and nothing for
    // Permissive.
    const ProfileCase cases[] = {
        {"Perfect", 0.1, {"trailed stars (11% longer than wide, at 30\u00b0)"}},
        {"Balanced", 0.1, {}},
        {"Permissive", 0.1, {}},
        {"Perfect", 0.13, {"trailed stars (14% longer than wide, at 30\u00b0)"}},
        {"Balanced", 0.13, {tailed}},
        {"Permissive", 0.13, {}},
        {"Perfect", 0.18, {"trailed stars (20% longer than wide, at 30\u00b0)"}},
        {"Balanced", 0.18, {"trailed stars (20% longer than wide, at 30\u00b0)"}},
        {"Permissive",
         0.18,
         {"tailed stars - each star has a tail left (20% longer than wide, its light 20% of the "
          "FWHM off the peak) - wind, a guiding kick or tilt?"}},
    };
    for (const auto& c : cases) {
        const auto profile = FindBuiltInScreening(c.Profile);
        // Must stop the test, because the profile is dereferenced below.
        ASSERT_TRUE(profile.has_value()) << c.Profile;
        FrameResult frame = CleanFrame();
        frame.CoherentEllip = c.CoherentEllip;
        frame.TailShift = 0.2;
        frame.TailDx = -1;
        frame.TailDy = 0.1;
        SessionRules::ApplyFrameVerdict(frame, profile->Thresholds.ToRuleSettings(), NumberCulture::Invariant());
        EXPECT_EQ(frame.Reasons, c.Reasons) << c.Profile << " " << c.CoherentEllip;
        EXPECT_EQ(frame.Verdict, c.Reasons.empty() ? "good" : "bad") << c.Profile << " " << c.CoherentEllip;
        // Empty warnings show that the profiles reject for roundness and do not merely warn about
        // it.
        EXPECT_TRUE(frame.Warnings.empty()) << c.Profile << " " << c.CoherentEllip;
    }
}

TEST(SessionRules, ReportsAReasonOrAnUncheckedWarning) {
    RuleSettings settings;
    // Roundness is left out, so the first report below can only become a warning.
    settings.RejectFor = IssueClass::Soft | IssueClass::Clouds;
    FrameResult frame;
    SessionRules::Report(frame, settings, IssueClass::Roundness, "oval", true);
    // The first kind that counts as a reason, so it stays in RejectedFor when the soft finding
    // follows.
    SessionRules::Report(frame, settings, IssueClass::Clouds, "cloud", false);
    // The last argument marks the frame unusable. It does so here although an earlier finding has
    // already settled the kind, so the two fields need not come from the same finding.
    SessionRules::Report(frame, settings, IssueClass::Soft, "soft", true);
    EXPECT_EQ(frame.Warnings, std::vector<std::string>{"oval - not checked"});
    EXPECT_EQ(frame.Reasons, (std::vector<std::string>{"cloud", "soft"}));
    EXPECT_EQ(frame.RejectedFor, IssueClass::Clouds);
    EXPECT_TRUE(frame.Unusable);
}

TEST(SessionRules, SmearMarginGrowsWithTheSmearNoise) {
    const RuleSettings settings;
    FrameResult frame;
    // The margin is the larger of 0.045 and three times the noise. With no noise set the fixed
    // part applies.
    EXPECT_EQ(SessionRules::SmearMargin(frame, settings), 0.045);
    frame.SmearNoise = 0.02;
    // 3 x 0.02 need not come out as exactly the double 0.06, hence the tolerant comparison. The
    // fixed 0.045 can be compared exactly.
    EXPECT_DOUBLE_EQ(SessionRules::SmearMargin(frame, settings), 0.06);
    frame.SmearNoise = 0.01;
    // 3 x 0.01 = 0.03 is below the fixed part, so the margin does not shrink with a small noise.
    EXPECT_EQ(SessionRules::SmearMargin(frame, settings), 0.045);
}

TEST(SessionRules, NamesDirectionsBySector) {
    // The circle is cut into eight sectors of 45 degrees, centred on the directions and counted
    // from right towards up.
    EXPECT_EQ(SessionRules::Direction(1, 0), "right");
    EXPECT_EQ(SessionRules::Direction(0, 1), "up");
    EXPECT_EQ(SessionRules::Direction(-1, -1), "down-left");
    EXPECT_EQ(SessionRules::Direction(-1, 0), "left");
    EXPECT_EQ(SessionRules::Direction(1, -1), "down-right");
    // A vector without length or with NaN has no direction, but still gets the name of sector 0
    // and not an empty text.
    EXPECT_EQ(SessionRules::Direction(0, 0), "right");
    EXPECT_EQ(SessionRules::Direction(std::nan(""), 1), "right");
    // The angle is about -0.6 degrees. It has to wrap to sector 0, as there is no sector past the
    // seventh.
    EXPECT_EQ(SessionRules::Direction(1, -0.01), "right"); // just below the axis wraps round to sector 0

    // Exact half-way angles go to the even sector: 22.5 degrees is "right", 67.5 degrees "up". Find vectors
    // whose angle comes out as exactly those degrees.
    const auto exactly = [](double degrees) {
        // The tangent is rounded, so converting back may miss the wanted degrees by a last digit,
        // and then the vector would no longer test a tie.
        double dy = std::tan(degrees * std::numbers::pi / 180);
        // Moves dy one representable value at a time until the angle matches. The bound of 1000
        // steps keeps the loop from running forever when no value does.
        for (int i = 0; i < 1000 && std::atan2(dy, 1.0) * (180 / std::numbers::pi) != degrees; ++i) {
            // 10.0 and 0.0 only give the direction of the step. Both tangents needed here, about
            // 0.41 and 2.41, lie between them.
            dy = std::nextafter(dy, std::atan2(dy, 1.0) * (180 / std::numbers::pi) < degrees ? 10.0 : 0.0);
        }
        // Reports a search that ended without a match, so that the checks below cannot pass on an
        // angle that is no tie.
        EXPECT_EQ(std::atan2(dy, 1.0) * (180 / std::numbers::pi), degrees);
        return dy;
    };
    // 22.5 / 45 = 0.5 goes to sector 0, where rounding halves up would give 1. The next line has
    // 1.5, which goes to 2, where rounding halves down would give 1. Together they pin rounding to
    // even.
    EXPECT_EQ(SessionRules::Direction(1, exactly(22.5)), "right");
    EXPECT_EQ(SessionRules::Direction(1, exactly(67.5)), "up");
}

TEST(SessionRules, NotesTheMoffatEccentricity) {
    FrameResult frame;
    EXPECT_EQ(SessionRules::MoffatNote(frame), "");
    frame.MoffatEccentricity = 0;
    // Zero is treated like a missing fit, which is why the trail text can do without the note.
    EXPECT_EQ(SessionRules::MoffatNote(frame), "");
    frame.MoffatEccentricity = 0.4;
    EXPECT_EQ(SessionRules::MoffatNote(frame), "; eccentricity 0.40");
    frame.MoffatEccentricity = 0.125;
    // 0.125 is exact in binary and so a true tie. It is rounded away from zero to 0.13, where
    // rounding to even would give 0.12.
    EXPECT_EQ(SessionRules::MoffatNote(frame), "; eccentricity 0.13");
}

} // namespace
} // namespace halvorn
