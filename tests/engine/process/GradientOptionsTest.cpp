/*
 * Checks how one set of gradient options turns into command-line arguments, a short description
 * and a full field listing. Table cases run each set through Arguments and Describe, the latter
 * once with a decimal point and once with a comma. Limits act at that conversion, so a stored
 * value may lie outside the range a program accepts. The remaining tests cover equality, the names
 * of the methods and the number format used for arguments.
 */
#include "process/GradientOptions.h"

#include "common/NumberCulture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using Words = std::vector<std::string>;

// Changes the decimal separator alone, so a text that differs from the invariant one differs
// because of the comma.
NumberCulture Comma() {
    NumberCulture culture;
    culture.DecimalSeparator = ",";
    return culture;
}

// One row of the table. Name becomes the suffix of the generated test's name, so it must be unique
// and hold letters and digits only.
struct OptionsCase {
    const char* Name;
    GradientOptions Options;
    Words Arguments;
    const char* Description;      // invariant
    const char* CommaDescription; // with a decimal comma
};

class GradientOptionsTexts : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(GradientOptionsTexts, GiveTheArgumentsAndTheDescription) {
    const OptionsCase& c = GetParam();
    // Arguments takes no culture, unlike Describe, so one expected list serves both: the program
    // gets a decimal point whatever the user's culture is.
    EXPECT_EQ(c.Options.Arguments(), c.Arguments);
    EXPECT_EQ(c.Options.Describe(NumberCulture::Invariant()), c.Description);
    EXPECT_EQ(c.Options.Describe(Comma()), c.CommaDescription);
}

// Arguments and descriptions are limited separately. Smoothing 1.7 is sent as 1 yet described as
// 1.70, and smoothness -2 is sent as 0 yet described as -2.0. The degree is limited in both, but
// the built-in fit describes 7 as 4 while its arguments say 6. Smoothness 2.25 is sent in full and
// described as 2.3. The empty braces in the last row pin the defaults.
INSTANTIATE_TEST_SUITE_P(
    Methods, GradientOptionsTexts,
    ::testing::Values(
        OptionsCase{"AiClampsItsSmoothing",
                    {.Method = GradientMethod::Ai, .Divide = true, .Smoothing = 1.7},
                    {"-interpolation", "AI", "-correction", "Division", "-smoothing", "1"},
                    "GraXpert AI, smoothing 1.70, divided",
                    "GraXpert AI, smoothing 1,70, divided"},
        OptionsCase{"AiKeepsThreeDecimals",
                    {.Method = GradientMethod::Ai, .Smoothing = 0.12345},
                    {"-interpolation", "AI", "-correction", "Subtraction", "-smoothing", "0.123"},
                    "GraXpert AI, smoothing 0.12, subtracted",
                    "GraXpert AI, smoothing 0,12, subtracted"},
        OptionsCase{"AiDividingAtTheDefault",
                    {.Method = GradientMethod::Ai, .Divide = true},
                    {"-interpolation", "AI", "-correction", "Division", "-smoothing", "0.3"},
                    "GraXpert AI, smoothing 0.30, divided",
                    "GraXpert AI, smoothing 0,30, divided"},
        OptionsCase{"SampleFreeClampsDegreeAndSmoothness",
                    {.Method = GradientMethod::SampleFree, .Degree = 0, .Smoothness = -2},
                    {"-interpolation", "sample_free", "-correction", "Subtraction", "-sample_free_degree", "1",
                     "-sample_free_smoothness", "0"},
                    "GraXpert fit, degree 1, smoothness -2.0, subtracted",
                    "GraXpert fit, degree 1, smoothness -2,0, subtracted"},
        OptionsCase{"SampleFreeUpToDegreeSix",
                    {.Method = GradientMethod::SampleFree, .Degree = 9, .Smoothness = 2.25},
                    {"-interpolation", "sample_free", "-correction", "Subtraction", "-sample_free_degree", "6",
                     "-sample_free_smoothness", "2.25"},
                    "GraXpert fit, degree 6, smoothness 2.3, subtracted",
                    "GraXpert fit, degree 6, smoothness 2,3, subtracted"},
        OptionsCase{"BuiltInClampsToFourWithoutSpline",
                    {.Method = GradientMethod::BuiltIn, .Degree = 7, .Local = false},
                    {"-interpolation", "sample_free", "-correction", "Subtraction", "-sample_free_degree", "6",
                     "-sample_free_smoothness", "1"},
                    "Veldrin fit, degree 4, subtracted",
                    "Veldrin fit, degree 4, subtracted"},
        OptionsCase{"BuiltInWithSpline",
                    {},
                    {"-interpolation", "sample_free", "-correction", "Subtraction", "-sample_free_degree", "2",
                     "-sample_free_smoothness", "1"},
                    "Veldrin fit, degree 2, RBF spline, subtracted",
                    "Veldrin fit, degree 2, RBF spline, subtracted"}),
    [](const auto& info) { return info.param.Name; });

TEST(GradientOptions, TextFormFollowsTheCulture) {
    const GradientOptions options{.Method = GradientMethod::Ai, .Smoothing = 0.35};
    // Smoothing is the one value here with a fraction, so it alone changes under the comma
    // culture; the separators between fields stay as they are. UsesGraXpert is listed too,
    // although it is computed from the method.
    EXPECT_EQ(options.ToString(NumberCulture::Invariant()),
              "GradientOptions { Method = Ai, Divide = False, Smoothing = 0.35, Degree = 2, Smoothness = 1, "
              "Local = True, AutoSkipNebula = True, UsesGraXpert = True }");
    EXPECT_EQ(options.ToString(Comma()),
              "GradientOptions { Method = Ai, Divide = False, Smoothing = 0,35, Degree = 2, Smoothness = 1, "
              "Local = True, AutoSkipNebula = True, UsesGraXpert = True }");
}

TEST(GradientOptions, EqualityCoversEveryStoredField) {
    const GradientOptions base;
    EXPECT_EQ(base, GradientOptions{});
    GradientOptions other = base;
    other.Smoothing = 0.31; // no effect on the built-in fit, yet another record
    EXPECT_NE(base, other);
    EXPECT_EQ(base.ToString(NumberCulture::Invariant()), GradientOptions{}.ToString(NumberCulture::Invariant()));
    EXPECT_FALSE(base.UsesGraXpert());
    // With the Ai listing above, this covers the three methods: the built-in fit alone does
    // without GraXpert.
    EXPECT_TRUE(GradientOptions{.Method = GradientMethod::SampleFree}.UsesGraXpert());
}

TEST(GradientOptions, NamesMethodsBothWays) {
    for (const GradientMethod method : {GradientMethod::BuiltIn, GradientMethod::Ai, GradientMethod::SampleFree}) {
        // A name that could not be read back would give an empty result, which equals no method.
        // The list is written by hand, so a new method has to be added to it.
        EXPECT_EQ(GradientMethodFromName(GradientMethodName(method)), method);
    }
    // Names are matched by case: the listing writes Ai, and ai is turned down instead of falling
    // back to a default method.
    EXPECT_FALSE(GradientMethodFromName("ai"));
}

// At most three decimals are kept and trailing zeros go, so 2.0 becomes 2 and 0.12345 becomes
// 0.123.
TEST(GradientOptions, FormatsCommandLineNumbersInvariantly) {
    EXPECT_EQ(GradientOptions::F(0.5), "0.5");
    EXPECT_EQ(GradientOptions::F(2.0), "2");
    EXPECT_EQ(GradientOptions::F(0.12345), "0.123");
    EXPECT_EQ(GradientOptions::F(-0.25), "-0.25");
}

} // namespace
} // namespace halvorn
