#include "measure/MoffatPsf.h"

#include "common/AsciiCase.h"
#include "measure/DataPlane.h"
#include "measure/Stats.h"
#include "pictures/BayerLayout.h"
#include "pictures/FitsImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t MostStarsFitted = 1000;
constexpr std::size_t FewestStarsFitted = 5;
constexpr double BoxPerSize = 1.5;
constexpr double SmallestSize = 3; // pixels: the box never gets smaller than 1.5 x this
constexpr double StepsPerBox = 10; // the grid step is a tenth of the box in whole pixels, at least one
constexpr std::size_t FewestSamples = 10;
constexpr std::size_t UsualSamples = 144;
constexpr double SmallestStartWidth = 0.5; // pixels
constexpr double WidthSpread = 1.001;      // keeps the two start widths apart, so the angle has a gradient
constexpr double LeastExplained = 0.9;     // R^2 below this rejects a fit
constexpr double SmallestWidth = 0.05;     // pixels
constexpr int MostIterations = 50;
constexpr double StartLambda = 1e-3;
constexpr double LargestLambda = 1e10;
constexpr double SmallestLambda = 1e-9;
constexpr double LambdaFactor = 10;
constexpr double ConvergedShare = 1e-10; // a step that lowers the cost by no more than this share ends the fit
constexpr double SmallestDiagonal = 1e-12;
constexpr double SingularPivot = 1e-300;

// A column or row index for the bilinear corners: inside 0 ... extent - 1 whatever the coordinate (NaN gives 0).
int CornerIndex(double floored, int extent) {
    if (!(floored >= 0)) {
        return 0;
    }
    return floored > extent - 1 ? extent - 1 : static_cast<int>(floored);
}

// The profile's terms at one sample, shared by the model, the cost and the Jacobian.
struct Axes {
    double Cos = 1;
    double Sin = 0;
    double InvA1Sq = 1;
    double InvA2Sq = 1;

    explicit Axes(const MoffatPsf::Parameters& p)
        : Cos(std::cos(p[MoffatPsf::Angle])), Sin(std::sin(p[MoffatPsf::Angle])),
          InvA1Sq(1 / (p[MoffatPsf::Width1] * p[MoffatPsf::Width1])),
          InvA2Sq(1 / (p[MoffatPsf::Width2] * p[MoffatPsf::Width2])) {}
};

double ModelWith(const MoffatPsf::Parameters& p, const Axes& axes, double x, double y) {
    const double dx = x - p[MoffatPsf::OffsetX];
    const double dy = y - p[MoffatPsf::OffsetY];
    const double u = dx * axes.Cos + dy * axes.Sin;
    const double v = -dx * axes.Sin + dy * axes.Cos;
    const double q = 1 + u * u * axes.InvA1Sq + v * v * axes.InvA2Sq;
    const double q2 = q * q;
    return p[MoffatPsf::Amplitude] / (q2 * q2) + p[MoffatPsf::Background];
}

// The trial step's bounds: the centre stays in the box, the widths stay positive and at most half the box's
// diagonal, the amplitude is not negative.
void Bound(MoffatPsf::Parameters& p, double box) {
    const double half = box / 2;
    const double widest = box * std::sqrt(2.0) / 2;
    p[MoffatPsf::OffsetX] = std::clamp(p[MoffatPsf::OffsetX], -half, half);
    p[MoffatPsf::OffsetY] = std::clamp(p[MoffatPsf::OffsetY], -half, half);
    p[MoffatPsf::Width1] = std::clamp(std::abs(p[MoffatPsf::Width1]), SmallestWidth, widest);
    p[MoffatPsf::Width2] = std::clamp(std::abs(p[MoffatPsf::Width2]), SmallestWidth, widest);
    p[MoffatPsf::Amplitude] = std::max(0.0, p[MoffatPsf::Amplitude]);
}

// J^T J and J^T r of the current parameters over all samples.
void NormalEquations(const MoffatPsf::Parameters& p, std::span<const double> xs, std::span<const double> ys,
                     std::span<const double> values, MoffatPsf::NormalMatrix& normal, MoffatPsf::Parameters& gradient) {
    constexpr int n = MoffatPsf::ParameterCount;
    normal.fill(0);
    gradient.fill(0);
    const Axes axes(p);
    const double amplitude = p[MoffatPsf::Amplitude];
    const double a1 = p[MoffatPsf::Width1];
    const double a2 = p[MoffatPsf::Width2];
    const double invA1Cubed = axes.InvA1Sq / a1;
    const double invA2Cubed = axes.InvA2Sq / a2;
    for (std::size_t s = 0; s < values.size(); ++s) {
        const double dx = xs[s] - p[MoffatPsf::OffsetX];
        const double dy = ys[s] - p[MoffatPsf::OffsetY];
        const double u = dx * axes.Cos + dy * axes.Sin;
        const double v = -dx * axes.Sin + dy * axes.Cos;
        const double q = 1 + u * u * axes.InvA1Sq + v * v * axes.InvA2Sq;
        const double q2 = q * q;
        const double profile = 1 / (q2 * q2);
        const double residual = values[s] - (amplitude * profile + p[MoffatPsf::Background]);
        const double g = -MoffatPsf::Beta * amplitude * profile / q;
        MoffatPsf::Parameters row{};
        row[MoffatPsf::Amplitude] = profile;
        row[MoffatPsf::Background] = 1;
        row[MoffatPsf::OffsetX] = g * (2 * v * axes.Sin * axes.InvA2Sq - 2 * u * axes.Cos * axes.InvA1Sq);
        row[MoffatPsf::OffsetY] = g * (-2 * v * axes.Cos * axes.InvA2Sq - 2 * u * axes.Sin * axes.InvA1Sq);
        row[MoffatPsf::Width1] = g * (-2 * u * u * invA1Cubed);
        row[MoffatPsf::Width2] = g * (-2 * v * v * invA2Cubed);
        row[MoffatPsf::Angle] = g * (2 * u * v * (axes.InvA1Sq - axes.InvA2Sq));
        for (int i = 0; i < n; ++i) {
            const double ri = row[static_cast<std::size_t>(i)];
            for (int j = i; j < n; ++j) {
                normal[static_cast<std::size_t>(i * n + j)] += ri * row[static_cast<std::size_t>(j)];
            }
            gradient[static_cast<std::size_t>(i)] += ri * residual;
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            normal[static_cast<std::size_t>(i * n + j)] = normal[static_cast<std::size_t>(j * n + i)];
        }
    }
}

bool RowOrderBottomUp(const FitsHeader& header) {
    const auto found = header.find("ROWORDER");
    return found != header.end() && ContainsIgnoringCase(found->second, "BOTTOM");
}

} // namespace

const double MoffatPsf::FwhmFactor = 2 * std::sqrt(std::pow(2.0, 1 / MoffatPsf::Beta) - 1);

std::string MoffatMeasure::ToString() const {
    return fmt::format("MoffatMeasure(Fwhm={} Eccentricity={} Count={})", Fwhm, Eccentricity, Count);
}

std::string MoffatFit::ToString() const {
    return fmt::format("MoffatFit(FwhmMajor={} FwhmMinor={})", FwhmMajor, FwhmMinor);
}

MoffatPsf::Plane MoffatPsf::Plane::Of(const FitsImage& image) {
    if (!image.Raw.empty() && image.RawWidth > 0) {
        const std::size_t width = static_cast<std::size_t>(image.RawWidth);
        const std::size_t height = image.Raw.size() / width;
        // A mosaic taller than an int can count cannot come from a reader (they refuse such frames); hold it anyway.
        const int rows =
            static_cast<int>(std::min<std::size_t>(height, static_cast<std::size_t>(std::numeric_limits<int>::max())));
        return Plane{.Samples = std::span<const float>(image.Raw.data(), width * static_cast<std::size_t>(rows)),
                     .Width = image.RawWidth,
                     .Height = rows,
                     .GreenParity = MoffatPsf::GreenParity(image.Header, rows),
                     .IsMosaic = true};
    }
    const DataPlane data = DataPlane::Of(image);
    return Plane{.Samples = data.Samples, .Width = data.Width, .Height = data.Height};
}

double MoffatPsf::Plane::Value(int row, int column) const {
    const auto at = [&](int y, int x) {
        return static_cast<double>(
            Samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]);
    };
    if (!IsMosaic) {
        return at(row, column);
    }
    const int up = std::max(0, row - 1);
    const int down = std::min(Height - 1, row + 1);
    const int left = std::max(0, column - 1);
    const int right = std::min(Width - 1, column + 1);
    const double centre = at(row, column);
    const double edges = at(up, column) + at(down, column) + at(row, left) + at(row, right);
    const double diagonals = at(up, left) + at(up, right) + at(down, left) + at(down, right);
    if ((row + column) % 2 == GreenParity) {
        // Green: five greens (centre and diagonals); the edge neighbours are two reds and two blues.
        return ((centre + diagonals) / 5 + edges * 0.5) / 3;
    }
    // Red or blue: four greens on the edges, four of the other colour on the diagonals.
    return (edges * 0.25 + centre + diagonals * 0.25) / 3;
}

int MoffatPsf::GreenParity(const FitsHeader& header, int mosaicHeight) {
    const std::optional<BayerLayout> declared = BayerLayout::From(header);
    const BayerLayout layout = declared.value_or(BayerLayout{}); // RGGB when the header names no pattern
    // Red's diagonal is not green.
    int parity = (layout.RedRow + layout.RedCol + 1) % 2;
    // Rows stored bottom-up move the pattern by one row only when the mosaic has an even number of rows. The
    // declared layout is already turned for bottom-up rows whatever the height; the default is not turned.
    const bool bottomUp = RowOrderBottomUp(header);
    const bool turned = declared.has_value() && bottomUp;
    const bool shouldTurn = bottomUp && mosaicHeight % 2 == 0;
    if (turned != shouldTurn) {
        parity = 1 - parity;
    }
    return parity;
}

std::optional<MoffatMeasure> MoffatPsf::Measure(const FitsImage& image, std::span<const Star> stars,
                                                double saturation) {
    const Plane plane = Plane::Of(image);
    const int scale = plane.IsMosaic ? 2 : 1;
    // On the mosaic a binned pixel (x, y) covers mosaic columns 2x, 2x + 1 and rows 2y, 2y + 1: its centre lies at
    // (2x + 0.5, 2y + 0.5).
    const double shift = (scale - 1) * 0.5;
    const std::size_t stride = std::max<std::size_t>(1, (stars.size() + MostStarsFitted - 1) / MostStarsFitted);
    const std::size_t chosen = (stars.size() + stride - 1) / stride;
    std::vector<std::optional<MoffatFit>> fits(chosen);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chosen), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const Star& star = stars[i * stride];
            fits[i] = Fit(plane, scale * star.X + shift, scale * star.Y + shift, scale * star.Fwhm, star.Background,
                          saturation);
        }
    });

    std::vector<double> sizes;
    std::vector<double> eccentricities;
    for (const std::optional<MoffatFit>& fit : fits) {
        if (!fit) {
            continue;
        }
        sizes.push_back(std::sqrt(fit->FwhmMajor * fit->FwhmMinor) / scale);
        const double axisRatio = fit->FwhmMinor / fit->FwhmMajor;
        eccentricities.push_back(std::sqrt(1 - axisRatio * axisRatio));
    }
    if (sizes.size() < FewestStarsFitted) {
        return std::nullopt;
    }
    const int count = static_cast<int>(sizes.size());
    return MoffatMeasure{.Fwhm = Stats::Median(std::span<double>(sizes)),
                         .Eccentricity = Stats::Median(std::span<double>(eccentricities)),
                         .Count = count};
}

std::optional<MoffatFit> MoffatPsf::Fit(const Plane& plane, double cx, double cy, double size, double background,
                                        double saturation) {
    const double box = BoxPerSize * std::max(SmallestSize, size);
    const double half = box / 2;
    const double lowX = cx - half;
    const double lowY = cy - half;
    // Written so that a NaN centre or size fails too: a star whose box is cut by the edge is not fitted.
    if (!(lowX >= 0 && lowY >= 0 && lowX + box <= plane.Width - 1 && lowY + box <= plane.Height - 1)) {
        return std::nullopt;
    }

    // The samples are the pixels themselves, on a grid through the pixel nearest the centre (every pixel in boxes
    // up to 20 pixels wide). Values interpolated between pixels would be a blurred copy of the star: fitted, they
    // widen a 2-pixel star by a fifth and lend round stars a false eccentricity of about 0.1.
    const double step = std::max(1.0, std::floor(box / StepsPerBox));
    const double nearX = std::nearbyint(cx);
    const double nearY = std::nearbyint(cy);
    const double startX = nearX - std::floor((nearX - lowX) / step) * step;
    const double startY = nearY - std::floor((nearY - lowY) / step) * step;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> values;
    xs.reserve(UsualSamples);
    ys.reserve(UsualSamples);
    values.reserve(UsualSamples);
    for (int j = 0;; ++j) {
        const double y = startY + j * step;
        if (!(y < lowY + box)) {
            break;
        }
        for (int i = 0;; ++i) {
            const double x = startX + i * step;
            if (!(x < lowX + box)) {
                break;
            }
            const double value = plane.Value(static_cast<int>(y), static_cast<int>(x));
            // A saturated sample would flatten the fitted core; a NaN sample would spoil the whole fit.
            if (!(value < saturation)) {
                continue;
            }
            xs.push_back(x - cx);
            ys.push_back(y - cy);
            values.push_back(value);
        }
    }
    if (values.size() < FewestSamples) {
        return std::nullopt;
    }

    // Start widths from the intensity moments above the background.
    double sumW = 0;
    double sumXx = 0;
    double sumYy = 0;
    for (std::size_t s = 0; s < values.size(); ++s) {
        const double w = values[s] - background;
        if (w > 0) {
            sumW += w;
            sumXx += xs[s] * xs[s] * w;
            sumYy += ys[s] * ys[s] * w;
        }
    }
    const double sigmaX =
        std::clamp(sumW > 0 && sumXx > 0 ? std::sqrt(sumXx / sumW) : box / 3, SmallestStartWidth, box);
    const double sigmaY =
        std::clamp(sumW > 0 && sumYy > 0 ? std::sqrt(sumYy / sumW) : box / 3, SmallestStartWidth, box);
    Parameters p{};
    p[Amplitude] = std::max(0.0, Bilinear(plane, cx, cy) - background);
    p[Background] = background;
    p[OffsetX] = 0;
    p[OffsetY] = 0;
    p[Width1] = std::max(sigmaX, sigmaY) * WidthSpread;
    p[Width2] = std::min(sigmaX, sigmaY);
    p[Angle] = 0;
    Solve(p, xs, ys, values, box);

    double mean = 0;
    for (const double value : values) {
        mean += value;
    }
    mean /= static_cast<double>(values.size());
    double spread = 0;
    for (const double value : values) {
        spread += (value - mean) * (value - mean);
    }
    const double explained = 1 - Cost(p, xs, ys, values) / spread;
    // Written so that a NaN anywhere rejects the fit.
    if (!(spread > 0 && explained >= LeastExplained)) {
        return std::nullopt;
    }
    const double major = std::max(p[Width1], p[Width2]) * FwhmFactor;
    const double minor = std::min(p[Width1], p[Width2]) * FwhmFactor;
    if (!(major > 0 && minor > 0)) {
        return std::nullopt;
    }
    return MoffatFit{.FwhmMajor = major, .FwhmMinor = minor};
}

double MoffatPsf::Model(const Parameters& parameters, double dx, double dy) {
    return ModelWith(parameters, Axes(parameters), dx, dy);
}

double MoffatPsf::Cost(const Parameters& parameters, std::span<const double> dx, std::span<const double> dy,
                       std::span<const double> values) {
    const Axes axes(parameters);
    double cost = 0;
    for (std::size_t s = 0; s < values.size(); ++s) {
        const double residual = values[s] - ModelWith(parameters, axes, dx[s], dy[s]);
        cost += residual * residual;
    }
    return cost;
}

void MoffatPsf::Solve(Parameters& parameters, std::span<const double> dx, std::span<const double> dy,
                      std::span<const double> values, double box) {
    double lambda = StartLambda;
    double cost = Cost(parameters, dx, dy, values);
    NormalMatrix normal{};
    Parameters gradient{};
    for (int iteration = 0; iteration < MostIterations; ++iteration) {
        NormalEquations(parameters, dx, dy, values, normal, gradient);
        bool accepted = false;
        // Raise the damping until a step lowers the cost; lambda carries over to the next iteration.
        while (lambda < LargestLambda) {
            if (const std::optional<Parameters> step = SolveDamped(normal, gradient, lambda)) {
                Parameters trial = parameters;
                for (std::size_t i = 0; i < trial.size(); ++i) {
                    trial[i] += (*step)[i];
                }
                Bound(trial, box);
                const double trialCost = Cost(trial, dx, dy, values);
                if (trialCost < cost) {
                    parameters = trial;
                    const double previous = cost;
                    cost = trialCost;
                    if (previous - trialCost <= ConvergedShare * previous) {
                        return;
                    }
                    lambda = std::max(SmallestLambda, lambda / LambdaFactor);
                    accepted = true;
                    break;
                }
            }
            lambda *= LambdaFactor;
        }
        if (!accepted) {
            return;
        }
    }
}

std::optional<MoffatPsf::Parameters> MoffatPsf::SolveDamped(const NormalMatrix& normal, const Parameters& gradient,
                                                            double lambda) {
    constexpr int n = ParameterCount;
    constexpr int columns = n + 1;
    std::array<double, static_cast<std::size_t>(n * columns)> a{};
    const auto at = [&](int row, int column) -> double& { return a[static_cast<std::size_t>(row * columns + column)]; };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            at(i, j) = normal[static_cast<std::size_t>(i * n + j)];
        }
        at(i, n) = gradient[static_cast<std::size_t>(i)];
        at(i, i) += std::max(SmallestDiagonal, at(i, i)) * lambda;
    }
    for (int column = 0; column < n; ++column) {
        int pivotRow = column;
        double largest = std::abs(at(column, column));
        for (int row = column + 1; row < n; ++row) {
            if (std::abs(at(row, column)) > largest) {
                largest = std::abs(at(row, column));
                pivotRow = row;
            }
        }
        // Written so that a NaN pivot counts as singular too.
        if (!(largest >= SingularPivot)) {
            return std::nullopt;
        }
        if (pivotRow != column) {
            for (int j = 0; j < columns; ++j) {
                std::swap(at(column, j), at(pivotRow, j));
            }
        }
        for (int row = 0; row < n; ++row) {
            if (row == column) {
                continue;
            }
            const double factor = at(row, column) / at(column, column);
            if (factor == 0) {
                continue;
            }
            for (int j = column; j < columns; ++j) {
                at(row, j) -= factor * at(column, j);
            }
        }
    }
    Parameters step{};
    for (int i = 0; i < n; ++i) {
        step[static_cast<std::size_t>(i)] = at(i, n) / at(i, i);
    }
    return step;
}

double MoffatPsf::Bilinear(const Plane& plane, double x, double y) {
    if (plane.Width <= 0 || plane.Height <= 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const int ix = CornerIndex(floorX, plane.Width);
    const int iy = CornerIndex(floorY, plane.Height);
    const int nextX = std::min(ix + 1, plane.Width - 1);
    const int nextY = std::min(iy + 1, plane.Height - 1);
    const double fx = x - ix;
    const double fy = y - iy;
    const double p = plane.Value(iy, ix);
    const double q = plane.Value(iy, nextX);
    const double r = plane.Value(nextY, ix);
    const double s = plane.Value(nextY, nextX);
    return (1 - fy) * ((1 - fx) * p + fx * q) + fy * ((1 - fx) * r + fx * s);
}

} // namespace halvorn
