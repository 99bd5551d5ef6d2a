/*
 * Pins down the text forms, equality and hash of MosaicOptions, and the round trip of projection
 * names. Small builders make option sets and cultures, which a table of cases runs through
 * ToString and Describe; the remaining tests compare pairs of options directly. The expected
 * strings are literals, so a changed default, field order or rounding shows up as a failing row.
 */
#include "mosaic/MosaicOptions.h"

#include "common/NumberCulture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halvorn;

namespace {

NumberCulture English() {
    NumberCulture culture;
    culture.PercentPattern = "n%";
    return culture;
}

NumberCulture Comma() {
    NumberCulture culture = English();
    // Only the decimal separator changes, while the commas between the key's fields stay: 0.18 is
    // written 0,18 in the key and 2.5% becomes 2,5% in the description.
    culture.DecimalSeparator = ",";
    return culture;
}

// Name becomes the suffix of the generated test's name, so it has to be unique in the table and
// made of letters, digits or underscores.
struct KeyCase {
    std::string Name;
    MosaicOptions Options;
    NumberCulture Culture;
    std::string Key;
    std::string Description;
};

MosaicOptions WithOneTrim() {
    MosaicOptions options;
    // Fields not named here keep their defaults, so the key shows the brightness, six zeros and
    // the neutral saturation: 0.25,0,0,0,0,0,0,1.
    options.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "#0:M31 · Ha", .Brightness = 0.25}};
    return options;
}

MosaicOptions Stereographic() {
    MosaicOptions options;
    options.Projection = MosaicProjection::Stereographic;
    options.ScaleFactor = 0.5;
    // The key keeps three decimals (0.123) and the description whole percents (12%).
    options.FeatherFraction = 0.1234;
    // So small a crop still stands in the key as 0.001 but is left out of the description.
    options.EdgeCropFraction = 0.001;
    options.PanelGradientMethod = GradientMethod::SampleFree;
    options.PanelGradientDegree = 4;
    // Two decimals are kept in the key, so this reads 0.46.
    options.PanelGradientSmoothing = 0.456;
    // The tilt is half a step of the fourth decimal and is expected as -0.0001, rounded away from
    // zero.
    options.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "a", .TiltX = -0.00005}, {.Key = "b", .Saturation = 1.5}};
    return options;
}

// With flatten false the gradient method stays in the key as Ai, but the description drops its
// panel gradient part.
MosaicOptions AiUnflattened(bool flatten) {
    MosaicOptions options;
    options.PanelGradientMethod = GradientMethod::Ai;
    options.FlattenPanelsFirst = flatten;
    options.PanelTrims = std::vector<MosaicPanelTrim>{};
    return options;
}

class MosaicOptionsKey : public testing::TestWithParam<KeyCase> {};

TEST_P(MosaicOptionsKey, KeyAndDescriptionReadAsStored) {
    const KeyCase& row = GetParam();
    EXPECT_EQ(row.Options.ToString(row.Culture), row.Key);
    EXPECT_EQ(row.Options.Describe(row.Culture), row.Description);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicOptionsKey,
    testing::Values(KeyCase{"Defaults", MosaicOptions{}, English(),
                            "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,BuiltIn,2,False,False,0.3,0.025,[])",
                            "TAN, 100%, feather 18%, edge crop 2.5%, panel grad deg 2"},
                    KeyCase{"DefaultsWithDecimalComma", MosaicOptions{}, Comma(),
                            "Mosaic(GnomonicTan,1,0,18,True,True,12000,True,False,BuiltIn,2,False,False,0,3,0,025,[])",
                            "TAN, 100%, feather 18%, edge crop 2,5%, panel grad deg 2"},
                    KeyCase{"OneTrim", WithOneTrim(), English(),
                            "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,BuiltIn,2,False,False,0.3,0.025,"
                            "[#0:M31 · Ha:0.25,0,0,0,0,0,0,1])",
                            "TAN, 100%, feather 18%, edge crop 2.5%, panel grad deg 2, 1 panel fine-tuned"},
                    KeyCase{
                        "StereographicSampleFreeTwoTrims", Stereographic(), English(),
                        "Mosaic(Stereographic,0.5,0.123,True,True,12000,True,False,SampleFree,4,False,False,0.46,0.001,"
                        "[a:0,0,0,0,-0.0001,0,0,1;b:0,0,0,0,0,0,0,1.5])",
                        "STG, 50%, feather 12%, panel GraXpert deg 4, 2 panels fine-tuned"},
                    KeyCase{"AiFlattened", AiUnflattened(true), English(),
                            "Mosaic(GnomonicTan,1,0.18,True,True,12000,True,False,Ai,2,False,False,0.3,0.025,[])",
                            "TAN, 100%, feather 18%, edge crop 2.5%, panel GraXpert AI"},
                    KeyCase{"AiNotFlattened", AiUnflattened(false), English(),
                            "Mosaic(GnomonicTan,1,0.18,True,True,12000,False,False,Ai,2,False,False,0.3,0.025,[])",
                            "TAN, 100%, feather 18%, edge crop 2.5%"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.Name; });

// Differences up to 9e-7 count as equal and 2e-6 does not. Equal options must also hash alike, or
// a hashed container would miss a key it holds, so the hash may not depend on the last digits of
// these fractions.
TEST(MosaicOptions, FractionsEqualWithinToleranceAndHashAlike) {
    MosaicOptions a;
    MosaicOptions b;
    b.ScaleFactor += 5e-7;
    b.FeatherFraction -= 9e-7;
    b.EdgeCropFraction += 1e-7;
    b.PanelGradientSmoothing += 1e-6 / 2;
    EXPECT_EQ(a, b);
    EXPECT_EQ(MosaicOptionsHash{}(a), MosaicOptionsHash{}(b));
    // The scale is set anew from a, so it differs by 2e-6 and not by 2.5e-6. The other fractions
    // are still within tolerance, which leaves the scale alone to tell the two apart.
    b.ScaleFactor = a.ScaleFactor + 2e-6;
    EXPECT_NE(a, b);
}

TEST(MosaicOptions, EveryExactFieldAndTheTrimsTellOptionsApart) {
    // Each change must set a value other than the default, or the pair below would compare equal.
    // A field added to the comparison needs its own entry here.
    const std::vector<void (*)(MosaicOptions&)> changes{
        [](MosaicOptions& o) { o.MaxOutputDimension = 8000; },
        [](MosaicOptions& o) { o.Projection = MosaicProjection::Stereographic; },
        [](MosaicOptions& o) { o.EqualizeBackground = false; },
        [](MosaicOptions& o) { o.MultiBandBlend = false; },
        [](MosaicOptions& o) { o.FlattenPanelsFirst = false; },
        [](MosaicOptions& o) { o.EqualizePanelFrameCounts = true; },
        [](MosaicOptions& o) { o.PanelGradientMethod = GradientMethod::Ai; },
        [](MosaicOptions& o) { o.PanelGradientDegree = 3; },
        [](MosaicOptions& o) { o.PanelGradientDivide = true; },
        [](MosaicOptions& o) { o.PanelGradientLocal = true; },
        [](MosaicOptions& o) { o.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "#0"}}; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        MosaicOptions changed;
        changes[i](changed);
        // The index counts from 0 in the list above, so "change 2" is EqualizeBackground.
        EXPECT_NE(MosaicOptions{}, changed) << "change " << i;
    }
}

TEST(MosaicOptions, NoTrimsEqualsAnEmptyListAndTrimsComparePositionByPosition) {
    MosaicOptions none;
    MosaicOptions empty;
    empty.PanelTrims = std::vector<MosaicPanelTrim>{};
    EXPECT_EQ(none, empty);
    EXPECT_EQ(MosaicOptionsHash{}(none), MosaicOptionsHash{}(empty));

    // The same two trims in swapped order make different options, because a trim's place in the
    // list counts.
    MosaicOptions ab;
    ab.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "a"}, {.Key = "b"}};
    MosaicOptions ba;
    ba.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "b"}, {.Key = "a"}};
    EXPECT_NE(ab, ba);
}

TEST(MosaicProjection, NamesReadBack) {
    for (const MosaicProjection projection : {MosaicProjection::GnomonicTan, MosaicProjection::Stereographic}) {
        EXPECT_EQ(MosaicProjectionFromName(MosaicProjectionName(projection)), projection);
    }
    // An unknown name gives an empty result, not a default projection.
    EXPECT_FALSE(MosaicProjectionFromName("Mercator"));
}

} // namespace
