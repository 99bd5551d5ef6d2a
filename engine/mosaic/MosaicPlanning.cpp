/*
 * Turns a list of panels into a canvas: its centre, scale, rotation, parity and size. Panels
 * without a sky solution first try to borrow one from a solved neighbour through shared stars, and
 * those solutions are written into the panels themselves. The placeable panels then vote on the
 * canvas's orientation, and their outlines are projected through a provisional layout to find the
 * extent. The final layout is centred on that extent, kept within the size limit, and passed to
 * overlap alignment and the bounds update.
 */
#include "mosaic/MosaicPlanning.h"

#include "common/OperationErrors.h"
#include "mosaic/OverlapAlignment.h"
#include "registration/StarRegistration.h"
#include "sky/Wcs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double RadiansPerArcsec = 4.84813681109536e-6;
constexpr double MinScaleFactor = 0.25;
constexpr double MaxScaleFactor = 2;
constexpr int MinLimit = 2048;
constexpr int MaxLimit = 24000;
// Added once to the whole extent, so about half of it falls on each side.
constexpr double CanvasMargin = 8;
constexpr double MinCanvasSide = 64;
// Neighbour matching: registration settings, and how many matched stars the sky fit takes.
constexpr int NeighbourMinStars = 8;
constexpr int NeighbourQuadStars = 90;
constexpr int NeighbourMaxStars = 1200;
constexpr double NeighbourMinScale = 0.9;
constexpr double NeighbourMaxScale = 1.1;
constexpr int NeighbourMinMatches = 8;
constexpr double NeighbourTolerancePx = 6.5;
constexpr std::size_t NeighbourFitStars = 80;

double DegreesOf(double radians) {
    return radians / RadiansPerDegree;
}

// The smallest even number at least ceil(side) + 2, and at least 64.
int CanvasSide(double side) {
    // A side of 1000.2 gives 1001 + 2 = 1003, which is odd and becomes 1004.
    int value = static_cast<int>(std::ceil(side)) + 2;
    value += value % 2;
    return std::max(value, static_cast<int>(MinCanvasSide));
}

// U's solution from a solved neighbour S, when their stars register.
std::optional<PlateSolution> SolveFromNeighbour(const MosaicPanel& unsolved, const MosaicPanel& solved) {
    // The solved panel's stars are the reference, so the resulting transform runs from the
    // unsolved panel's pixels to the neighbour's.
    StarRegistration registration(solved.Stars, NeighbourQuadStars, NeighbourMaxStars);
    const std::optional<RegistrationResult> registered = registration.Register(
        unsolved.Stars, NeighbourMinScale, NeighbourMaxScale, NeighbourMinMatches, NeighbourTolerancePx);
    if (!registered) {
        return std::nullopt;
    }
    const Wcs neighbour = solved.Plate->ToWcs();
    const SimilarityTransform& toNeighbour = registered->Transform;
    std::vector<PixelPoint> pixels;
    std::vector<SkyPoint> skies;
    // Takes the first stars of the list, matched or not: each sky position comes through the
    // transform and the neighbour's solution, so a star needs no counterpart there.
    for (std::size_t k = 0; k < unsolved.Stars.size() && k < NeighbourFitStars; ++k) {
        const PixelPoint pixel{unsolved.Stars[k].X, unsolved.Stars[k].Y};
        const PixelPoint onNeighbour = toNeighbour.Apply(pixel);
        pixels.push_back(pixel);
        skies.push_back(neighbour.PixelToSky(onNeighbour.X, onNeighbour.Y));
    }
    // Pixel centres lie on whole numbers, so the middle of 100 columns is 49.5.
    const PixelPoint centre{(unsolved.Width - 1) / 2.0, (unsolved.Height - 1) / 2.0};
    const PixelPoint centreOnNeighbour = toNeighbour.Apply(centre);
    const std::optional<Wcs::FitResult> fit =
        Wcs::Fit(pixels, skies, centre, neighbour.PixelToSky(centreOnNeighbour.X, centreOnNeighbour.Y));
    if (!fit) {
        return std::nullopt;
    }
    const Wcs& wcs = fit->Solution;
    // The determinant is a pixel's area in square radians and its root the pixel's side. Its sign
    // only tells the parity, hence the absolute value.
    const double scaleArcsec = std::sqrt(std::abs(wcs.Det())) / RadiansPerArcsec;
    // The field of view is in degrees: 1800 columns at 2 arcsec each span 1 degree.
    return PlateSolution{.RaDeg = DegreesOf(wcs.RefRa()),
                         .DecDeg = DegreesOf(wcs.RefDec()),
                         .PixelScaleArcsec = scaleArcsec,
                         .RotationDeg = wcs.RotationDegrees(),
                         .FovWidthDeg = scaleArcsec * unsolved.Width / 3600,
                         .FovHeightDeg = scaleArcsec * unsolved.Height / 3600,
                         .SensorWidth = unsolved.Width,
                         .SensorHeight = unsolved.Height,
                         .CdXX = wcs.Cd()[0][0],
                         .CdXY = wcs.Cd()[0][1],
                         .CdYX = wcs.Cd()[1][0],
                         .CdYY = wcs.Cd()[1][1]};
}

} // namespace

// Repeats its passes so that a solution can travel along a chain: if only A is solved, B can
// borrow from A and C from B, even where C shares no stars with A. A panel that gained a solution
// is skipped from then on, and a pass that solves nothing ends the loop.
void EnsurePanelCoordinates(const std::vector<std::shared_ptr<MosaicPanel>>& panels) {
    bool solvedSome = true;
    while (solvedSome) {
        solvedSome = false;
        for (const std::shared_ptr<MosaicPanel>& unsolved : panels) {
            // With fewer than 8 stars the 8 matches that registration asks for cannot be reached.
            if (unsolved->IsSolved() || !unsolved->HasData || unsolved->Stars.size() < NeighbourMinStars) {
                continue;
            }
            // The first neighbour in list order that registers is used, not the best one. It may
            // itself have been solved earlier in this pass.
            for (const std::shared_ptr<MosaicPanel>& solved : panels) {
                if (!solved->IsPlaceable() || solved->Stars.size() < NeighbourMinStars) {
                    continue;
                }
                if (std::optional<PlateSolution> plate = SolveFromNeighbour(*unsolved, *solved)) {
                    unsolved->Plate = *plate;
                    unsolved->PlateSource = PanelPlateSource::Neighbour;
                    solvedSome = true;
                    break;
                }
            }
        }
    }
}

std::string LeftOutText(const std::vector<std::shared_ptr<MosaicPanel>>& panels) {
    std::string text;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        if (const std::optional<std::string> reason = panels[i]->WhyNotPlaceable()) {
            // The number is the 1-based place in the full list, so it still fits the caller's
            // order when other panels are placeable.
            text += (text.empty() ? "Left out: " : "; ") + panels[i]->Name(i + 1) + " (" + *reason + ")";
        }
    }
    // Stays empty when every panel is placeable, so no lone full stop appears.
    return text.empty() ? text : text + ".";
}

MosaicLayout PlanLayout(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options) {
    if (panels.empty()) {
        throw std::invalid_argument("At least one panel is required.");
    }
    // Must come before the filter below, because a borrowed solution can make a panel placeable.
    EnsurePanelCoordinates(panels);
    // Borrowed pointers: the shared pointers in the caller's list keep the panels alive.
    std::vector<const MosaicPanel*> solved;
    for (const std::shared_ptr<MosaicPanel>& panel : panels) {
        if (panel->IsPlaceable()) {
            solved.push_back(panel.get());
        }
    }
    if (solved.empty()) {
        throw InvalidOperation("None of the panels could be plate-solved or aligned by stars. " +
                               LeftOutText(panels));
    }

    // The centre is the mean of unit vectors, because right ascension wraps: 359 and 1 degrees
    // would average to 180 as plain numbers, but as vectors they give 0.
    double sx = 0;
    double sy = 0;
    double sz = 0;
    for (const MosaicPanel* panel : solved) {
        const double ra = panel->Plate->RaDeg * RadiansPerDegree;
        const double dec = panel->Plate->DecDeg * RadiansPerDegree;
        sx += std::cos(ra) * std::cos(dec);
        sy += std::sin(ra) * std::cos(dec);
        sz += std::sin(dec);
    }
    const double length = std::sqrt(sx * sx + sy * sy + sz * sz);
    double ra0 = std::atan2(sy, sx);
    if (ra0 < 0) {
        ra0 += 2 * std::numbers::pi;
    }
    // Directions that cancel out leave almost no length to divide by, so the declination falls
    // back to 0. The clamp keeps rounding from pushing the sine past 1, where asin gives NaN.
    const double dec0 = length > 1e-9 ? std::asin(std::clamp(sz / length, -1.0, 1.0)) : 0;

    std::vector<double> scales;
    for (const MosaicPanel* panel : solved) {
        scales.push_back(panel->Plate->PixelScaleArcsec);
    }
    std::sort(scales.begin(), scales.end());
    const double factor = std::clamp(options.ScaleFactor, MinScaleFactor, MaxScaleFactor);
    // The middle entry, or the upper of the two middle ones for an even count. A larger factor
    // means finer pixels: 1.5 arcsec with factor 2 becomes 0.75.
    double scale = scales[scales.size() / 2] / factor * RadiansPerArcsec;

    // An axial mean: panels turned by half a turn (a meridian flip) agree on the canvas's orientation.
    double sin2 = 0;
    double cos2 = 0;
    // Undoes the matrix built for the canvas plate below, where CdXX is -scale * cos and CdYX is
    // scale * sin. Parity changes only the other two terms, so mirrored panels give the same
    // angle.
    const auto angleOf = [](const PlateSolution& plate) { return std::atan2(plate.CdYX, -plate.CdXX); };
    for (const MosaicPanel* panel : solved) {
        // Doubling makes half a turn a full one: 10 and 190 degrees both become 20, and halving
        // the mean gives 10.
        const double theta = angleOf(*panel->Plate);
        sin2 += std::sin(2 * theta);
        cos2 += std::cos(2 * theta);
    }
    double rotation = 0.5 * std::atan2(sin2, cos2);
    // The halved angle cannot tell a direction from its opposite, so the first panel decides: if
    // it stands at 190 degrees and the mean is 10, the canvas turns to 190.
    if (std::cos(rotation - angleOf(*solved[0]->Plate)) < 0) {
        rotation += std::numbers::pi;
    }
    // The canvas takes the panels' parity, so their rows run the way its rows do and a panel is never mirrored
    // onto it: the parity most panels have, the first panel's on a tie.
    int mirrored = 0;
    for (const MosaicPanel* panel : solved) {
        mirrored += panel->Plate->ToWcs().Det() > 0 ? 1 : -1;
    }
    const bool mirror = mirrored != 0 ? mirrored > 0 : solved[0]->Plate->ToWcs().Det() > 0;
    // The canvas matrix below has determinant -flip * scale * scale, so a flip of -1 gives the
    // positive sign counted as mirrored above.
    const double flip = mirror ? -1 : 1;

    // Serves only to project outlines and turn their middle back into sky. The extent's size and
    // middle are all that is read from it, so a 1 x 1 canvas will do.
    MosaicLayout provisional{.Panels = {},
                             .Plate = {},
                             .CenterRa = ra0,
                             .CenterDec = dec0,
                             .Scale = scale,
                             .Rotation = rotation,
                             .Mirrored = mirror,
                             .Width = 1,
                             .Height = 1,
                             .Projection = options.Projection};
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const MosaicPanel* panel : solved) {
        const Wcs wcs = panel->Plate->ToWcs();
        const double w = panel->Width;
        const double h = panel->Height;
        // Edge midpoints join the corners because a projected edge can bow outwards past the line
        // between its ends.
        const PixelPoint points[] = {{0, 0},     {w - 1, 0},     {w - 1, h - 1}, {0, h - 1},
                                     {w / 2, 0}, {w / 2, h - 1}, {0, h / 2},     {w - 1, h / 2}};
        for (const PixelPoint& point : points) {
            const SkyPoint sky = wcs.PixelToSky(point.X, point.Y);
            // A point that does not project is left out of the extent.
            if (const std::optional<PixelPoint> pixel = provisional.SkyToMosaicPixel(sky.Ra, sky.Dec)) {
                minX = std::min(minX, pixel->X);
                maxX = std::max(maxX, pixel->X);
                minY = std::min(minY, pixel->Y);
                maxY = std::max(maxY, pixel->Y);
            }
        }
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
        // No corner projected (solutions with NaN terms): a canvas about the provisional centre.
        minX = maxX = minY = maxY = 0;
    }
    // The extent's middle replaces the mean direction as the centre, so panels bunched on one side
    // do not leave the canvas lopsided.
    const SkyPoint centre = provisional.MosaicPixelToSky((minX + maxX) / 2, (minY + maxY) / 2);

    // An extent of 1000 pixels becomes 1008 with the margin, and CanvasSide makes it 1010.
    double columns = std::max(MinCanvasSide, maxX - minX + CanvasMargin);
    double rows = std::max(MinCanvasSide, maxY - minY + CanvasMargin);
    const double largest = std::max(columns, rows);
    const int limit = std::clamp(options.MaxOutputDimension, MinLimit, MaxLimit);
    if (largest > limit) {
        // The larger side becomes the limit exactly: a division that lands a hair above it would round the canvas
        // up by two more pixels.
        const double shrink = largest / limit;
        // Fewer pixels must cover the same sky, so each grows: 24000 x 8000 under a limit of 12000
        // doubles the scale and gives 12000 x 4000.
        scale *= shrink;
        const bool wider = columns >= rows;
        columns = wider ? limit : columns / shrink;
        rows = wider ? rows / shrink : limit;
    }
    const int width = CanvasSide(columns);
    const int height = CanvasSide(rows);

    double rotationDeg = std::fmod(DegreesOf(rotation), 360.0);
    if (rotationDeg < 0) {
        rotationDeg += 360;
    }
    // A tiny negative angle plus 360 can round to exactly 360, which would leave the range 0 up to
    // but not including 360.
    if (rotationDeg >= 360) {
        rotationDeg = 0;
    }
    // Units differ by field: angles and field of view are in degrees, the pixel scale is in
    // arcseconds, and the matrix terms are in radians per pixel.
    const PlateSolution plate{.RaDeg = DegreesOf(centre.Ra),
                              .DecDeg = DegreesOf(centre.Dec),
                              .PixelScaleArcsec = scale / RadiansPerArcsec,
                              .RotationDeg = rotationDeg,
                              .FovWidthDeg = DegreesOf(width * scale),
                              .FovHeightDeg = DegreesOf(height * scale),
                              .SensorWidth = width,
                              .SensorHeight = height,
                              .CdXX = -scale * std::cos(rotation),
                              .CdXY = flip * scale * std::sin(rotation),
                              .CdYX = scale * std::sin(rotation),
                              .CdYY = flip * scale * std::cos(rotation)};
    // Carries all input panels, including those that cannot be placed, in the caller's order.
    MosaicLayout layout{.Panels = panels,
                        .Plate = plate,
                        .CenterRa = centre.Ra,
                        .CenterDec = centre.Dec,
                        .Scale = scale,
                        .Rotation = rotation,
                        .Mirrored = mirror,
                        .Width = width,
                        .Height = height,
                        .Projection = options.Projection};
    // Alignment goes first, so the bounds are updated on the layout it leaves behind.
    RefineOverlapAlignment(layout, nullptr);
    UpdatePanelBounds(layout);
    return layout;
}

} // namespace halvorn::MosaicStitcher
