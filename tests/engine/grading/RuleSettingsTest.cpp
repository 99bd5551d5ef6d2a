/*
 * Pins the default of the RuleSettings fields together with their comparison and one-line text.
 * The grading tests build on these defaults, so a change here also moves the numbers worked out
 * there.
 */
#include "grading/RuleSettings.h"

#include <gtest/gtest.h>

namespace halvorn {

// GoogleTest finds this through the type's namespace, so it has to stay outside the unnamed
// namespace below; otherwise failures would not print the readable text.
inline void PrintTo(const RuleSettings& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

TEST(RuleSettings, StartsWithEveryBuiltInDefault) {
    const RuleSettings settings;
    EXPECT_EQ(settings.Trail, 0.15);
    EXPECT_EQ(settings.TrailRelax, 1.15);
    EXPECT_EQ(settings.GhostLimit, 0.01);
    EXPECT_EQ(settings.SmearMarginFloor, 0.045);
    EXPECT_EQ(settings.TailLimit, 0.15);
    EXPECT_EQ(settings.StreakZLimit, 20.0);
    EXPECT_EQ(settings.StreakExcessLimit, 0.0005);
    EXPECT_EQ(settings.ShapeLimit, 0.4);
    EXPECT_EQ(settings.WingLimit, 3.0);
    EXPECT_EQ(settings.GlowWarning, 0.2);
    EXPECT_EQ(settings.SessionFwhmRatio, 1.3);
    EXPECT_EQ(settings.FewStarsRatio, 0.5);
    EXPECT_EQ(settings.BrightSkyRatio, 2.0);
    EXPECT_EQ(settings.FewStarsBrightSkyRatio, 0.65);
    EXPECT_EQ(settings.DimmerStars, 0.2);
    EXPECT_EQ(settings.HaloRatio, 1.2);
    EXPECT_EQ(settings.BrightSkyFloor, 1.5);
    EXPECT_EQ(settings.InstrumentFloorFraction, 0.6);
    EXPECT_EQ(settings.MinAltitude, 20.0);
    EXPECT_EQ(settings.SoftStarsArcsec, 6.5);
    // Zero sets no limit: the 3 px frames of the session tests pass with it, while a limit of 2.5
    // px gives them a reason.
    EXPECT_EQ(settings.MaxFwhm, 0.0);
    EXPECT_EQ(settings.SoftStarsScale, 2.0);
    EXPECT_EQ(settings.RigSoftRatio, 1.6);
    EXPECT_EQ(settings.DriftRatio, 1.15);
    EXPECT_EQ(settings.RejectFor, IssueClass::All);
    EXPECT_EQ(settings.MinSessionFrames, 5);
    EXPECT_EQ(settings.MinRigFrames, 20);
    EXPECT_EQ(settings.MinFilterFrames, 10);
    EXPECT_EQ(settings.DriftRun, 3);
    EXPECT_FALSE(settings.MaxFwhmInPixels);
}

TEST(RuleSettings, ComparesEveryFieldAndPrintsOnOneLine) {
    const RuleSettings defaults;
    EXPECT_EQ(defaults, RuleSettings{});
    // The named field alone differs from the defaults, so the inequality depends on that field
    // being compared.
    EXPECT_NE(defaults, RuleSettings{.DriftRun = 4});
    EXPECT_NE(defaults, RuleSettings{.MaxFwhmInPixels = true});
    EXPECT_NE(defaults, RuleSettings{.RejectFor = IssueClass::Soft});

    const auto text = RuleSettings{.RejectFor = IssueClass::Roundness | IssueClass::Clouds}.ToString();
    EXPECT_TRUE(text.starts_with("RuleSettings { Trail = 0.15, TrailRelax = 1.15, ")) << text;
    // Several kinds print joined by a comma and a space, the same separator that stands between
    // fields, so the text cannot be split at commas to recover the fields.
    EXPECT_NE(text.find("RejectFor = Roundness, Clouds, MinSessionFrames = 5"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("DriftRun = 3, MaxFwhmInPixels = false }")) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

} // namespace
} // namespace halvorn
