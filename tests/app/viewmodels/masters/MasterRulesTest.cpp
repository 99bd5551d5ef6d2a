/*
 * Checks the rules that choose among calibration masters for a set of lights and word the advice
 * about them: which score is good enough, which flat lies closest to a night, what hint or warning
 * to show and how a master is named in short. The masters are plain values built by small helpers,
 * so a test hands in the score it wants instead of having one worked out. Larger sets of cases are
 * tables, either walked in a loop or run as a parameterised suite. Texts are compared word for
 * word, so new wording must be changed here too.
 */
#include "viewmodels/masters/MasterRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono;

// Day 0 is 20000 days after the Unix epoch, midnight UTC on 4 October 2024. Day(5) is therefore 9
// October and Day(-3.5) is noon on 30 September, and the dates in the expected texts rest on this
// base.
UtcTime Day(double days) {
    return UtcTime(duration_cast<UtcTicks>(duration<double, std::ratio<86400>>(20000 + days)));
}

MasterInfo Master(std::string path, MasterKind kind, std::optional<double> exposure = std::nullopt) {
    return {.Path = std::move(path), .Kind = kind, .Width = 8, .Height = 6, .Exposure = exposure};
}

// The score and the exposure verdict are set by hand and need not agree with the master inside,
// which lets a case sit exactly on a limit.
MasterMatch Match(MasterInfo master, int score, bool exposureMatches = true) {
    return {.Master = std::move(master), .Score = score, .ExposureMatches = exposureMatches};
}

TEST(MasterRules, RecommendsByEachKindsMark) {
    struct Case {
        MasterKind Kind;
        int Score;
        bool ExposureMatches;
        bool Recommended;
    };
    // Bias and dark flat are recommended from 40 and flat from 50, with the score one below as the
    // counterexample. A dark also needs a matching exposure: 90 without it is refused while 40
    // with it passes.
    const std::vector<Case> cases{
        {MasterKind::Bias, 40, true, true},     {MasterKind::Bias, 39, true, false},
        {MasterKind::Flat, 50, true, true},     {MasterKind::Flat, 49, true, false},
        {MasterKind::Dark, 40, true, true},     {MasterKind::Dark, 90, false, false},
        {MasterKind::DarkFlat, 40, true, true}, {MasterKind::DarkFlat, 39, true, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MasterRules::IsRecommended(test.Kind, Match(Master("/m.fits", test.Kind), test.Score,
                                                              test.ExposureMatches)),
                  test.Recommended)
            << MasterKindName(test.Kind) << " " << test.Score;
    }
}

struct HintCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants each name once in the suite.
    const char* Name;
    MasterRules::HintFacts Facts;
    const char* Hint;
    // Full path of the dark the hint offers to select, or nullopt when it offers none. The cases
    // that set it are those where a dark of another exposure can be scaled.
    std::optional<std::string> DarkToSelect;
};

class MasterHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(MasterHint, SaysWhatIsAppliedAndWhatIsMissing) {
    const MasterRules::Hint hint = MasterRules::HintOf(GetParam().Facts);
    EXPECT_EQ(hint.Text.toStdString(), GetParam().Hint);
    EXPECT_EQ(hint.DarkToSelect, GetParam().DarkToSelect);
}

const MasterInfo Dark10 = Master("/m/dark_10s.fits", MasterKind::Dark, 10);
const MasterInfo Dark11 = Master("/m/dark_11s.fits", MasterKind::Dark, 11);
const MasterInfo Dark30 = Master("/m/dark_30s.fits", MasterKind::Dark, 30);
const MasterInfo Flat = Master("/m/flat_L.fits", MasterKind::Flat);
const MasterInfo Bias = Master("/m/bias.fits", MasterKind::Bias);
const MasterInfo DarkFlat = Master("/m/darkflat.fits", MasterKind::DarkFlat, 2);

// Scaling the 30 s dark to 10 s takes a bias or a dark flat; without either, the hint only lists
// the exposures at hand, and 30, 30 and 11 s become "30 s, 11 s". HasFlats separates having no
// flat at all from having flats of other filters, and an unset filter is shown as "?". The last
// two cases stand on both sides of a limit: 11 s against 9.9 s differs by 1.1 s, 10% of the dark,
// and the bias is called unneeded; against 9.8 s it differs by 1.2 s, about 10.9%, and that line
// is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, MasterHint,
    ::testing::Values(
        HintCase{"MatchingDarkAndFlat",
                 {.Dark = Dark10, .Flat = Flat, .Darks = {Match(Dark10, 65)}, .HasFlats = true, .LightExposure = 10},
                 "Dark: dark_10s.fits (10 s) matches the 10 s lights.\nFlat: flat_L.fits.", std::nullopt},
        HintCase{"DarkScaledWithTheBias",
                 {.Bias = Bias, .Darks = {Match(Dark30, 45, false)}, .HasFlats = false, .LightExposure = 10},
                 "No 10 s dark: the 30 s dark is scaled to 10 s using the bias.\n"
                 "No master flat for this camera yet - add one, or use Find masters.",
                 "/m/dark_30s.fits"},
        HintCase{"DarkScaledWithTheDarkFlat",
                 {.DarkFlat = DarkFlat, .Darks = {Match(Dark30, 45, false)}, .HasFlats = true, .LightExposure = 10,
                  .Filter = "Ha"},
                 "No 10 s dark: the 30 s dark is scaled to 10 s using the dark flat.\n"
                 "No flat for filter Ha: the flats you have are for other filters.\nDark flat: darkflat.fits.",
                 "/m/dark_30s.fits"},
        HintCase{"OnlyDarksOfOtherExposures",
                 {.Darks = {Match(Dark30, 20, false), Match(Dark30, 10, false), Match(Dark11, 5, false)},
                  .HasFlats = true},
                 "No dark for these lights (you have 30 s, 11 s). Add one, or stack without.\n"
                 "No flat for filter ?: the flats you have are for other filters.",
                 std::nullopt},
        HintCase{"NothingYet", {.LightExposure = 10},
                 "No master dark for this camera yet - add one, or use Find masters.\n"
                 "No master flat for this camera yet - add one, or use Find masters.",
                 std::nullopt},
        HintCase{"BiasNotNeededAtTenPercent",
                 {.Dark = Dark11, .Flat = Flat, .Bias = Bias, .HasFlats = true, .LightExposure = 9.9},
                 "Dark: dark_11s.fits (11 s) matches the 9.9 s lights.\nFlat: flat_L.fits.\n"
                 "Bias: not needed with a matching dark.",
                 std::nullopt},
        HintCase{"BiasKeptPastTenPercent",
                 {.Dark = Dark11, .Bias = Bias, .HasFlats = false, .LightExposure = 9.8},
                 "Dark: dark_11s.fits (11 s) matches the 9.8 s lights.\n"
                 "No master flat for this camera yet - add one, or use Find masters.",
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

struct WarningCase {
    const char* Name;
    // Days from the night to the flat, negative when the flat was taken before it.
    double FlatDay;
    bool HasFlat;
    bool HasDarkOrBias;
    const char* Long;
    const char* Short;
};

TEST(MasterRules, WarnsOfFlatsDaysAwayAndMissingMasters) {
    const LightProfile light{.Date = Day(0)};
    // Exactly three days passes without a warning, while three and a half warns and is worded as 4
    // days, so the limit is applied to the unrounded gap. The sign of the gap picks "before" or
    // "after".
    const std::vector<WarningCase> cases{
        {"three days", -3, true, true, "", ""},
        {"three and a half days before", -3.5, true, true,
         "the flat is from 30 Sep 2024, 4 days before the night: dust and the camera's position may have changed since",
         "\u26A0 flat 4 d before"},
        {"five days after", 5, true, true,
         "the flat is from 9 Oct 2024, 5 days after the night: dust and the camera's position may have changed since",
         "\u26A0 flat 5 d after"},
        {"no flat, no dark", 0, false, false, "no flat; no dark or bias: hot pixels and amp glow stay",
         "\u26A0 no flat, no dark"},
    };
    for (const WarningCase& test : cases) {
        // A flat is handed over in the last row too, although HasFlat is false there; the expected
        // text shows that the flag decides and not the date of the flat.
        MasterInfo flat = Master("/m/flat.fits", MasterKind::Flat);
        flat.Date = Day(test.FlatDay);
        const auto warning = MasterRules::NightWarning(flat, test.HasFlat, test.HasDarkOrBias, light);
        EXPECT_EQ(warning.Long.toStdString(), test.Long) << test.Name;
        EXPECT_EQ(warning.Short.toStdString(), test.Short) << test.Name;
    }
}

TEST(MasterRules, NearestFlatIsTheClosestGoodOneThenTheHigherScore) {
    const LightProfile light{.Date = Day(0)};
    MasterInfo far = Master("/m/far.fits", MasterKind::Flat);
    far.Date = Day(-10);
    MasterInfo near = Master("/m/near.fits", MasterKind::Flat);
    near.Date = Day(1);
    MasterInfo nearer = Master("/m/nearer.fits", MasterKind::Flat);
    nearer.Date = Day(0.5);
    const MasterInfo undated = Master("/m/undated.fits", MasterKind::Flat);
    // Two candidates drop out despite a strong point: the undated flat with 95 has no distance to
    // measure, and the one half a day away scores 40, under the flat's mark of 50. Of the rest,
    // one day beats ten even though the far flat scores 90, and the tie between the two entries
    // for the same near flat goes to 70 over 60.
    const auto best = MasterRules::NearestFlat(
        {Match(undated, 95), Match(far, 90), Match(nearer, 40), Match(near, 60), Match(near, 70)}, light);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->Master.Path, "/m/near.fits");
    EXPECT_EQ(best->Score, 70);
    // A lone candidate one point under the mark gives no result, rather than the best of a bad
    // lot.
    EXPECT_FALSE(MasterRules::NearestFlat({Match(nearer, 49)}, light));
}

TEST(MasterRules, ShortTextsNameWhatTellsMastersApart) {
    MasterInfo bias = Master("/m/bias_g100.fits", MasterKind::Bias);
    bias.Gain = 100.4;
    MasterInfo flat = Master("/m/flat.fits", MasterKind::Flat);
    flat.Date = Day(0);
    // The short text depends on the kind: a rounded gain for a bias, the exposure with at most two
    // decimals for darks and dark flats, and the date for a flat.
    EXPECT_EQ(MasterRules::ShortOf(MasterKind::Bias, bias, bias.Path).toStdString(), "gain 100");
    EXPECT_EQ(MasterRules::ShortOf(MasterKind::Dark, Dark30, Dark30.Path).toStdString(), "30 s");
    EXPECT_EQ(MasterRules::ShortOf(MasterKind::DarkFlat, Master("/d.fits", MasterKind::DarkFlat, 2.345), "/d.fits")
                  .toStdString(),
              "2.35 s");
    EXPECT_EQ(MasterRules::ShortOf(MasterKind::Flat, flat, flat.Path).toStdString(), "4 Oct 24");
    // With no details for the master, the text falls back to the file name without folder and
    // extension.
    EXPECT_EQ(MasterRules::ShortOf(MasterKind::Dark, std::nullopt, "/m/dark_x.fits").toStdString(), "dark_x");
}

} // namespace
} // namespace halvorn::app
