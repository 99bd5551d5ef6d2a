#pragma once

// The host's view of the records kernels exchange with it (kernels/DeviceTypes.h), with checks that C++ lays them
// out as OpenCL C does (natural alignment, no packing), so arrays of them are copied to and from the device as
// they are.

#include <cstddef>

namespace tarnwick::kernels {
#include "kernels/DeviceTypes.h"

static_assert(sizeof(int) == 4 && sizeof(float) == 4 && sizeof(double) == 8);
static_assert(sizeof(GpuStar) == 88 && alignof(GpuStar) == 8);
static_assert(offsetof(GpuStar, Flux) == 16 && offsetof(GpuStar, ApertureFlux) == 72 &&
              offsetof(GpuStar, Saturated) == 80);
static_assert(sizeof(SimilarityTransform) == 48 && offsetof(SimilarityTransform, Sy) == 40);
static_assert(sizeof(SkyPolynomial2D) == 40 && offsetof(SkyPolynomial2D, Width) == 24 &&
              offsetof(SkyPolynomial2D, ScaleY) == 36);
static_assert(sizeof(BayerKernelParams) == 44 && offsetof(BayerKernelParams, SecondGreenCol) == 40);
static_assert(sizeof(FloatPoint2D) == 8 && offsetof(FloatPoint2D, Y) == 4);

} // namespace tarnwick::kernels
