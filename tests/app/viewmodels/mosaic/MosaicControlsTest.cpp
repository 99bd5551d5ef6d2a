/*
 * Checks the mosaic controls in both directions: BuildOptions turns slider and list values into
 * stitching options within their limits, and FromOptions turns stored options back into control
 * values. Further tests cover how a change of gradient method lowers the degree, and the values
 * the sliders reset to. Tests that write a field directly bypass its setter, so the limits they
 * see are those of BuildOptions.
 */
#include "viewmodels/mosaic/MosaicControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Set changes freshly made controls and Holds judges the options built from them. What names the
// case when it fails.
struct OptionCase {
    std::string What;
    std::function<void(MosaicControls&)> Set;
    std::function<bool(const MosaicOptions&)> Holds;
};

TEST(MosaicControls, BuildsTheStitchersOptionsWithTheirClamps) {
    // Percentages become fractions: a feather of 60 % is held at 0.45 and one of 1 % is raised to
    // 0.03. The largest side stays within 2048 and 20000. Halves of a degree round to the even
    // number, so 2.5 gives 2 and 3.5 gives 4. A feather that is not a number falls back to 0.18,
    // the slider's default of 18 %.
    const std::vector<OptionCase> cases = {
        {"feather 60 %", [](auto& c) { c.FeatherPercent = 60; },
         [](const auto& o) { return o.FeatherFraction == 0.45; }},
        {"feather 1 %", [](auto& c) { c.FeatherPercent = 1; }, [](const auto& o) { return o.FeatherFraction == 0.03; }},
        {"edge crop 25 %", [](auto& c) { c.EdgeCropPercent = 25; },
         [](const auto& o) { return o.EdgeCropFraction == 0.2; }},
        {"largest side 500", [](auto& c) { c.MaxDimension = 500; },
         [](const auto& o) { return o.MaxOutputDimension == 2048; }},
        {"largest side 30000", [](auto& c) { c.MaxDimension = 30000; },
         [](const auto& o) { return o.MaxOutputDimension == 20000; }},
        {"degree 2.5", [](auto& c) { c.PanelGradientDegree = 2.5; },
         [](const auto& o) { return o.PanelGradientDegree == 2; }},
        {"degree 3.5", [](auto& c) { c.PanelGradientDegree = 3.5; },
         [](const auto& o) { return o.PanelGradientDegree == 4; }},
        {"AI model, degree 5.5",
         [](auto& c) {
             // 5.5 would round to 6, but this method allows a degree of 4 at most.
             c.PanelGradientMethodIndex = 1;
             c.PanelGradientDegree = 5.5;
         },
         [](const auto& o) { return o.PanelGradientDegree == 4 && o.PanelGradientMethod == GradientMethod::Ai; }},
        {"sample-free, degree 6",
         [](auto& c) {
             // The same limit does not hold for the sample-free method, which keeps the 6.
             c.PanelGradientMethodIndex = 2;
             c.PanelGradientDegree = 6;
         },
         [](const auto& o) {
             return o.PanelGradientDegree == 6 && o.PanelGradientMethod == GradientMethod::SampleFree;
         }},
        {"degree 0", [](auto& c) { c.PanelGradientDegree = 0; },
         [](const auto& o) { return o.PanelGradientDegree == 1; }},
        {"smoothing 3", [](auto& c) { c.PanelGradientSmoothing = 3; },
         [](const auto& o) { return o.PanelGradientSmoothing == 1; }},
        {"stereographic at 50 %",
         [](auto& c) {
             c.ProjectionIndex = 1;
             c.ScaleIndex = 2;
         },
         [](const auto& o) { return o.Projection == MosaicProjection::Stereographic && o.ScaleFactor == 0.5; }},
        {"75 %", [](auto& c) { c.ScaleIndex = 1; }, [](const auto& o) { return o.ScaleFactor == 0.75; }},
        {"a feather that is no number", [](auto& c) { c.FeatherPercent = std::nan(""); },
         [](const auto& o) { return o.FeatherFraction == 0.18; }},
    };
    for (const OptionCase& test : cases) {
        // New controls for each case, so that no setting carries over to the next.
        MosaicControls controls;
        test.Set(controls);
        EXPECT_TRUE(test.Holds(controls.BuildOptions(std::nullopt))) << test.What;
    }
}

// The setter of the method lowers the degree at once, without waiting for BuildOptions. Only a
// degree above the new method's limit changes: 6 becomes 4 under methods 0 and 1.
TEST(MosaicControls, AMethodThatFitsLessLowersTheDegree) {
    MosaicControls controls;
    controls.SetPanelGradientMethodIndex(2);
    // Written directly while method 2 is in force, so the 6 stands until the method changes.
    controls.PanelGradientDegree = 6;
    controls.SetPanelGradientMethodIndex(0);
    EXPECT_EQ(controls.PanelGradientDegree, 4);
    controls.PanelGradientDegree = 3;
    controls.SetPanelGradientMethodIndex(2);
    EXPECT_EQ(controls.PanelGradientDegree, 3) << "the sample-free fit never lowers the degree";
    controls.PanelGradientDegree = 6;
    controls.SetPanelGradientMethodIndex(1);
    EXPECT_EQ(controls.PanelGradientDegree, 4);
}

// Stored values are fitted to what the controls can show, so a round trip may change them. The
// scale does not go to the nearest choice: 0.6 is closer to 0.5 than to 0.75 and still shows 75 %,
// while 0.55 shows 50 %. A feather of 18.5 % comes back as the whole number 18 and an edge crop of
// 1.25 % as 1.2, with one decimal.
TEST(MosaicControls, StoredOptionsComeBackIntoTheControls) {
    struct Case {
        std::string What;
        std::function<void(MosaicOptions&)> Set;
        std::function<bool(const MosaicControls&)> Holds;
    };
    const std::vector<Case> cases = {
        {"scale 0.6 shows 75 %", [](auto& o) { o.ScaleFactor = 0.6; }, [](const auto& c) { return c.ScaleIndex == 1; }},
        {"scale 0.55 shows 50 %", [](auto& o) { o.ScaleFactor = 0.55; },
         [](const auto& c) { return c.ScaleIndex == 2; }},
        {"scale 0.9 shows 100 %", [](auto& o) { o.ScaleFactor = 0.9; },
         [](const auto& c) { return c.ScaleIndex == 0; }},
        {"feather 0.185 shows 18", [](auto& o) { o.FeatherFraction = 0.185; },
         [](const auto& c) { return c.FeatherPercent == 18; }},
        {"edge crop 0.0125 shows 1.2", [](auto& o) { o.EdgeCropFraction = 0.0125; },
         [](const auto& c) { return c.EdgeCropPercent == 1.2; }},
        {"SampleFree", [](auto& o) { o.PanelGradientMethod = GradientMethod::SampleFree; },
         [](const auto& c) { return c.PanelGradientMethodIndex == 2; }},
        {"stereographic", [](auto& o) { o.Projection = MosaicProjection::Stereographic; },
         [](const auto& c) { return c.ProjectionIndex == 1; }},
    };
    for (const Case& test : cases) {
        MosaicOptions options;
        test.Set(options);
        EXPECT_TRUE(test.Holds(MosaicControls::FromOptions(options, true))) << test.What;
    }
    MosaicOptions wide;
    // Within the limits of 2048 and 20000, so the two results below differ only because of the
    // second argument.
    wide.MaxOutputDimension = 16000;
    EXPECT_EQ(MosaicControls::FromOptions(wide, true).MaxDimension, 16000) << "a recipe's largest side";
    EXPECT_EQ(MosaicControls::FromOptions(wide, false).MaxDimension, 10000) << "a workflow step keeps the control's";
}

// DefaultOf looks a slider up by its exact name, so "featherpercent" finds nothing. MaxDimension
// is a control too but has no default to reset to, and also gives no value.
TEST(MosaicControls, SlidersResetToTheirDefaults) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"FeatherPercent", 18},           {"EdgeCropPercent", 2.5}, {"PanelGradientDegree", 2},
        {"PanelGradientSmoothing", 0.3},  {"PanelBrightness", 0},   {"PanelTiltY", 0},
        {"PanelBlueYellow", 0},           {"PanelSaturation", 100}, {"MaxDimension", std::nullopt},
        {"featherpercent", std::nullopt},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(MosaicControls::DefaultOf(name), value) << name;
    }
}

} // namespace
} // namespace halvorn::app
