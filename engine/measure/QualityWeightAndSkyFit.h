#pragma once

#include "measure/SkyPolynomial2D.h"

#include <span>
#include <vector>

namespace halvorn {

// Host arithmetic both stackers share: how much a frame counts in a stack, and the fit of a frame's sky gradient
// against the reference's from tile medians. Pure functions; any thread may call them.
class QualityWeightAndSkyFit {
public:
    QualityWeightAndSkyFit() = delete;

    // The frame's integration weight relative to the reference: (referenceNoise / scaled frame noise)^2 times the
    // sharpness term (referenceFwhm / frameFwhm)^2 held to [0.15, 4] (left out when either size is not above 0).
    // The scaled noise frameNoise x frameScale is held at least at 0.001 x dataUnit, where dataUnit is one count of
    // the data: 1 for ADU, 1/65535 for data in 0 ... 1. 1 when weights are off.
    static double ComputeQualityWeight(double referenceNoise, double frameNoise, double frameScale,
                                       double referenceFwhm, double frameFwhm, bool useWeights, double dataUnit = 1);

    // True when a frame whose stars are `scale` times the reference's brightness stays within the dimming limit,
    // `maxDimming` times brighter or dimmer at most; a scale that is not a number never does.
    static bool WithinDimmingLimit(double scale, double maxDimming);

    // A robust (Huber, three passes) quadratic fit of frame minus reference tile medians (row-major, rows x cols
    // each; NaN or infinite tiles skipped) for a plane of width x height; zero coefficients with fewer than 16
    // usable tiles or when the first solve fails. Arrays shorter than rows x cols are an argument error.
    static SkyPolynomial2D FitDifferentialSkyPolynomial(std::span<const float> frameMedians,
                                                        std::span<const float> referenceMedians, int rows, int cols,
                                                        int tileSize, int width, int height);

    // Gaussian elimination with partial pivoting on a row-major 6 x 6 system, which it destroys. False (and the
    // solution untouched) when a pivot is below 1e-12.
    static bool Solve6x6(std::span<double, 36> matrix, std::span<double, 6> rhs, std::span<double, 6> solution);

    // The median of the values (mean of the two middle ones for an even count, in single precision), sorting them
    // in place with NaN first; the fallback for none.
    static float MedianInPlace(std::vector<float>& values, float fallback);
};

} // namespace halvorn
