#pragma once

#include "catalog/AnnotationMarks.h"
#include "catalog/ConstellationFigure.h"
#include "sky/Wcs.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class SkyCatalog;
struct PlateSolution;

// Everything the views draw over a solved picture, in picture pixels: the catalogue objects in the field with their
// outlines (best rank first, at most 40), the named stars, the grid, the constellation figures, a compass and the
// caller's detected stars. Immutable; built on any thread from the read-only catalogue.
struct SkyAnnotations {
    int SensorWidth = 0;  // pixels
    int SensorHeight = 0; // pixels
    std::vector<DsoMark> Objects;
    std::vector<StarMark> Stars;
    std::vector<GridLine> Grid;
    double GridStepDeg = 0;
    std::vector<ConstellationMark> Constellations;
    std::vector<PixelPoint> Detected;
    CompassVectors Compass;
    std::optional<Wcs> Projection; // the sky model the marks were projected with

    // The annotations of a picture without a usable sky model: sizes 0, nothing in the lists.
    static const SkyAnnotations& Empty();

    // The annotations of the solved picture from the shared catalogue (or the given one) and the shared
    // constellation figures. Empty for a solution without a sky model, or whose centre or CD terms are not finite.
    static SkyAnnotations Build(const PlateSolution& solution, const SkyCatalog* catalog = nullptr,
                                std::span<const PixelPoint> detected = {});

    // Whether a solution can be projected: HasWcs, a height above 0, and a finite centre and CD matrix (HasWcs
    // counts a NaN term as present, which would turn every projection into NaN).
    static bool CanAnnotate(const PlateSolution& solution);

    // The same from the given catalogue and figures.
    static SkyAnnotations Build(const PlateSolution& solution, const SkyCatalog& catalog,
                                std::span<const ConstellationFigure> figures, std::span<const PixelPoint> detected);

    // A copy with the objects replaced by these marks, in their order.
    SkyAnnotations WithObjects(std::vector<DsoMark> objects) const;

    bool operator==(const SkyAnnotations&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
