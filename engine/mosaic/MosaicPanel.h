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
#include <string_view>
#include <vector>

namespace halvorn {

// The float planes of one panel: one (mono) or three (red, green, blue), width x height each, rows bottom-up.
using PanelPlanes = std::vector<std::vector<float>>;

// Where a panel's sky solution came from: its file's header, a blind solve with the star database, or the stars it
// shares with a solved neighbour; None while it has none.
enum class PanelPlateSource { None, Header, Solved, Neighbour };

// "none", "header", "solved" or "neighbour".
std::string_view PanelPlateSourceName(PanelPlateSource source);

// One panel of a mosaic: a stacked picture's metadata, sky solution and stars, its manual trim and its placement on
// the canvas. The pixels are not kept: LoadPlanes reads them again when the stitcher needs them, so many large
// panels never sit in memory together. Mutable: planning, alignment and trims write into it.
class MosaicPanel {
public:
    std::string Path;       // file the panel was read from
    std::string Label;      // display name (target and filter, or the caller's label)
    std::string SourcePath; // the panel's source file; Path for panels read from a file
    std::optional<PlateSolution> Plate;
    PanelPlateSource PlateSource = PanelPlateSource::None;
    bool SolveTried = false; // the star database was asked for a solution (and found none while Plate is empty)
    bool HasData = true;     // some pixel inside the panel's edges holds data; a panel without is never placed
    std::vector<Star> Stars; // isolated stars, panel pixels
    std::function<PanelPlanes(std::stop_token)> LoadPlanes = [](std::stop_token) { return PanelPlanes{}; };
    PanelDistortionWarp Distortion = PanelDistortionWarp::Identity(); // residual correction, canvas pixels
    // The four corners on the canvas as the picture is shown, rows counted from the top (canvas row H - 1 - y); or
    // none.
    std::vector<PixelPoint> Footprint;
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
    // True when the mosaic can use the panel: it is solved and holds data.
    bool IsPlaceable() const { return HasData && IsSolved(); }
    // Why the mosaic cannot use the panel, as a clause for "Left out: <name> (<reason>)"; none when it can.
    std::optional<std::string> WhyNotPlaceable() const;
    // The panel as messages name it: its label, else its file's name, else "panel <number>" (1-based).
    std::string Name(std::size_t number) const;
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
