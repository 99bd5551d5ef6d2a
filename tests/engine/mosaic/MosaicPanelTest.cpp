/*
 * Checks how a MosaicPanel holds its manual trims and carries them to and from lists of
 * MosaicPanelTrim, and also its exposure per frame and its canvas refinement. The export and
 * import tests share one list of three panels, whose order matters because keys contain the
 * position. Import changes the panels through their shared pointers, so the tests read its results
 * from the panels themselves.
 */
#include "mosaic/MosaicPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace halvorn;

namespace {

std::shared_ptr<MosaicPanel> Panel(std::string path, std::string label) {
    auto panel = std::make_shared<MosaicPanel>();
    panel->Path = std::move(path);
    panel->Label = std::move(label);
    return panel;
}

std::vector<std::shared_ptr<MosaicPanel>> ThreePanels() {
    // The middle label is only spaces and counts as no label, so that panel's key falls back on
    // its path: "#1:/d/b.fits".
    return {Panel("/d/a.fits", "M31 · Ha"), Panel("/d/b.fits", "  "), Panel("/d/c.fits", "M31 · OIII")};
}

struct TrimCase {
    std::string Name;
    // A pointer to member lets one test body set whichever trim the row names.
    double MosaicPanel::*Field;
    double Value;
    bool Trimmed;
};

class MosaicPanelManualTrim : public testing::TestWithParam<TrimCase> {};

// Each row starts from a neutral panel, sets one trim, and resets it. A reset has to clear the
// flag whether or not the value was large enough to count.
TEST_P(MosaicPanelManualTrim, CountsOnlyChangesBeyondSliderNoise) {
    MosaicPanel panel;
    EXPECT_FALSE(panel.HasManualTrim());
    panel.*GetParam().Field = GetParam().Value;
    EXPECT_EQ(panel.HasManualTrim(), GetParam().Trimmed);
    panel.ResetTrim();
    EXPECT_FALSE(panel.HasManualTrim());
    // The neutral saturation is 1, not 0. It is checked exactly, since HasManualTrim would also
    // accept a value slightly off.
    EXPECT_EQ(panel.Saturation, 1);
}

// The rows close in on the threshold from both sides: offsets of 0.00005 and 0.00009 from neutral
// do not count, 0.0002 does, and the sign makes no difference.
INSTANTIATE_TEST_SUITE_P(Cases, MosaicPanelManualTrim,
                         testing::Values(TrimCase{"SaturationWithinNoise", &MosaicPanel::Saturation, 1.00005, false},
                                         TrimCase{"SaturationChanged", &MosaicPanel::Saturation, 1.001, true},
                                         TrimCase{"BrightnessWithinNoise", &MosaicPanel::Brightness, -0.00009, false},
                                         TrimCase{"BrightnessChanged", &MosaicPanel::Brightness, 0.0002, true},
                                         TrimCase{"TiltXChanged", &MosaicPanel::TiltX, -0.01, true},
                                         TrimCase{"BlueYellowChanged", &MosaicPanel::BlueYellow, 0.3, true}),
                         [](const testing::TestParamInfo<TrimCase>& info) { return info.param.Name; });

TEST(MosaicPanel, TrimKeyNamesPositionAndLabelOrPath) {
    const auto panels = ThreePanels();
    EXPECT_EQ(panels[0]->ToPanelTrim(0).Key, "#0:M31 · Ha");
    EXPECT_EQ(panels[1]->ToPanelTrim(1).Key, "#1:/d/b.fits");
}

// Untrimmed panels are skipped but still counted: panel 0 yields no entry, yet the next two keep
// the numbers 1 and 2.
TEST(MosaicPanel, ExportNumbersKeysByPositionInTheGivenList) {
    auto panels = ThreePanels();
    panels[1]->Brightness = 0.2;
    panels[2]->Contrast = -0.1;
    const std::vector<MosaicPanelTrim> all = MosaicPanel::ExportPanelTrims(panels);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Key, "#1:/d/b.fits");
    EXPECT_EQ(all[1].Key, "#2:M31 · OIII");
    EXPECT_EQ(all[0].Brightness, 0.2);

    // The copied pointers refer to the same trimmed panels, but positions start again at 0. The
    // panel exported as #1 above is now #0, so keys with a position only fit the list order they
    // were made with.
    const std::vector<std::shared_ptr<MosaicPanel>> withoutFirst(panels.begin() + 1, panels.end());
    const std::vector<MosaicPanelTrim> shifted = MosaicPanel::ExportPanelTrims(withoutFirst);
    ASSERT_EQ(shifted.size(), 2u);
    EXPECT_EQ(shifted[0].Key, "#0:/d/b.fits");
    EXPECT_EQ(shifted[1].Key, "#1:M31 · OIII");
    EXPECT_TRUE(MosaicPanel::ExportPanelTrims(std::vector<std::shared_ptr<MosaicPanel>>{}).empty());
}

struct ImportCase {
    std::string Name;
    std::string Key;
    int TrimmedPanel; // -1: none
};

class MosaicPanelImport : public testing::TestWithParam<ImportCase> {};

TEST_P(MosaicPanelImport, AppliesTheTrimToThePanelItsKeyNames) {
    const auto panels = ThreePanels();
    for (const auto& panel : panels) {
        panel->Background = 0.7; // trims from before are dropped by every import
    }
    MosaicPanel::ImportPanelTrims(panels, std::vector<MosaicPanelTrim>{{.Key = GetParam().Key, .Brightness = 0.4}});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panels[i]->Background, 0) << "panel " << i;
        // All three panels are checked, so a key that also reached a second panel would fail the
        // row.
        EXPECT_EQ(panels[i]->Brightness, i == GetParam().TrimmedPanel ? 0.4 : 0) << "panel " << i;
    }
}

// A position decides even when the label after it is different, and letter case is ignored in
// labels and paths. "#12" must match as a whole number, since a comparison by prefix would take it
// for panel 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicPanelImport,
    testing::Values(ImportCase{"PositionAlone", "#2", 2}, ImportCase{"PositionWithAnyLabel", "#2:renamed", 2},
                    ImportCase{"FullKeyIgnoringCase", "#0:m31 · ha", 0}, ImportCase{"LabelAlone", "M31 · OIII", 2},
                    ImportCase{"PathOfAnUnlabelledPanel", "/D/B.FITS", 1},
                    ImportCase{"PositionTwelveIsNotOne", "#12", -1}, ImportCase{"NothingMatches", "#7:none", -1}),
    [](const testing::TestParamInfo<ImportCase>& info) { return info.param.Name; });

// No list at all still resets: the saturation of 1.4 goes back to neutral.
TEST(MosaicPanel, ImportWithoutTrimsLeavesEveryPanelNeutral) {
    const auto panels = ThreePanels();
    panels[0]->Saturation = 1.4;
    MosaicPanel::ImportPanelTrims(panels, std::nullopt);
    EXPECT_FALSE(panels[0]->HasManualTrim());
}

// Both keys fit panel 0. The first one in the list is applied and the later, more specific one
// does not overwrite it.
TEST(MosaicPanel, FirstMatchingTrimWins) {
    const auto panels = ThreePanels();
    MosaicPanel::ImportPanelTrims(
        panels, std::vector<MosaicPanelTrim>{{.Key = "#0", .Contrast = 0.1}, {.Key = "#0:M31 · Ha", .Contrast = 0.2}});
    EXPECT_EQ(panels[0]->Contrast, 0.1);
}

// Without frames the result is 0 instead of a division by zero; with 12 frames 3600 gives 300.
TEST(MosaicPanel, ExposurePerFrameNeedsFramesAndExposure) {
    MosaicPanel panel;
    panel.TotalExposure = 3600;
    EXPECT_EQ(panel.ExposurePerFrame(), 0);
    panel.FrameCount = 12;
    EXPECT_EQ(panel.ExposurePerFrame(), 300);
    panel.TotalExposure = 0;
    EXPECT_EQ(panel.ExposurePerFrame(), 0);
}

TEST(MosaicPanel, CanvasRefinementRoundTrips) {
    MosaicPanel panel;
    panel.CanvasRefinement = SimilarityTransform{.Ar = 0.9998, .Ai = 0.01, .Br = 3, .Bi = -2};
    panel.Distortion =
        PanelDistortionWarp({0.8, 0.3, -0.2, 0.1, 0, 0.05, 0, 0}, {-0.5, 0.1, 0.2, 0, 0.1, 0, 0.02, 0}, 500, 400, 300);
    // The first point is the 500, 400 handed to the warp, and the other two lie well away from it.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{500, 400}, {120, 700}, {880, 90}}) {
        const PixelPoint refined = panel.ApplyCanvasRefinement(x, y);
        const PixelPoint back = panel.InverseCanvasRefinement(refined.X, refined.Y);
        // The way back need only agree to a thousandth of a pixel, not exactly.
        EXPECT_NEAR(back.X, x, 1e-3);
        EXPECT_NEAR(back.Y, y, 1e-3);
    }
}

} // namespace
