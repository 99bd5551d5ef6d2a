#include "edit/EditLayer.h"

#include "common/Lanczos3.h"
#include "edit/SaturatingInt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

// The smallest picture a crop or a rotation makes, pixels a side.
constexpr int MinimumSide = 16;
// Below this the fraction of a sample position is taken as a whole pixel.
constexpr double WholePixel = 0.000001;
// The largest sample count any picture may have.
constexpr std::int64_t MaximumPixels = 2147483647;

std::size_t Index(std::int64_t storedRow, std::int64_t column, int width) {
    return static_cast<std::size_t>(storedRow * width + column);
}

// Fills each new plane row by row (new stored row, new column -> value).
template <typename Sample>
EditLayer::PlaneList Fill(const EditLayer::PlaneList& planes, int newWidth, int newHeight, const Sample& sample) {
    EditLayer::PlaneList result;
    result.reserve(planes.size());
    for (const auto& plane : planes) {
        std::vector<float> target(static_cast<std::size_t>(newWidth) * newHeight);
        tbb::parallel_for(tbb::blocked_range<int>(0, newHeight), [&](const auto& rows) {
            for (int row = rows.begin(); row < rows.end(); ++row) {
                for (int column = 0; column < newWidth; ++column) {
                    target[Index(row, column, newWidth)] = sample(plane, row, column);
                }
            }
        });
        result.push_back(std::move(target));
    }
    return result;
}

// The six Lanczos-3 weights of the taps at offsets k - 2 (k = 0..5) from a sample at fraction f (0..1) past a
// pixel: Lanczos3(f - (k - 2)), with its centre rule and reach. The six sines of one axis follow from two by the angle-sum rules, since
// the taps are whole pixels apart; sampling calls this for every output pixel, where twelve sines each would cost
// more than the filter itself.
constexpr double HalfRootThree = std::numbers::sqrt3 / 2;
// cos and sin of (k - 2) pi / 3 for the six taps.
constexpr double TapCos[6] = {-0.5, 0.5, 1, 0.5, -0.5, -1};
constexpr double TapSin[6] = {-HalfRootThree, -HalfRootThree, 0, HalfRootThree, HalfRootThree, 0};

void LanczosWeights(double f, float weights[6]) {
    const double a = std::numbers::pi * f;
    const double sinA = std::sin(a);
    const double sinThird = std::sin(a / 3);
    const double cosThird = std::cos(a / 3);
    for (int k = 0; k < 6; ++k) {
        const double x = f - (k - 2);
        const double ax = std::abs(x);
        if (ax < Lanczos3Centre) {
            weights[k] = 1.0f;
        } else if (ax >= Lanczos3Reach) {
            weights[k] = 0.0f;
        } else {
            // sin(pi x) = (-1)^k sin(a); sin(pi x / 3) = sin(a / 3 - (k - 2) pi / 3).
            const double sinX = (k % 2 == 0 ? sinA : -sinA);
            const double sinX3 = sinThird * TapCos[k] - cosThird * TapSin[k];
            const double p = std::numbers::pi * x;
            weights[k] = static_cast<float>(3 * sinX * sinX3 / (p * p));
        }
    }
}

// Where a Lanczos-3 sample falls, with its weights: worked out once per output pixel and used for every plane.
struct SamplePosition {
    int Ix = 0;
    int Iy = 0;
    double Fx = 0;
    double Fy = 0;
    bool Whole = false;   // on a pixel: its value is returned as stored
    bool Lanczos = false; // far enough from the edges for the 6 x 6 filter
    float Wx[6] = {};
    float Wy[6] = {};
    float Nx = 1;
    float Ny = 1;
};

SamplePosition Locate(int width, int height, double x, double y) {
    if (width <= 0 || height <= 0) {
        throw std::out_of_range("A plane without pixels has nothing to sample.");
    }
    // A NaN position has no place in the plane; it samples the first pixel's corner rather than nothing.
    if (std::isnan(x)) {
        x = 0;
    }
    if (std::isnan(y)) {
        y = 0;
    }
    if (x < 0 || x > width - 1 || y < 0 || y > height - 1) {
        x = std::clamp(x, 0.0, width - 1.0);
        y = std::clamp(y, 0.0, height - 1.0);
    }
    SamplePosition position;
    position.Ix = SaturatingInt(std::floor(x));
    position.Iy = SaturatingInt(std::floor(y));
    position.Fx = x - position.Ix;
    position.Fy = y - position.Iy;
    position.Whole = position.Fx < WholePixel && position.Fy < WholePixel;
    position.Lanczos =
        !position.Whole && position.Ix >= 2 && position.Iy >= 2 && position.Ix + 3 < width && position.Iy + 3 < height;
    if (position.Lanczos) {
        LanczosWeights(position.Fx, position.Wx);
        LanczosWeights(position.Fy, position.Wy);
        double sumX = 0;
        double sumY = 0;
        for (int k = 0; k < 6; ++k) {
            sumX += position.Wx[k];
            sumY += position.Wy[k];
        }
        position.Nx = sumX == 0 ? 1.0f : static_cast<float>(1 / sumX);
        position.Ny = sumY == 0 ? 1.0f : static_cast<float>(1 / sumY);
    }
    return position;
}

// Lanczos-3 that never rings darker than the bilinear value's four neighbours; bilinear near the edges.
float SampleAt(std::span<const float> plane, int width, int height, const SamplePosition& position, bool isStars) {
    const int ix = position.Ix;
    const int iy = position.Iy;
    if (position.Whole) {
        return plane[Index(iy, ix, width)];
    }
    const auto at = [&](int column, int row) {
        return plane[Index(std::clamp(row, 0, height - 1), std::clamp(column, 0, width - 1), width)];
    };
    const float va = at(ix, iy);
    const float vb = at(ix + 1, iy);
    const float vc = at(ix, iy + 1);
    const float vd = at(ix + 1, iy + 1);
    const double fx = position.Fx;
    const double fy = position.Fy;
    const float bilinear = static_cast<float>((static_cast<float>(vb - va) * fx + va) * (1 - fy) +
                                              (static_cast<float>(vd - vc) * fx + vc) * fy);
    float result = bilinear;
    if (position.Lanczos) {
        float sum = 0;
        for (int j = 0; j < 6; ++j) {
            const std::size_t rowStart = Index(iy - 2 + j, ix - 2, width);
            float rowSum = 0;
            for (int k = 0; k < 6; ++k) {
                rowSum += plane[rowStart + k] * position.Wx[k];
            }
            sum += rowSum * position.Nx * (position.Ny * position.Wy[j]);
        }
        const float lowest = std::min({va, vb, vc, vd});
        result = !std::isfinite(sum) || sum < lowest ? bilinear : sum;
    }
    if (isStars && (result < 0 || (result == 0 && std::signbit(result)))) {
        result = 0;
    }
    return result;
}

// Fills new planes by Lanczos-3 samples: position(new stored row, new column) gives where to sample every plane,
// or none for a pixel left 0.
template <typename Position>
EditLayer::PlaneList FillSampled(const EditLayer::PlaneList& planes, int width, int height, int newWidth, int newHeight,
                                 bool isStars, const Position& position) {
    // The zeroed planes are made side by side rather than one copied from another: at hundreds of megabytes each,
    // clearing them one after the other would take a good part of the whole resampling.
    EditLayer::PlaneList result(planes.size());
    tbb::parallel_for(std::size_t{0}, planes.size(), [&](std::size_t p) {
        result[p] = std::vector<float>(static_cast<std::size_t>(newWidth) * newHeight);
    });
    // Square tiles rather than whole rows: a turned row runs diagonally through thousands of source rows, so a
    // thread filling whole rows keeps missing the caches, while a tile's source patch stays in them. Every pixel is
    // computed on its own, so the tiling cannot change a value.
    constexpr int Tile = 64;
    tbb::parallel_for(tbb::blocked_range2d<int>(0, newHeight, Tile, 0, newWidth, Tile), [&](const auto& tile) {
        for (int row = tile.rows().begin(); row < tile.rows().end(); ++row) {
            for (int column = tile.cols().begin(); column < tile.cols().end(); ++column) {
                const std::optional<SamplePosition> at = position(row, column);
                if (!at) {
                    continue;
                }
                for (std::size_t p = 0; p < planes.size(); ++p) {
                    result[p][Index(row, column, newWidth)] = SampleAt(planes[p], width, height, *at, isStars);
                }
            }
        }
    });
    return result;
}

void CheckNewSize(int width, int height) {
    if (static_cast<std::int64_t>(width) * height > MaximumPixels) {
        throw std::invalid_argument("The picture would be too large: more than 2,147,483,647 pixels.");
    }
}

} // namespace

EditLayer::Transformed EditLayer::OrientPlanes(const PlaneList& planes, int width, int height, PictureTurn turn) {
    const bool quarter = turn == PictureTurn::RotateLeft90 || turn == PictureTurn::RotateRight90;
    const int newWidth = quarter ? height : width;
    const int newHeight = quarter ? width : height;
    const auto sample = [&](const std::vector<float>& plane, int storedRow, int tx) {
        const int ty = newHeight - 1 - storedRow;
        int sx = tx;
        int sy = ty;
        switch (turn) {
        case PictureTurn::RotateLeft90:
            sx = width - 1 - ty;
            sy = tx;
            break;
        case PictureTurn::RotateRight90:
            sx = ty;
            sy = height - 1 - tx;
            break;
        case PictureTurn::Rotate180:
            sx = width - 1 - tx;
            sy = height - 1 - ty;
            break;
        case PictureTurn::Mirror:
            sx = width - 1 - tx;
            break;
        case PictureTurn::Flip:
            sy = height - 1 - ty;
            break;
        }
        return plane[Index(height - 1 - sy, sx, width)];
    };
    return Transformed{Fill(planes, newWidth, newHeight, sample), newWidth, newHeight};
}

EditLayer::Transformed EditLayer::RotatePlanes(const PlaneList& planes, int width, int height, double angleDeg,
                                               bool isStars) {
    const double r = -angleDeg * std::numbers::pi / 180;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const int newWidth =
        std::max(MinimumSide, SaturatingInt(std::ceil(width * std::abs(c) + height * std::abs(s) - WholePixel)));
    const int newHeight =
        std::max(MinimumSide, SaturatingInt(std::ceil(width * std::abs(s) + height * std::abs(c) - WholePixel)));
    CheckNewSize(newWidth, newHeight);
    const double newCentreX = (newWidth - 1) / 2.0;
    const double newCentreY = (newHeight - 1) / 2.0;
    const double oldCentreX = (width - 1) / 2.0;
    const double oldCentreY = (height - 1) / 2.0;
    const auto position = [&](int storedRow, int column) -> std::optional<SamplePosition> {
        const double dx = column - newCentreX;
        const double dy = (newHeight - 1 - storedRow) - newCentreY;
        const double x = oldCentreX + dx * c - dy * s;
        const double storedY = height - 1 - (oldCentreY + dx * s + dy * c);
        // Written so that a NaN position counts as outside.
        if (!(x >= -0.5 && x <= width - 0.5 && storedY >= -0.5 && storedY <= height - 0.5)) {
            return std::nullopt;
        }
        return Locate(width, height, x, storedY);
    };
    return Transformed{FillSampled(planes, width, height, newWidth, newHeight, isStars, position), newWidth, newHeight};
}

EditLayer::Transformed EditLayer::CropPlanes(const PlaneList& planes, int width, int height, int x, int y,
                                             int cropWidth, int cropHeight) {
    const int x0 = std::clamp(x, 0, std::max(0, width - MinimumSide));
    const int y0 = std::clamp(y, 0, std::max(0, height - MinimumSide));
    if (width - x0 < MinimumSide || height - y0 < MinimumSide) {
        throw std::invalid_argument("The picture is too small to crop: at least 16 × 16 pixels are needed.");
    }
    const int newWidth = std::clamp(cropWidth, MinimumSide, width - x0);
    const int newHeight = std::clamp(cropHeight, MinimumSide, height - y0);
    const int firstStoredRow = height - y0 - newHeight;
    const auto sample = [&](const std::vector<float>& plane, int row, int column) {
        return plane[Index(row + firstStoredRow, x0 + column, width)];
    };
    return Transformed{Fill(planes, newWidth, newHeight, sample), newWidth, newHeight};
}

EditLayer::Transformed EditLayer::CropPlanes(const PlaneList& planes, int width, int height, double centreX,
                                             double centreY, int cropWidth, int cropHeight, double angleDeg,
                                             bool isStars) {
    double a = std::fmod(std::fmod(angleDeg, 360.0) + 540.0, 360.0) - 180.0;
    if (std::abs(a + 180) < 0.0001) {
        a = 180;
    }
    if (std::abs(a) < 0.0001) {
        return CropPlanes(planes, width, height, SaturatingInt(std::nearbyint(centreX - cropWidth / 2.0)),
                          SaturatingInt(std::nearbyint(centreY - cropHeight / 2.0)), cropWidth, cropHeight);
    }
    const int newWidth = std::max(MinimumSide, cropWidth);
    const int newHeight = std::max(MinimumSide, cropHeight);
    CheckNewSize(newWidth, newHeight);
    const double r = a * std::numbers::pi / 180;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const auto position = [&](int storedRow, int column) -> std::optional<SamplePosition> {
        const double dx = column - (newWidth - 1) / 2.0;
        const double dy = (newHeight - 1 - storedRow) - (newHeight - 1) / 2.0;
        const double x = (centreX - 0.5) + dx * c - dy * s;
        const double topDownY = (centreY - 0.5) + dx * s + dy * c;
        return Locate(width, height, x, height - 1 - topDownY);
    };
    return Transformed{FillSampled(planes, width, height, newWidth, newHeight, isStars, position), newWidth, newHeight};
}

float EditLayer::SampleLanczos3(std::span<const float> plane, int width, int height, double x, double y, bool isStars) {
    return SampleAt(plane, width, height, Locate(width, height, x, y), isStars);
}

} // namespace halvorn
