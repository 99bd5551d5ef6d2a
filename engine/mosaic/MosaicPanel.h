#pragma once

#include "measure/Star.h"
#include "mosaic/MosaicPanelTrim.h"
#include "mosaic/PanelDistortionWarp.h"
#include "registration/SimilarityTransform.h"
#include "sky/PixelPoint.h"
#include "sky/PlateSolution.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

// The float planes of one panel: one (mono) or three (red, green, blue), width x height each, rows bottom-up.
using PanelPlanes = std::vector<std::vector<float>>;

// One panel of a mosaic: a stacked picture's metadata, sky solution and stars, its manual trim and its placement on
// the canvas. The pixels are not kept: LoadPlanes reads them again when the stitcher needs them, so many large
// panels never sit in memory together. Mutable: planning, alignment and trims write into it.
class MosaicPanel {
public:
    std::string Path;       // file the panel was read from
    std::string Label;      // display name (target and filter, or the caller's label)
    std::string SourcePath; // the panel's source file; Path for panels read from a file
    std::optional<PlateSolution> Plate;
    std::vector<Star> Stars; // isolated stars, panel pixels
    std::function<PanelPlanes(std::stop_token)> LoadPlanes = [](std::stop_token) { return PanelPlanes{}; };
    PanelDistortionWarp Distortion = PanelDistortionWarp::Identity(); // residual correction, canvas pixels
    std::vector<PixelPoint> Footprint; // the four corners on the canvas, y from the bottom (for drawing); or none
    double TotalExposure = 0;          // the stack's EXPTIME, seconds; 0 when unknown
    double Noise = 0;                  // background noise of the green (or only) plane
    double Brightness = 0;
    double Contrast = 0;
    double Background = 0;
    double RedCyan = 0;
    double BlueYellow = 0;
    double Saturation = 1;
    double TiltY = 0;
    double TiltX = 0;
    int Width = 0;
    int Height = 0;
    int PlaneCount = 1;
    int FrameCount = 0;       // the stack's NCOMBINE; 0 when unknown
    bool IsPicture = false;   // an ordinary picture (JPEG, PNG) rather than a FITS stack
    bool HasCoverage = false; // a well-covered rectangle was read from the header
    int CoverageX0 = 0;       // that rectangle, inclusive, panel pixels
    int CoverageY0 = 0;
    int CoverageX1 = 0;
    int CoverageY1 = 0;
    SimilarityTransform CanvasRefinement = SimilarityTransform::Identity(); // sky-projected to refined canvas position
    int BoundsX0 = 0; // inclusive canvas rectangle the panel may cover
    int BoundsY0 = 0;
    int BoundsX1 = 0;
    int BoundsY1 = 0;

    // True when the panel has a sky solution that can place pixels.
    bool IsSolved() const { return Plate && Plate->HasWcs(); }
    // Seconds per frame; 0 without a frame count or an exposure.
    double ExposurePerFrame() const;
    // Any trim value away from neutral by more than 1e-4.
    bool HasManualTrim() const;
    void ResetTrim();
    // The trim keyed "#index:" and the label (the path when the label is blank).
    MosaicPanelTrim ToPanelTrim(int index) const;
    // Copies the eight values; the key is not stored.
    void ApplyPanelTrim(const MosaicPanelTrim& trim);

    // The trims of the trimmed panels, keyed by their position in this list.
    static std::vector<MosaicPanelTrim> ExportPanelTrims(std::span<const std::shared_ptr<MosaicPanel>> panels);
    // Resets every panel, then gives each the first trim whose key names it (ignoring ASCII case): "#i:label",
    // the label, the path, "#i" or any key starting "#i:".
    static void ImportPanelTrims(std::span<const std::shared_ptr<MosaicPanel>> panels,
                                 const std::optional<std::vector<MosaicPanelTrim>>& trims);

    // Sky-projected canvas position to the refined one: the refinement, then the distortion.
    PixelPoint ApplyCanvasRefinement(double x, double y) const;
    // The inverse: the distortion's inverse, then the refinement's.
    PixelPoint InverseCanvasRefinement(double x, double y) const;

private:
    std::string LabelOrPath() const;
};

} // namespace halvorn
