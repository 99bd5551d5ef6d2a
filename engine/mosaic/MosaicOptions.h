#pragma once

#include "mosaic/MosaicPanelTrim.h"
#include "process/GradientOptions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

struct NumberCulture;

// The sky projection of a mosaic's canvas.
enum class MosaicProjection {
    GnomonicTan = 0,
    Stereographic = 1,
};

// "GnomonicTan", "Stereographic".
std::string_view MosaicProjectionName(MosaicProjection projection);
// The projection of one of those names; none for any other text.
std::optional<MosaicProjection> MosaicProjectionFromName(std::string_view name);

// How a mosaic is built. The defaults are those every caller uses when it has no stored value. The text form is
// the recipe key a workflow compares to decide whether a mosaic must be stitched again, so it is part of the
// behaviour; the clamps named below are applied where the values are used, not here.
struct MosaicOptions {
    MosaicProjection Projection = MosaicProjection::GnomonicTan;
    double ScaleFactor = 1;         // output scale against the panels' median pixel scale; 0.25..2 when planning
    double FeatherFraction = 0.18;  // edge feather as a fraction of the panel's valid size; 0.03..0.45 when warping
    bool EqualizeBackground = true; // equalise sky, colour balance and chroma across overlaps
    bool MultiBandBlend = true;     // blend overlaps by frequency band instead of plain feathering
    int MaxOutputDimension = 12000; // largest canvas side, pixels; 2048..24000 when planning
    bool FlattenPanelsFirst = true; // remove each panel's gradient before warping, and a final plane afterwards
    bool EqualizePanelFrameCounts = false; // carried for the mosaic window, which stacks panels; never read here
    std::optional<std::vector<MosaicPanelTrim>> PanelTrims;       // stored manual trims, matched to panels by key
    GradientMethod PanelGradientMethod = GradientMethod::BuiltIn; // how panels are flattened
    int PanelGradientDegree = 2;                                  // polynomial degree of the panel gradient model
    bool PanelGradientDivide = false;                             // divide the gradient out instead of subtracting it
    bool PanelGradientLocal = false;                              // add the local part of the gradient model
    double PanelGradientSmoothing = 0.3; // smoothing handed to the outside gradient tool (clamped 0..1 there)
    double EdgeCropFraction = 0.025;     // fraction of each panel side cropped before warping (clamped 0..0.2 there)

    // A short text for people: "TAN, 100%, feather 18%, edge crop 2.5%, panel grad deg 2", in the culture.
    std::string Describe(const NumberCulture& culture) const;
    // The recipe key: "Mosaic(GnomonicTan,1,0.18,True,...,[trims])", numbers in the culture.
    std::string ToString(const NumberCulture& culture) const;

    // The flags, the whole numbers and the methods compare exactly, the four fractions within 1e-6, the trims
    // (none counting as an empty list) position by position.
    bool operator==(const MosaicOptions& other) const;
};

// Combines only what equality compares exactly, and the number of trims, so options equal within the tolerance
// hash alike.
struct MosaicOptionsHash {
    std::size_t operator()(const MosaicOptions& options) const noexcept;
};

} // namespace halvorn
