/*
 * Checks the planes, gains and sky levels of a stack once, at construction, and keeps the levels
 * in single precision for the per-sample arithmetic. ApplyRow then sends a run of samples through
 * ApplyEight in blocks and the remainder through ApplyFilled, which give the same bits, so the
 * place where a run is split does not show in the result.
 */
#include "display/ColourBalance.h"

#include "common/FloatLanes.h"

#include <fmt/format.h>

#include <cassert>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr std::size_t ColourPlanes = 3;
constexpr std::size_t GreenPlane = 1;

constexpr std::size_t Lanes = 8;


// ColourBalance::ApplyRow's samples, eight at a time; compiled for AVX2 and for any x86-64, the copy chosen when the
// program loads.
[[gnu::target_clones("avx2", "default")]] void BalanceSamples(const ColourBalance& balance, std::size_t channel,
                                                              const float* values, std::size_t count, float fill,
                                                              float* out) {
    std::size_t x = 0;
    // For 19 samples the blocks start at 0 and 8, and the loop below takes samples 16 to 18
    // singly.
    for (; x + Lanes <= count; x += Lanes) {
        *FloatsAt(out + x) = balance.ApplyEight(channel, *FloatsAt(values + x), fill);
    }
    for (; x < count; ++x) {
        out[x] = balance.ApplyFilled(channel, values[x], fill);
    }
}

} // namespace

void ColourBalance::ApplyRow(std::size_t channel, std::span<const float> values, float fill,
                             std::span<float> out) const {
    assert(out.size() >= values.size() && (channel < m_gains.size() || !m_colour));
    // A mono balance ignores the channel, so any number is accepted and 0 is passed on.
    BalanceSamples(*this, m_colour ? channel : 0, values.data(), values.size(), fill, out.data());
}

void ColourBalance::CheckPlanes(std::span<const std::span<const float>> planes, int width, int height) {
    // Tested before the casts below, which would turn a negative size into a huge one; a size of
    // zero passes and needs no samples.
    if (width < 0 || height < 0) {
        throw std::invalid_argument(fmt::format("A picture of {} x {} pixels has no samples to use.", width, height));
    }
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, more than an int holds.
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const auto& plane : planes) {
        if (plane.size() < samples) {
            throw std::invalid_argument(
                fmt::format("A plane of {} samples is too short for {} x {} pixels.", plane.size(), width, height));
        }
    }
}

ColourBalance::ColourBalance(std::span<const std::span<const float>> planes, int width, int height,
                             std::span<const double> gains, std::span<const double> skies) {
    const std::size_t planeCount = planes.size();
    if (planeCount != 1 && planeCount != ColourPlanes) {
        throw std::invalid_argument(fmt::format("A stack has one or three planes, not {}.", planeCount));
    }
    // The loop below indexes both lists by plane, so their lengths must be settled first.
    if (gains.size() != planeCount || skies.size() != planeCount) {
        throw std::invalid_argument(fmt::format("{} planes need as many gains and sky levels, not {} and {}.",
                                                planeCount, gains.size(), skies.size()));
    }
    CheckPlanes(planes, width, height);
    m_colour = planeCount == ColourPlanes;
    // A mono stack keeps the default gains and skies, which Apply does not read; the values passed
    // in are checked for their count only.
    if (!m_colour) {
        return;
    }
    for (std::size_t c = 0; c < ColourPlanes; ++c) {
        m_gains[c] = static_cast<float>(gains[c]);
        m_skies[c] = static_cast<float>(skies[c]);
    }
    // With a green sky of 100, a red sky of 80 and a red gain of 1.5, a red sample of 90 becomes
    // (90 - 80) x 1.5 + 100 = 115, and one at its own sky of 80 lands on 100.
    m_reference = m_skies[GreenPlane];
}

} // namespace halvorn
