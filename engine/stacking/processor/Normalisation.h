#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

struct Prepared;

// Normalisation: planes brought to the reference's sky and brightness, tile medians and the sky polynomial.

// Each plane minus its sky and times the frame's scale (or minus the reference's sky when not normalising),
// then minus the frame's sky polynomial when it has one.
void Normalise(std::vector<FloatBuffer>& planes, int width, int height, const Prepared& prepared,
               std::span<const double> referencePlaneSky, bool normalize);

// Medians of 16 x 16 samples per tile (NaN below 128 finite samples), rows x columns, row-major.
std::vector<float> ComputeTileMediansCpu(std::span<const float> plane, int width, int height, int tileSize,
                                         int& tileRows, int& tileCols);

void SubtractSkyPolyCpu(std::span<float> plane, int width, int height, const SkyPolynomial2D& polynomial);

// The resampler's undershoot guard per plane, at least 3 x 0.001 counts (`dataUnit` is one count).
std::vector<float> Undershoot(double noise, double scale, int planes, double dataUnit = 1);

} // namespace halvorn::processor
