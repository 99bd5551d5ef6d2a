/*
 * Checks how two stack measurements are turned into a verdict, a text table and rows of metrics.
 * The measurements are made by hand, so the expected texts follow from ratios that can be worked
 * out on paper. Verdict and Compare take the base stack first and the judged one second, while
 * Metrics takes the current stack first and its optional reference second; swapping the two turns
 * gains into losses. Numbers are written with a decimal point unless another culture is passed in.
 */
#include "stacking/StackMeasure.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

NumberCulture CommaCulture() {
    NumberCulture culture;
    culture.DecimalSeparator = ",";
    return culture;
}

// Frames, stars and noise are the same in the stacks made here, so a verdict rests on SNR and
// FWHM. The arcseconds, the eccentricity and the frame names stay at their defaults until a test
// sets them.
StackMeasurement Stack(const char* label, double snr, double fwhm) {
    return StackMeasurement{.Label = label, .Frames = 40, .Stars = 900, .Fwhm = fwhm, .Noise = 2.5, .StarSnr = snr};
}

struct VerdictCase {
    const char* Name;
    double SnrB;
    double FwhmB;
    const char* Expected;
};

class StackVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(StackVerdict, JudgesDepthAgainstSharpness) {
    const VerdictCase& c = GetParam();
    // A is fixed at SNR 10 and FWHM 3, so B's values read almost directly as percentages: SNR 12
    // is 20 % deeper, and FWHM 3.084 is 2.8 % wider, which is printed as 3%.
    EXPECT_EQ(StackMeasure::Verdict(Stack("A", 10, 3), Stack("B", c.SnrB, c.FwhmB)), c.Expected);
}

// The empty first argument leaves the test names without a prefix. The lambda's names become part
// of the test names, so they have to be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , StackVerdict,
    ::testing::Values(
        VerdictCase{"Same", 10.1, 3.03,
                    "B against A: about the same depth, equally sharp. They make little difference."},
        VerdictCase{"PaysOff", 12, 3.084, "B against A: 20% deeper, 3% blurrier. The extra frames pay off."},
        VerdictCase{"LeaveOut", 10.4, 3.3,
                    "B against A: 4% deeper, 10% blurrier. They cost sharpness and add little depth: leave them out."},
        VerdictCase{"TradeOff", 13, 3.3,
                    "B against A: 30% deeper, 10% blurrier. They add depth but blur the stars: a trade-off."},
        VerdictCase{"ShallowerAndSharper", 9, 2.7,
                    "B against A: 10% shallower, 10% sharper. They make little difference."},
        VerdictCase{"NoStars", 0, 3, "Too few stars in one of the stacks to compare them."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StackMeasure, PctInBothCultures) {
    // A base of 0 has no percentage, hence n/a. A whole percentage loses its decimal: 97 against
    // 100 reads -3%, not -3.0%.
    EXPECT_EQ(StackMeasure::Pct(0, 5), "n/a");
    EXPECT_EQ(StackMeasure::Pct(100, 100), "0%");
    EXPECT_EQ(StackMeasure::Pct(100, 112.5), "+12.5%");
    EXPECT_EQ(StackMeasure::Pct(100, 97), "-3%");
    EXPECT_EQ(StackMeasure::Pct(100, 112.5, CommaCulture()), "+12,5%");
}

TEST(StackMeasure, TableListsEveryRowWithItsColumnsAndTheVerdict) {
    // The SNR of 0 means that no star was measured. It leads to both the n/a in the SNR row and
    // the verdict that refuses to compare.
    StackMeasurement a = Stack("first", 0, 3);
    StackMeasurement b = Stack("second", 12.25, 3.5);
    a.FwhmArcsec = 2.5;
    const std::string table = StackMeasure::Compare(a, b, CommaCulture());
    std::vector<std::string> lines;
    std::istringstream stream(table);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 8u); // header, five rows (no arcsec: only a has it), blank, verdict
    // The first three columns are padded to 24, 18 and 18 characters: "first" with 13 spaces and
    // "second" with 12 both fill 18.
    EXPECT_EQ(lines[0],
              std::string(24, ' ') + "first" + std::string(13, ' ') + "second" + std::string(12, ' ') + "change");
    // The frame count gets no change text, but the value before it is still padded, so the line
    // ends in 16 spaces.
    EXPECT_EQ(lines[1], "frames" + std::string(18, ' ') + "40" + std::string(16, ' ') + "40" + std::string(16, ' '));
    EXPECT_EQ(lines[3], "star FWHM (px)" + std::string(10, ' ') + "3,00" + std::string(14, ' ') + "3,50" +
                            std::string(14, ' ') + "+16,7%");
    // 12.25 is exact in binary and is expected as 12,3, so a half is rounded up here and not to
    // the even digit.
    EXPECT_EQ(lines[5], "star SNR (bright 200)   0,0               12,3              n/a");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Too few stars in one of the stacks to compare them.");
    // The lines above cannot show this: getline yields the same lines whether or not the text ends
    // in a line break.
    EXPECT_NE(table.back(), '\n');
}

TEST(StackMeasure, MetricsShowChangesOnlyAgainstAReferenceAndDecideOnlyPastOnePercent) {
    const StackMeasurement reference = Stack("before", 10, 3);
    StackMeasurement current = reference;
    current.Fwhm = 3 * 1.004; // 0.4 %
    current.StarSnr = 10.07;  // 0.7 %
    current.Noise = 2.5 * 1.015;
    current.Eccentricity = 0.3;
    const std::vector<StackMetric> rows = StackMeasure::Metrics(current, reference);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (StackMetric{.Name = "frames", .Value = "40"}));
    // Better stays unset for changes under 1 %. The 0.4 % here is even written as 0%, while the
    // 0.7 % of the SNR is written out but not judged. Noise that rises by 1.5 % is past the limit,
    // and more noise is worse, so its Better is false.
    EXPECT_EQ(rows[2], (StackMetric{.Name = "FWHM (px)", .Value = "3.01", .Change = "0%"}));
    EXPECT_EQ(rows[3], (StackMetric{.Name = "eccentricity", .Value = "0.300"})); // the reference has none
    EXPECT_EQ(rows[4], (StackMetric{.Name = "noise (ADU)", .Value = "2.5", .Change = "+1.5%", .Better = false}));
    EXPECT_EQ(rows[5], (StackMetric{.Name = "star SNR", .Value = "10.1", .Change = "+0.7%"}));
    for (const StackMetric& row : StackMeasure::Metrics(current, std::nullopt)) {
        EXPECT_FALSE(row.Change || row.Better) << row.Name;
    }
    const std::vector<StackMetric> comma = StackMeasure::Metrics(current, reference, CommaCulture());
    EXPECT_EQ(comma[4].Change, "+1,5%");
}

// A half-resolution (super-pixel) stack against a full-resolution one of the same night: 1.59 px of 4.79 arcsec
// against 3.20 px of 2.39 arcsec are the same stars (7.61 and 7.66 arcsec). Their pixels differ in size, so only the
// arcseconds are judged.
TEST(StackMeasure, StacksOfTwoResolutionsCompareInArcseconds) {
    StackMeasurement half = Stack("half", 10, 1.59);
    half.FwhmArcsec = 7.61;
    StackMeasurement full = Stack("full", 10, 3.20);
    full.FwhmArcsec = 7.66;
    // In arcseconds the second stack is 0.7 % wider, which counts as equally sharp. Judged by the
    // pixels, 3.20 against 1.59, it would come out about 101 % blurrier.
    EXPECT_EQ(StackMeasure::Verdict(half, full),
              "full against half: about the same depth, equally sharp. They make little difference.");
    const std::vector<StackMetric> rows = StackMeasure::Metrics(full, half);
    EXPECT_EQ(rows[2], (StackMetric{.Name = "FWHM (px)", .Value = "3.20"}));
    EXPECT_EQ(rows[3], (StackMetric{.Name = "FWHM (arcsec)", .Value = "7.66", .Change = "+0.7%"}));
    const std::string table = StackMeasure::Compare(half, full);
    EXPECT_NE(table.find("star FWHM (px)          1.59              3.20              other pixel size\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("star FWHM (arcsec)      7.61              7.66              +0.7%\n"), std::string::npos)
        << table;

    // Of one pixel size, the pixels are judged as ever.
    StackMeasurement sharper = Stack("sharper", 10, 2.7);
    // Both stacks now have 4.785 arcseconds to the pixel, so the pixel row gets its change back:
    // 2.7 / 1.59 is 1.698, or +69.8%.
    sharper.FwhmArcsec = 2.7 * 4.785;
    half.FwhmArcsec = 1.59 * 4.785;
    EXPECT_EQ(StackMeasure::Metrics(sharper, half)[2].Change, "+69.8%");
}

// Two stacks of the same frames (every frame the good set leaves out also fell out of the other) cannot differ:
// the comparison says so instead of judging.
TEST(StackMeasure, StacksOfTheSameFramesAreNotJudged) {
    StackMeasurement good = Stack("good frames", 10, 3);
    // The two stacks have to stay well apart, here 5 % in SNR and about 7 % in FWHM. The phrase
    // "about the same depth" also contains "the same", so closer values would make the searches
    // below fail although the stacks were judged.
    StackMeasurement all = Stack("all frames", 10.5, 3.2);
    good.FrameNames = {"a.fit", "b.fit", "c.fit"};
    all.FrameNames = good.FrameNames;
    EXPECT_EQ(StackMeasure::Verdict(good, all),
              "all frames against good frames: the same 3 frames went into both, so there is nothing to judge.");
    all.FrameNames.push_back("d.fit");
    EXPECT_EQ(StackMeasure::Verdict(good, all).find("the same"), std::string::npos);
    all.FrameNames.clear(); // not known: judged
    good.FrameNames.clear();
    EXPECT_EQ(StackMeasure::Verdict(good, all).find("the same"), std::string::npos);
}

} // namespace
} // namespace halvorn
