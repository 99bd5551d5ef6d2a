/*
 * Converts the mosaic window's control values into stitcher options and back. BuildOptions turns
 * indices into enums and percentages into fractions and applies the limits, while FromOptions
 * reverses the units without clamping. The round trip isn't exact, as FromOptions rounds
 * percentages and snaps the scale to one of three steps. Panel trims have no control, so they pass
 * through BuildOptions as an argument and FromOptions leaves them out.
 */
#include "viewmodels/mosaic/MosaicControls.h"

#include "common/RoundHalfEven.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace halvorn::app {

void MosaicControls::SetPanelGradientMethodIndex(int index) {
    // Must be set first, as PanelGradientDegreeMax reads it. Going from method 2 at degree 6 to
    // method 0 lowers the degree to 4, and going back doesn't restore the 6.
    PanelGradientMethodIndex = index;
    PanelGradientDegree = std::min(PanelGradientDegree, PanelGradientDegreeMax());
}

MosaicOptions MosaicControls::BuildOptions(const std::optional<std::vector<MosaicPanelTrim>>& trims) const {
    MosaicOptions options;
    options.Projection = ProjectionIndex == 1 ? MosaicProjection::Stereographic : MosaicProjection::GnomonicTan;
    // An index other than 1 or 2 falls back to full scale.
    options.ScaleFactor = ScaleIndex == 1 ? 0.75 : ScaleIndex == 2 ? 0.5 : 1.0;
    // A value that is no number (a damaged setting) takes the default rather than reaching the stitcher.
    options.FeatherFraction = std::isfinite(FeatherPercent) ? std::clamp(FeatherPercent / 100, 0.03, 0.45) : 0.18;
    options.EqualizeBackground = EqualizeBackground;
    options.MultiBandBlend = MultiBandBlend;
    options.MaxOutputDimension = std::clamp(MaxDimension, 2048, 20000);
    options.FlattenPanelsFirst = FlattenPanelsFirst;
    options.EqualizePanelFrameCounts = EqualizePanelFrameCounts;
    options.PanelTrims = trims;
    options.PanelGradientMethod = PanelGradientMethodIndex == 1   ? GradientMethod::Ai
                                  : PanelGradientMethodIndex == 2 ? GradientMethod::SampleFree
                                                                  : GradientMethod::BuiltIn;
    // The same limits as PanelGradientDegreeMax; the two must change together.
    const double degreeMax = PanelGradientMethodIndex == 2 ? 6 : 4;
    // The finite check comes first because a NaN would pass through the clamp, and converting it
    // to int is undefined. A degree of 5.7 rounds to 6 and is then held to 4 unless the method is
    // 2.
    const double degree = std::isfinite(PanelGradientDegree) ? RoundHalfEven(PanelGradientDegree) : 2;
    options.PanelGradientDegree = static_cast<int>(std::clamp(degree, 1.0, degreeMax));
    options.PanelGradientDivide = PanelGradientDivide;
    options.PanelGradientLocal = PanelGradientLocal;
    options.PanelGradientSmoothing =
        std::isfinite(PanelGradientSmoothing) ? std::clamp(PanelGradientSmoothing, 0.0, 1.0) : 0.3;
    options.EdgeCropFraction = std::isfinite(EdgeCropPercent) ? std::clamp(EdgeCropPercent / 100, 0.0, 0.2) : 0.025;
    return options;
}

MosaicControls MosaicControls::FromOptions(const MosaicOptions& options, bool takeMaxDimension) {
    MosaicControls controls;
    controls.ProjectionIndex = options.Projection == MosaicProjection::Stereographic ? 1 : 0;
    // Picks a step by threshold: 0.5 gives index 2, 0.75 gives 1 and 1.0 gives 0. A stored 0.6
    // also gives 1 and would be built again as 0.75.
    controls.ScaleIndex = options.ScaleFactor <= 0.55 ? 2 : options.ScaleFactor <= 0.85 ? 1 : 0;
    // Whole percent, so a stored 0.184 comes back as 18.
    controls.FeatherPercent = RoundHalfEven(options.FeatherFraction * 100);
    // Keeps one decimal: 0.025 becomes 25, then 2.5.
    controls.EdgeCropPercent = RoundHalfEven(options.EdgeCropFraction * 1000) / 10;
    if (takeMaxDimension) {
        controls.MaxDimension = options.MaxOutputDimension;
    }
    controls.FlattenPanelsFirst = options.FlattenPanelsFirst;
    controls.PanelGradientMethodIndex = options.PanelGradientMethod == GradientMethod::Ai           ? 1
                                        : options.PanelGradientMethod == GradientMethod::SampleFree ? 2
                                                                                                    : 0;
    controls.PanelGradientDegree = options.PanelGradientDegree;
    controls.PanelGradientDivide = options.PanelGradientDivide;
    controls.PanelGradientLocal = options.PanelGradientLocal;
    controls.PanelGradientSmoothing = options.PanelGradientSmoothing;
    controls.EqualizeBackground = options.EqualizeBackground;
    controls.MultiBandBlend = options.MultiBandBlend;
    controls.EqualizePanelFrameCounts = options.EqualizePanelFrameCounts;
    return controls;
}

// The first four values repeat the member initialisers and, in their own units, the fallbacks in
// BuildOptions, so a change belongs in all three places. No value means an unknown name, which
// differs from a reset to 0.
std::optional<double> MosaicControls::DefaultOf(std::string_view name) {
    if (name == "FeatherPercent")
        return 18;
    if (name == "EdgeCropPercent")
        return 2.5;
    if (name == "PanelGradientDegree")
        return 2;
    if (name == "PanelGradientSmoothing")
        return 0.3;
    if (name == "PanelSaturation")
        return 100;
    for (const char* trim : {"PanelBrightness", "PanelContrast", "PanelBackground", "PanelTiltX", "PanelTiltY",
                             "PanelRedCyan", "PanelBlueYellow"}) {
        if (name == trim)
            return 0;
    }
    return std::nullopt;
}

} // namespace halvorn::app
