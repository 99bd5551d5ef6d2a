/*
 * Converts between sky directions and canvas pixels by way of the projection plane at the tangent
 * point. SkyToMosaicPixel projects, turns, scales and shifts to the canvas centre;
 * MosaicPixelToSky undoes these steps in reverse, so a change to one needs its counterpart in the
 * other.
 */
#include "mosaic/MosaicLayout.h"

#include "sky/Wcs.h"

#include <cmath>
#include <numbers>

namespace halvorn {

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

} // namespace

std::optional<PixelPoint> MosaicLayout::SkyToMosaicPixel(double ra, double dec) const {
    const std::optional<PlanePoint> plane = Projection == MosaicProjection::Stereographic
                                                ? Wcs::StgProject(CenterRa, CenterDec, ra, dec)
                                                : Wcs::TanProject(CenterRa, CenterDec, ra, dec);
    if (!plane) {
        return std::nullopt;
    }
    const double cosR = std::cos(Rotation);
    const double sinR = std::sin(Rotation);
    const double up = (plane->Xi * sinR + plane->Eta * cosR) / Scale;
    // Xi is negated because it grows to the east, which lies to the left when Rotation is 0. The
    // tangent point lands at (Width - 1) / 2, which is 49.5 for 100 columns.
    return PixelPoint{(-plane->Xi * cosR + plane->Eta * sinR) / Scale + (Width - 1) / 2.0,
                      (Mirrored ? -up : up) + (Height - 1) / 2.0};
}

SkyPoint MosaicLayout::MosaicPixelToSky(double x, double y) const {
    const double a = (x - (Width - 1) / 2.0) * Scale;
    const double d = (y - (Height - 1) / 2.0) * Scale * (Mirrored ? -1 : 1);
    const double cosR = std::cos(Rotation);
    const double sinR = std::sin(Rotation);
    // The turn with its sign flip is its own inverse, hence the same signs as in SkyToMosaicPixel.
    const double xi = -a * cosR + d * sinR;
    const double eta = a * sinR + d * cosR;
    return Projection == MosaicProjection::Stereographic ? Wcs::StgDeproject(CenterRa, CenterDec, xi, eta)
                                                         : Wcs::TanDeproject(CenterRa, CenterDec, xi, eta);
}

double MosaicLayout::FovWidthDeg() const {
    return Width * Scale * DegreesPerRadian;
}

double MosaicLayout::FovHeightDeg() const {
    return Height * Scale * DegreesPerRadian;
}

} // namespace halvorn
