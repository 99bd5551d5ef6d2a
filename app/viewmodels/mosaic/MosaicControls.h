#pragma once

#include "mosaic/MosaicOptions.h"

#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The values of the mosaic window's option controls, and how they become the stitcher's options and come back
// from stored options (a recipe's or a workflow step's). The controls keep what the user set; the clamps are
// applied only when options are built, so a slider never jumps while it is dragged.
struct MosaicControls {
    int ProjectionIndex = 0; // 0 gnomonic, 1 stereographic
    int ScaleIndex = 0;      // 0 100 %, 1 75 %, 2 50 %
    double FeatherPercent = 18;
    double EdgeCropPercent = 2.5;
    bool FlattenPanelsFirst = true;
    int PanelGradientMethodIndex = 0; // 0 built in, 1 AI model, 2 sample-free fit
    double PanelGradientDegree = 2;
    double PanelGradientSmoothing = 0.3;
    bool PanelGradientDivide = false;
    bool PanelGradientLocal = false;
    bool EqualizeBackground = true;
    bool MultiBandBlend = true;
    bool EqualizePanelFrameCounts = false;
    int MaxDimension = 10000;

    // The largest polynomial degree the chosen method fits.
    double PanelGradientDegreeMax() const { return PanelGradientMethodIndex == 2 ? 6 : 4; }
    // Chooses a gradient method, lowering the degree to what it can fit.
    void SetPanelGradientMethodIndex(int index);

    // The stitcher's options; `trims` are a recipe's trims waiting for the next stitch.
    MosaicOptions BuildOptions(const std::optional<std::vector<MosaicPanelTrim>>& trims) const;
    // The controls of stored options. The largest side is taken too only when asked (a recipe's, not a workflow
    // step's, whose controls keep the window's own default).
    static MosaicControls FromOptions(const MosaicOptions& options, bool takeMaxDimension);

    // The reset value of a slider bound to the named property, or none.
    static std::optional<double> DefaultOf(std::string_view name);

    bool operator==(const MosaicControls&) const = default;
};

} // namespace halvorn::app
