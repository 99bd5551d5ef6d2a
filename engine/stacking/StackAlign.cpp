/*
 * Registers one picture's stars onto another's and redraws planes through the resulting kind of
 * transform, so that stacks of one size can be laid on each other. IsIdentity tells whether a
 * transform is small enough to skip the redraw. Resample masks the zeros of each plane and hands
 * the copy to Resampler row by row. No state is kept between calls.
 */
#include "stacking/StackAlign.h"

#include "registration/StarRegistration.h"
#include "stacking/Resampler.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double ScaleTolerance = 1e-4;
constexpr double RotationToleranceDeg = 0.02;
constexpr double ShiftTolerancePx = 0.25;
constexpr std::size_t BlockSamples = 65536;
// Finished pictures of one target are laid on each other at nearly the same scale and from close positions.
constexpr double RegisterMinScale = 0.98;
constexpr double RegisterMaxScale = 1.02;
constexpr double RegisterTolerancePx = 2;

// A copy of the plane in which every zero reads as no data.
FloatBuffer ZerosAsNoData(const FloatBuffer& plane) {
    // The copy is filled in parallel without locks, since each task writes only the indices of its
    // own range. Negative zero compares equal to 0 and becomes NaN too.
    FloatBuffer copy(plane.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, plane.size(), BlockSamples),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              copy[i] = plane[i] == 0 ? std::numeric_limits<float>::quiet_NaN() : plane[i];
                          }
                      });
    return copy;
}

} // namespace

bool StackAlign::IsIdentity(const SimilarityTransform& transform) {
    // The shift is judged by its length, not per axis: (0.2, 0.2) is 0.283 px long and fails the
    // 0.25 limit. A NaN in any term makes the answer false.
    return std::abs(transform.Scale() - 1) < ScaleTolerance &&
           std::abs(transform.RotationDegrees()) < RotationToleranceDeg &&
           std::hypot(transform.Br, transform.Bi) < ShiftTolerancePx;
}

std::vector<FloatBuffer> StackAlign::Resample(std::span<const FloatBuffer> planes, int width, int height,
                                              const SimilarityTransform& transform) {
    // Must come before the casts below, where a negative side would wrap to a huge unsigned count.
    if (width < 0 || height < 0) {
        throw std::invalid_argument(fmt::format("A picture cannot be {}x{} pixels.", width, height));
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const FloatBuffer& plane : planes) {
        if (plane.size() != count) {
            throw std::invalid_argument(fmt::format("A plane holds {} samples, not the {} of a {}x{} picture.",
                                                    plane.size(), count, width, height));
        }
    }
    // The offsets are 0 because these planes share the common grid, so one map serves them all.
    const SimilarityTransform sourceMap = Resampler::SourceOf(transform, 0, 0);
    std::vector<FloatBuffer> resampled;
    resampled.reserve(planes.size());
    for (const FloatBuffer& plane : planes) {
        // Source holds only a span, so this copy has to outlive the ResampleRows call.
        const FloatBuffer source = ZerosAsNoData(plane);
        FloatBuffer output(count);
        Resampler::ResampleRows({.Samples = source, .Width = width, .Height = height, .Map = sourceMap}, 0, height, 0,
                                width, output);
        resampled.push_back(std::move(output));
    }
    return resampled;
}

std::optional<RegistrationResult> StackAlign::Register(std::span<const Star> reference, std::span<const Star> picture,
                                                       int minMatches) {
    // A super-pixel stack against a full-resolution one differs in scale by a factor of two, far
    // outside the range passed here.
    StarRegistration registration(reference, StarRegistration::StandardQuadStars, StarRegistration::StandardMaxStars);
    return registration.Register(picture, RegisterMinScale, RegisterMaxScale, minMatches, RegisterTolerancePx);
}

} // namespace halvorn
