/*
 * Maps between picture pixels and sky directions through a plane tangent to the celestial sphere,
 * and fits that mapping to matched points. PixelToSky multiplies the pixel offset by the CD matrix
 * and deprojects the plane point; SkyToPixel projects first and then applies the inverse matrix.
 * The two projections share one forward and one inverse helper and differ in a radial factor and a
 * distance function. Fit repeats AffineFit, which projects the sky points, builds normal equations
 * and has Solve3 solve them, and then measures the result with RmsPixels. Steps that can fail hand
 * back an empty optional.
 */
#include "sky/Wcs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace halvorn {

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;
// Below this the projection denominator (the cosine of the distance from the tangent point, plus one for the
// stereographic projection) is treated as zero.
constexpr double ProjectionFloor = 1e-12;
// An absolute limit, which suits matrices with elements near 1; AffineFit scales its equations to
// meet that.
constexpr double PivotFloor = 1e-12;
constexpr int MaxFitPasses = 10;
// The fit stops once the reference pixel lands this close (radians) to the tangent point.
constexpr double FitConverged = 1e-15;

// Right ascension brought into [0, 2 pi). A tiny negative remainder plus 2 pi rounds to 2 pi itself, which is
// taken as 0 so that the range holds.
double Wrap(double ra) {
    // fmod keeps the sign of its argument, so the remainder lies in (-2 pi, 2 pi) and one added
    // turn is enough: -0.5 becomes about 5.783.
    double wrapped = std::fmod(ra, TwoPi);
    if (wrapped < 0) {
        wrapped += TwoPi;
    }
    return wrapped >= TwoPi ? 0 : wrapped;
}

// The standard coordinates shared by both azimuthal projections; scale is the projection's radial factor.
std::optional<PlanePoint> Azimuthal(double dec0, double dec, double delta, double scale) {
    const double cosDec = std::cos(dec);
    const double xi = scale * cosDec * std::sin(delta);
    const double eta = scale * (std::sin(dec) * std::cos(dec0) - std::cos(delta) * std::sin(dec0) * cosDec);
    // Callers get finite coordinates or none, so a fit can add them up without a further check.
    if (!std::isfinite(xi) || !std::isfinite(eta)) {
        return std::nullopt;
    }
    return PlanePoint{.Xi = xi, .Eta = eta};
}

// The inverse of an azimuthal projection, given the angular distance c of the point from the tangent point.
template <typename DistanceOf>
SkyPoint Deproject(double ra0, double dec0, double xi, double eta, DistanceOf distanceOf) {
    const double rho = std::sqrt(xi * xi + eta * eta);
    // The centre has no direction and would divide by zero below, so the tangent point itself is
    // returned. A non-finite rho takes the same way out.
    if (rho == 0 || !std::isfinite(rho)) {
        return {.Ra = Wrap(ra0), .Dec = dec0};
    }
    const double c = distanceOf(rho);
    const double sinC = std::sin(c);
    const double cosC = std::cos(c);
    const double sinDec0 = std::sin(dec0);
    const double cosDec0 = std::cos(dec0);
    // Rounding can carry the sine just past 1 near a pole, where asin would return NaN.
    const double sinDec = std::clamp(cosC * sinDec0 + eta * sinC * cosDec0 / rho, -1.0, 1.0);
    // atan2 takes the two parts undivided, so points across the pole land in the right quadrant,
    // up to half a turn from ra0.
    const double ra = ra0 + std::atan2(xi * sinC, rho * cosDec0 * cosC - eta * sinDec0 * sinC);
    return {.Ra = Wrap(ra), .Dec = std::asin(sinDec)};
}

// The larger of a running maximum and two magnitudes; a NaN anywhere makes it NaN for good, so that a pair
// with an unknown position fails the fit instead of being dropped silently by std::max.
double MaxMagnitude(double largest, double a, double b) {
    if (std::isnan(largest) || std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::max({largest, std::abs(a), std::abs(b)});
}

} // namespace

Wcs::Wcs(const Matrix2& cd, double refRa, double refDec, double refX, double refY)
    : m_cd(cd), m_refRa(refRa), m_refDec(refDec), m_refX(refX), m_refY(refY) {}

double Wcs::Det() const {
    return m_cd[0][0] * m_cd[1][1] - m_cd[0][1] * m_cd[1][0];
}

int Wcs::Parity() const {
    const double det = Det();
    if (det < 0) {
        return 1;
    }
    return det > 0 ? -1 : 0;
}

double Wcs::RotationDegrees() const {
    const double det = Det();
    if (det == 0 || !std::isfinite(det)) {
        return 0;
    }
    // Dividing by the determinant cancels the sign that a mirrored axis brings: for s > 0, both
    // [[-s, 0], [0, s]] and [[s, 0], [0, s]] give 0 degrees.
    const double degrees = std::atan2(-m_cd[0][1] / det, m_cd[0][0] / det) * DegreesPerRadian;
    // The inner remainder may be negative; the added turn lifts it and the outer fmod takes off
    // any excess: -90 becomes 270, and 30 goes through 390 back to 30.
    return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
}

SkyPoint Wcs::PixelToSky(double x, double y) const {
    const double dx = x - m_refX;
    const double dy = y - m_refY;
    return TanDeproject(m_refRa, m_refDec, m_cd[0][0] * dx + m_cd[0][1] * dy, m_cd[1][0] * dx + m_cd[1][1] * dy);
}

std::optional<PixelPoint> Wcs::SkyToPixel(double ra, double dec) const {
    const auto plane = TanProject(m_refRa, m_refDec, ra, dec);
    const double det = Det();
    // Elements near 1e-5 radians per pixel give a determinant near 1e-10, so a fixed floor could
    // turn down usable matrices. Only exact zero and non-finite values count as singular.
    if (!plane || det == 0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    // Cramer's rule for the 2x2 system. With Cd = [[-1e-5, 0], [0, 1e-5]] and (xi, eta) = (-0.001,
    // 0) the determinant is -1e-10 and X comes out as RefX + 100.
    return PixelPoint{.X = (plane->Xi * m_cd[1][1] - plane->Eta * m_cd[0][1]) / det + m_refX,
                      .Y = (-m_cd[1][0] * plane->Xi + m_cd[0][0] * plane->Eta) / det + m_refY};
}

std::optional<PlanePoint> Wcs::TanProject(double ra0, double dec0, double ra, double dec) {
    const double delta = ra - ra0;
    const double den = std::sin(dec0) * std::sin(dec) + std::cos(dec0) * std::cos(dec) * std::cos(delta);
    // den is the cosine of the angle between the two directions. The negated comparison also turns
    // down NaN, which den <= ProjectionFloor would let through.
    if (!(den > ProjectionFloor)) {
        return std::nullopt;
    }
    return Azimuthal(dec0, dec, delta, 1 / den);
}

SkyPoint Wcs::TanDeproject(double ra0, double dec0, double xi, double eta) {
    // The plane radius is the tangent of the distance: rho = 1 stands for 45 degrees.
    return Deproject(ra0, dec0, xi, eta, [](double rho) { return std::atan(rho); });
}

std::optional<PlanePoint> Wcs::StgProject(double ra0, double dec0, double ra, double dec) {
    const double delta = ra - ra0;
    // One plus the cosine of the distance reaches zero only at the antipode, so points past 90
    // degrees project as well.
    const double den = 1 + std::sin(dec0) * std::sin(dec) + std::cos(dec0) * std::cos(dec) * std::cos(delta);
    if (!(den > ProjectionFloor)) {
        return std::nullopt;
    }
    return Azimuthal(dec0, dec, delta, 2 / den);
}

SkyPoint Wcs::StgDeproject(double ra0, double dec0, double xi, double eta) {
    // The radius is 2 tan(c / 2), matching the factor 2 / den: a point 90 degrees away has den = 1
    // and rho = 2, and 2 atan(1) leads back to 90 degrees.
    return Deproject(ra0, dec0, xi, eta, [](double rho) { return 2 * std::atan(rho / 2); });
}

// Both arguments are copies that the elimination overwrites, so AffineFit can pass the same matrix
// twice.
std::optional<Wcs::Vector3> Wcs::Solve3(Matrix3 a, Vector3 b) {
    for (int i = 0; i < 3; ++i) {
        // Taking the largest remaining element of the column as pivot keeps each factor at 1 or
        // less in magnitude, which limits the growth of rounding errors.
        int pivot = i;
        for (int r = i + 1; r < 3; ++r) {
            if (std::abs(a[r][i]) > std::abs(a[pivot][i])) {
                pivot = r;
            }
        }
        if (!(std::abs(a[pivot][i]) > PivotFloor)) {
            return std::nullopt;
        }
        std::swap(a[pivot], a[i]);
        // The right-hand side has to follow its row.
        std::swap(b[pivot], b[i]);
        for (int j = i + 1; j < 3; ++j) {
            const double factor = a[j][i] / a[i][i];
            for (int k = i; k < 3; ++k) {
                a[j][k] -= factor * a[i][k];
            }
            b[j] -= factor * b[i];
        }
    }
    // Back substitution runs from the last unknown up, so each row has a single unknown left to
    // find.
    Vector3 x{};
    for (int i = 2; i >= 0; --i) {
        double sum = b[i];
        for (int k = i + 1; k < 3; ++k) {
            sum -= a[i][k] * x[k];
        }
        x[i] = sum / a[i][i];
    }
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) {
        return std::nullopt;
    }
    return x;
}

std::optional<Wcs::AffineResult> Wcs::AffineFit(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky,
                                                PixelPoint reference, SkyPoint tangent) {
    if (pixels.size() != sky.size()) {
        return std::nullopt;
    }
    struct Kept {
        double Dx, Dy, Xi, Eta;
    };
    std::vector<Kept> kept;
    kept.reserve(pixels.size());
    double scale = 0;
    for (size_t k = 0; k < pixels.size(); ++k) {
        const auto plane = TanProject(tangent.Ra, tangent.Dec, sky[k].Ra, sky[k].Dec);
        if (!plane) {
            continue;
        }
        const Kept pair{pixels[k].X - reference.X, pixels[k].Y - reference.Y, plane->Xi, plane->Eta};
        scale = MaxMagnitude(scale, pair.Dx, pair.Dy);
        kept.push_back(pair);
    }
    // Three unknowns per coordinate need at least three pairs. A scale of 0 means that the kept
    // pixels all sit on the reference; NaN fails the comparison too.
    if (kept.size() <= 2 || !(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }

    // Offsets are divided by the largest one so that the normal equations stay well scaled for any picture size.
    Matrix3 normal{};
    Vector3 xiSums{};
    Vector3 etaSums{};
    for (const auto& pair : kept) {
        // The constant 1 makes the third unknown the plane position at zero offset, which is where
        // the reference pixel lands.
        const Vector3 row{pair.Dx / scale, pair.Dy / scale, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                normal[i][j] += row[i] * row[j];
            }
            xiSums[i] += pair.Xi * row[i];
            etaSums[i] += pair.Eta * row[i];
        }
    }
    // Dividing both sides by the count leaves the solution unchanged and keeps the matrix elements
    // within [-1, 1], so the pivot limit does not depend on the number of pairs.
    const double count = static_cast<double>(kept.size());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            normal[i][j] /= count;
        }
        xiSums[i] /= count;
        etaSums[i] /= count;
    }
    // xi and eta are separate fits over one matrix. Pixels on a single line make it singular,
    // which the pivot test in Solve3 is there to catch.
    const auto a = Solve3(normal, xiSums);
    const auto c = Solve3(normal, etaSums);
    if (!a || !c) {
        return std::nullopt;
    }
    // The slopes belong to offsets divided by scale, so they are divided by it again to become
    // radians per pixel: 0.01 at scale 2000 is 5e-6. The constant terms need no such step.
    return AffineResult{.Cd = {{{(*a)[0] / scale, (*a)[1] / scale}, {(*c)[0] / scale, (*c)[1] / scale}}},
                        .Xi0 = (*a)[2],
                        .Eta0 = (*c)[2]};
}

std::optional<double> Wcs::RmsPixels(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky) const {
    if (pixels.size() != sky.size()) {
        return std::nullopt;
    }
    double sum = 0;
    size_t mapped = 0;
    for (size_t k = 0; k < pixels.size(); ++k) {
        const auto position = SkyToPixel(sky[k].Ra, sky[k].Dec);
        if (!position) {
            continue;
        }
        const double dx = position->X - pixels[k].X;
        const double dy = position->Y - pixels[k].Y;
        sum += dx * dx + dy * dy;
        ++mapped;
    }
    if (mapped == 0) {
        return std::nullopt;
    }
    // Pairs that do not map count neither in the sum nor in the mean: misses of (3, 4) and (0, 0)
    // pixels give sqrt(25 / 2), about 3.54.
    return std::sqrt(sum / static_cast<double>(mapped));
}

std::optional<Wcs::FitResult> Wcs::Fit(std::span<const PixelPoint> pixels, std::span<const SkyPoint> sky,
                                       PixelPoint reference, SkyPoint tangentGuess) {
    if (pixels.size() != sky.size() || pixels.size() <= 2) {
        return std::nullopt;
    }
    // Each pass fits about the current tangent point and then moves it to where the reference pixel landed; at
    // the fixed point the reference pixel lands on the tangent point itself.
    SkyPoint tangent = tangentGuess;
    std::optional<AffineResult> pass;
    // The count is a cap, not a failure: if no pass meets FitConverged, the last one is used.
    for (int passIndex = 0; passIndex < MaxFitPasses; ++passIndex) {
        pass = AffineFit(pixels, sky, reference, tangent);
        if (!pass) {
            return std::nullopt;
        }
        // Moving before the test lets the final tangent point include the last pass's step.
        tangent = TanDeproject(tangent.Ra, tangent.Dec, pass->Xi0, pass->Eta0);
        if (std::max(std::abs(pass->Xi0), std::abs(pass->Eta0)) < FitConverged) {
            break;
        }
    }
    const Wcs solution(pass->Cd, Wrap(tangent.Ra), tangent.Dec, reference.X, reference.Y);
    const double det = solution.Det();
    if (det == 0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    const auto rms = solution.RmsPixels(pixels, sky);
    if (!rms) {
        return std::nullopt;
    }
    return FitResult{.Solution = solution, .RmsPixels = *rms};
}

std::string Wcs::ToString() const {
    return fmt::format("Wcs(Cd=[[{}, {}], [{}, {}]] RefRa={} RefDec={} RefX={} RefY={})", m_cd[0][0], m_cd[0][1],
                       m_cd[1][0], m_cd[1][1], m_refRa, m_refDec, m_refX, m_refY);
}

std::string Wcs::AffineResult::ToString() const {
    return fmt::format("AffineResult(Cd=[[{}, {}], [{}, {}]] Xi0={} Eta0={})", Cd[0][0], Cd[0][1], Cd[1][0], Cd[1][1],
                       Xi0, Eta0);
}

std::string Wcs::FitResult::ToString() const {
    return fmt::format("FitResult(Solution={} RmsPixels={})", Solution.ToString(), RmsPixels);
}

} // namespace halvorn
