/*
 * Fixes the wording of the calibration report, built from hand-filled results without running a
 * calibration. FormatReport combines the stored counts, ratios and gains with the caller's
 * options, and its text depends on the mode used, on a fallback reason and on how far the gains
 * are from 1. Comparisons are on exact text, so a change of rounding, sign or line order shows
 * here.
 */
#include "process/StarColorCalibrationResult.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace halvorn;

TEST(StarColorCalibrationResultTest, ReportOfACatalogueCalibration) {
    auto matches = std::make_shared<std::vector<SpccStarMatch>>();
    // The colours are out of order on purpose. Sorted they are 0.5, 0.9, 0.94 and 1.3, and the
    // report gives the upper of the two middle ones, 0.94, not their mean 0.92.
    for (const double colour : {0.5, 0.94, 1.3, 0.9}) {
        matches->push_back({.BpRp = colour});
    }
    const StarColorCalibrationResult result{.StarCount = 143,
                                            .RedRatio = 0.874,
                                            .BlueRatio = 1.102,
                                            .RedGain = 1.123,
                                            .BlueGain = 0.903,
                                            .UsedMode = ColorCalibrationMode::Spcc,
                                            .ScatterPercent = 3.2,
                                            .Matches = matches};
    // The percentage is the gain's distance from 1: 1.123 gives +12.3% and 0.903 gives -9.7%. The
    // minus in BP−RP is a different character from the hyphen before 9.7, and the comparison tells
    // them apart.
    EXPECT_EQ(result.FormatReport(SpccOptions{}),
              "Method: SPCC (Gaia DR3 Spectrophotometric)\n"
              "Stars: 143 Gaia DR3 stars matched · scatter 3.2% · median BP−RP 0.94 mag\n"
              "Measured before: median R/G = 0.874, B/G = 1.102\n"
              "Applied gains: Red ×1.123 (+12.3%), Green ×1.000, Blue ×0.903 (-9.7%)\n"
              "Profile: Sony IMX571 / IMX455 / IMX533 (BSI) · G2V Star (Sun · 5778 K)");
}

TEST(StarColorCalibrationResultTest, ReportOfAFallbackAndOfSmallGains) {
    struct Case {
        double RedGain, BlueGain;
        bool Subtle;
    };
    // The limit is a shift of 4.5%, and both gains must stay below it: 1.044 and 0.956 are 4.4%
    // away. In the last two rows one gain is outside and the other neutral, and 1.045, right on
    // the limit, already counts as outside.
    for (const Case& c : {Case{1.0, 1.0, true}, Case{1.044, 0.956, true}, Case{1.045, 1.0, false},
                          Case{1.0, 0.95, false}}) {
        const StarColorCalibrationResult result{.StarCount = 57,
                                                .RedRatio = 1,
                                                .BlueRatio = 1,
                                                .RedGain = c.RedGain,
                                                .BlueGain = c.BlueGain,
                                                .FallbackReason =
                                                    "star database not loaded; used Planckian stellar locus"};
        // Without options the report has no profile line and names just the white reference.
        const std::string report = result.FormatReport(std::nullopt);
        EXPECT_TRUE(report.starts_with("Method: Stellar Locus (No Catalog) (star database not loaded; used Planckian "
                                       "stellar locus)\nStars: 57 unsaturated field stars measured\n"))
            << report;
        EXPECT_EQ(report.find("Status: Picture was already close") != std::string::npos, c.Subtle) << c.RedGain;
        EXPECT_NE(report.find("\nWhite ref: G2V Star (Sun · 5778 K)"), std::string::npos);
    }
    const StarColorCalibrationResult neutral{.RedGain = 1.0, .BlueGain = 0.903};
    EXPECT_NE(neutral.FormatReport(std::nullopt).find("Red ×1.000 (0.0%)"), std::string::npos);
}

TEST(StarColorCalibrationResultTest, GainShiftsThatRoundToNothingCarryNoSign) {
    struct Case {
        double Gain;
        const char* Written;
    };
    // The sign must follow the rounded figure. A gain of 0.9996 is a shift of -0.04%, which rounds
    // to zero and must not read "-0.0%", while 1.0006 is +0.06% and rounds up to +0.1%.
    for (const Case& c : {Case{0.9996, "×1.000 (0.0%)"}, Case{1.0004, "×1.000 (0.0%)"}, Case{0.95, "×0.950 (-5.0%)"},
                          Case{1.0006, "×1.001 (+0.1%)"}, Case{1.25, "×1.250 (+25.0%)"}}) {
        const StarColorCalibrationResult result{.RedGain = c.Gain, .BlueGain = c.Gain};
        const std::string report = result.FormatReport(std::nullopt);
        EXPECT_NE(report.find(fmt::format("Red {}, Green ×1.000, Blue {}\n", c.Written, c.Written)),
                  std::string::npos)
            << c.Gain << ": " << report;
    }
    const StarColorCalibrationResult subtle{.RedGain = 1.01, .BlueGain = 0.99};
    // The status sentence is the last thing in the report, with no line break after it.
    EXPECT_TRUE(subtle.FormatReport(std::nullopt)
                    .ends_with("\nStatus: Picture was already close to calibrated white balance (< 4.5% gain "
                               "shift), so the visual change is subtle."));
}

} // namespace
