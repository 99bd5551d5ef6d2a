#pragma once

#include "catalog/CatalogTable.h"
#include "catalog/ConstellationFigure.h"
#include "sky/V3.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

class Wcs;

// The stick figures of the 88 constellations and their projection into a solved picture: each line followed along
// great circles in steps of about 20 pixels, projected, clipped to the picture rectangle (x from -0.5 to
// width - 0.5, y likewise, edges included) and cut where the projection fails.
class ConstellationCatalog {
public:
    // A projected segment clipped to the picture: where it enters, where it leaves, and whether it reaches its end.
    struct Clipped {
        PixelPoint Start;
        PixelPoint End;
        bool ReachesEnd = false;
    };

    // One entry of a projected polyline: a point, or none where the line breaks.
    using Entry = std::optional<PixelPoint>;

    // The figures of the table "constellations.csv" ("abbr;name;lines", the lines "ra,dec ra,dec|..." in
    // degrees); malformed points, polylines and lines are skipped. Throws std::runtime_error
    // "Missing embedded constellations.csv" when the table is missing.
    static std::vector<ConstellationFigure> Load(const CatalogTables& tables);

    // The figures compiled into the engine, loaded on first use: concurrent first users wait for the one load, and
    // a failed load throws the same error on every use.
    static const std::vector<ConstellationFigure>& Shared();

    // The figures with a piece in a width x height picture, in their order. centre is the picture centre's
    // direction, radiusRad the radius of the sky circle worth examining, degreesPerPixel the picture's scale.
    static std::vector<ConstellationMark> InFrame(std::span<const ConstellationFigure> figures, const Wcs& wcs,
                                                  int width, int height, const V3& centre, double radiusRad,
                                                  double degreesPerPixel);

    // The point a fraction t along the great circle from a to b, `angle` apart.
    static V3 Slerp(const V3& a, const V3& b, double angle, double t);

    // The runs of consecutive points inside the picture, each of at least two points, handed to emit in order.
    static void Pieces(std::span<const Entry> entries, int width, int height,
                       const std::function<void(std::vector<PixelPoint>)>& emit);

    static bool InsideFrame(const PixelPoint& point, int width, int height);

    // The part of the segment inside the picture rectangle (Liang-Barsky), or none.
    static std::optional<Clipped> Clip(const PixelPoint& p0, const PixelPoint& p1, int width, int height);
};

} // namespace halvorn
