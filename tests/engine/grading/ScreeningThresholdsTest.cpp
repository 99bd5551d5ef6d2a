/*
 * Pins the thresholds a user's profile holds, the three built-in profiles and the way
 * ToRuleSettings lays a profile over the engine's defaults. Values flow from BuiltInScreenings or
 * FindBuiltInScreening through ToRuleSettings into a RuleSettings, which is compared as a whole,
 * so a field changed by mistake shows up too. The default profile and "Balanced" differ on purpose
 * in their halo ratio.
 */
#include "grading/ScreeningThresholds.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn {

inline void PrintTo(const ScreeningThresholds& value, std::ostream* out) {
    *out << value.ToString();
}
// RuleSettingsTest.cpp defines the same function. Both must stay inline and identical, or linking
// the two files into one program breaks the one-definition rule.
inline void PrintTo(const RuleSettings& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

TEST(ScreeningThresholds, NewProfilesStartFromTheirOwnValues) {
    // Not those of "Balanced": a new profile's halo ratio is 1.3.
    const ScreeningThresholds thresholds;
    EXPECT_EQ(thresholds, (ScreeningThresholds{.Trail = 0.15,
                                               .GlowWarning = 0.2,
                                               .MinAltitude = 20,
                                               .DimmerStarsPercent = 20,
                                               .RigSoftRatio = 1.6,
                                               .SessionFwhmRatio = 1.3,
                                               .HaloRatio = 1.3,
                                               .MaxFwhm = 0,
                                               .MaxFwhmInPixels = false}));
    // Whole numbers print without decimals, so 20 stays "20" and an unset limit reads "0".
    EXPECT_EQ(thresholds.ToString(),
              "ScreeningThresholds { Trail = 0.15, GlowWarning = 0.2, MinAltitude = 20, DimmerStarsPercent = 20, "
              "RigSoftRatio = 1.6, SessionFwhmRatio = 1.3, HaloRatio = 1.3, MaxFwhm = 0, MaxFwhmInPixels = false }");
}

TEST(ScreeningThresholds, BuiltInProfilesHoldTheirExactThresholds) {
    struct Expected {
        const char* Name;
        const char* Label;
        ScreeningThresholds Thresholds;
    };
    // The order counts, because the profiles are compared by index. MaxFwhm and its unit are left
    // to the defaults of the struct.
    const std::vector<Expected> expected = {
        {"Perfect",
         "Perfect only",
         {.Trail = 0.08,
          .GlowWarning = 0.15,
          .MinAltitude = 30,
          .DimmerStarsPercent = 4,
          .RigSoftRatio = 1.25,
          .SessionFwhmRatio = 1.2,
          .HaloRatio = 1.15}},
        {"Balanced",
         "Balanced (default)",
         {.Trail = 0.15,
          .GlowWarning = 0.2,
          .MinAltitude = 20,
          .DimmerStarsPercent = 20,
          .RigSoftRatio = 1.6,
          .SessionFwhmRatio = 1.3,
          .HaloRatio = 1.2}},
        {"Permissive",
         "Permissive",
         {.Trail = 0.2,
          .GlowWarning = 0.35,
          .MinAltitude = 0,
          .DimmerStarsPercent = 30,
          .RigSoftRatio = 0,
          .SessionFwhmRatio = 1.5,
          .HaloRatio = 1.6}},
    };
    const auto builtIns = BuiltInScreenings();
    // Has to be an ASSERT: the loop indexes both lists with the same counter.
    ASSERT_EQ(builtIns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(builtIns[i].Name, expected[i].Name);
        EXPECT_EQ(builtIns[i].Label, expected[i].Label);
        EXPECT_EQ(builtIns[i].Thresholds, expected[i].Thresholds);
        // Checked on their own because the expected profiles take these two fields from the
        // struct's defaults; the comparison above would follow a changed default without failing.
        EXPECT_EQ(builtIns[i].Thresholds.MaxFwhm, 0);
        EXPECT_FALSE(builtIns[i].Thresholds.MaxFwhmInPixels);
    }
    // The text restates the numbers of the profile and must change with them: 30% is
    // DimmerStarsPercent and 1.6 is HaloRatio, while 22% agrees with Trail 0.2 through sqrt(1.2 /
    // 0.8) = 1.22. The checks called off are the two whose threshold is 0, MinAltitude and
    // RigSoftRatio.
    EXPECT_EQ(builtIns[2].Description, "Permissive - reject only clear failures: stars over 22% longer than wide, "
                                       "stars 30% dimmer or halos 1.6\u00d7 wider. The altitude and rig-softness "
                                       "checks are off.");
}

TEST(ScreeningThresholds, GradingSettingsTakeTheProfileAndKeepEveryOtherDefault) {
    for (const auto& builtIn : BuiltInScreenings()) {
        SCOPED_TRACE(builtIn.Name);
        const auto& t = builtIn.Thresholds;
        const auto settings = t.ToRuleSettings(IssueClass::Soft | IssueClass::Clouds);
        // Starts from the engine's defaults and overwrites just what a profile controls, so the
        // comparison also proves that the other fields were left alone.
        RuleSettings expected;
        expected.Trail = t.Trail;
        expected.GlowWarning = t.GlowWarning;
        expected.MinAltitude = t.MinAltitude;
        // Profiles hold a percentage and the rules a fraction: 20 becomes 0.2.
        expected.DimmerStars = t.DimmerStarsPercent / 100;
        expected.RigSoftRatio = t.RigSoftRatio;
        expected.SessionFwhmRatio = t.SessionFwhmRatio;
        expected.HaloRatio = t.HaloRatio;
        expected.MaxFwhm = t.MaxFwhm;
        expected.MaxFwhmInPixels = t.MaxFwhmInPixels;
        expected.RejectFor = IssueClass::Soft | IssueClass::Clouds;
        EXPECT_EQ(settings, expected);
    }
    // "Balanced" with every kind rejecting is exactly the engine's own defaults.
    EXPECT_EQ(FindBuiltInScreening("Balanced")->Thresholds.ToRuleSettings(), RuleSettings{});
    const auto perfect = FindBuiltInScreening("Perfect")->Thresholds.ToRuleSettings();
    // Exact comparison works because 4 / 100 rounds to the same double as the literal 0.04.
    EXPECT_EQ(perfect.DimmerStars, 0.04);
    EXPECT_EQ(perfect.HaloRatio, 1.15);
    // The limit and its unit must travel together, since 3.5 means something else in pixels than
    // in arcseconds.
    const auto custom = ScreeningThresholds{.MaxFwhm = 3.5, .MaxFwhmInPixels = true}.ToRuleSettings();
    EXPECT_EQ(custom.MaxFwhm, 3.5);
    EXPECT_TRUE(custom.MaxFwhmInPixels);
}

TEST(ScreeningThresholds, FindsBuiltInProfilesByExactName) {
    ASSERT_TRUE(FindBuiltInScreening("Permissive"));
    EXPECT_EQ(FindBuiltInScreening("Permissive")->Thresholds.SessionFwhmRatio, 1.5);
    // The lookup is case-sensitive and takes the name, not the label shown to the user.
    EXPECT_FALSE(FindBuiltInScreening("balanced"));
    EXPECT_FALSE(FindBuiltInScreening("Balanced (default)"));
    EXPECT_FALSE(FindBuiltInScreening(""));
}

} // namespace
} // namespace halvorn
