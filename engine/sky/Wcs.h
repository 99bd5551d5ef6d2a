#pragma once

#include "sky/PixelPoint.h"
#include "sky/PlanePoint.h"
#include "sky/SkyPoint.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

// The one sky-projection model: a gnomonic (TAN) projection about the tangent point (RefRa, RefDec), with the CD
// matrix taking pixel offsets from the reference pixel (RefX, RefY) to standard coordinates:
//   xi = Cd[0][0] dx + Cd[0][1] dy,  eta = Cd[1][0] dx + Cd[1][1] dy,  dx = x - RefX, dy = y - RefY.
// Angles are radians, Cd is radians per pixel (FITS CD1_1, CD1_2, CD2_1, CD2_2 in radians) and pixels are
// 0-based with centres at integer values. Immutable: a changed solution is a new Wcs, so one may be shared by
// any number of threads. The projection functions allocate nothing.
class Wcs {
public:
    using Matrix2 = std::array<std::array<double, 2>, 2>;
    using Matrix3 = std::array<std::array<double, 3>, 3>;
    using Vector3 = std::array<double, 3>;

    // One linear least-squares fit about a fixed tangent point: the CD matrix and the standard coordinates
    // (Xi0, Eta0) where the reference pixel lands.
    struct AffineResult {
        Matrix2 Cd{};
        double Xi0 = 0;
        double Eta0 = 0;

        bool operator==(const AffineResult&) const = default;
        std::string ToString() const;
    };

    struct FitResult;

    Wcs(const Matrix2& cd, double refRa, double refDec, double refX, double refY);

    const Matrix2& Cd() const { return m_cd; }
    double RefRa() const { return m_refRa; }   // right ascension of the tangent point, radians
    double RefDec() const { return m_refDec; } // declination of the tangent point, radians
    double RefX() const { return m_refX; }     // column of the pixel that maps to the tangent point
    double RefY() const { return m_refY; }     // row of that pixel

    // The determinant of Cd.
    double Det() const;
    // +1 when Det < 0 (the sky as seen from inside the sphere, north up and east left), -1 when Det > 0 (a mirror
    // image of that), 0 when Det is 0 or NaN.
    int Parity() const;
    // The rotation of Cd in degrees, [0, 360); 0 for a singular or non-finite matrix.
    double RotationDegrees() const;

    // The sky direction of a pixel position. Never fails.
    SkyPoint PixelToSky(double x, double y) const;
    // The pixel position of a sky direction; none when the direction lies 90 degrees or more from the tangent
    // point or Cd has no inverse.
    std::optional<PixelPoint> SkyToPixel(double ra, double dec) const;

    // Gnomonic projection about (ra0, dec0); none for points 90 degrees or more from it.
    static std::optional<PlanePoint> TanProject(double ra0, double dec0, double ra, double dec);
    static SkyPoint TanDeproject(double ra0, double dec0, double xi, double eta);
    // Stereographic projection about (ra0, dec0); none only at the antipode of the tangent point.
    static std::optional<PlanePoint> StgProject(double ra0, double dec0, double ra, double dec);
    static SkyPoint StgDeproject(double ra0, double dec0, double xi, double eta);

    // Solves a x = b by Gaussian elimination with partial pivoting; none when a pivot is 1e-12 or smaller in
    // magnitude or the solution is not finite.
    static std::optional<Vector3> Solve3(Matrix3 a, Vector3 b);

    // Fits Cd and the landing point of the reference pixel to matched pixel and sky points (by index), projected
    // about a fixed tangent point. Needs more than two pairs that project and lists of equal length.
    static std::optional<AffineResult> AffineFit(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky,
                                                 PixelPoint reference, SkyPoint tangent);

    // The root-mean-square distance in pixels between the given pixels and where their sky points map; none when
    // the lists differ in length or no sky point maps.
    std::optional<double> RmsPixels(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky) const;

    // The full fit: repeated affine fits, each moving the tangent point to where the reference pixel landed, so
    // the result's tangent point is the sky position of the reference pixel.
    static std::optional<FitResult> Fit(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky,
                                        PixelPoint reference, SkyPoint tangentGuess);

    bool operator==(const Wcs&) const = default;
    std::string ToString() const;

private:
    Matrix2 m_cd;
    double m_refRa;
    double m_refDec;
    double m_refX;
    double m_refY;
};

// A fitted solution with its residual over the pairs it was fitted to.
struct Wcs::FitResult {
    Wcs Solution;
    double RmsPixels = 0; // root-mean-square residual, pixels

    bool operator==(const FitResult&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
