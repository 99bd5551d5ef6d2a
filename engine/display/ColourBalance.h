#pragma once

#include "common/FloatLanes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

namespace halvorn {

// The gain-balanced linear value of a stack sample: for three planes (red, green, blue) channel c becomes
// (value - sky_c) x gain_c + the green sky, in single precision, so that the channels share one sky and star colours
// come out white where the gains say so; a single (mono) plane passes unchanged. Gains and skies hold one entry per
// plane; another count, or a plane shorter than width x height, is a caller error (std::invalid_argument), so that
// the renders that build one never read past a plane.
class ColourBalance {
public:
    ColourBalance(std::span<const std::span<const float>> planes, int width, int height, std::span<const double> gains,
                  std::span<const double> skies);

    // Throws std::invalid_argument for a negative size or a plane shorter than width x height samples.
    static void CheckPlanes(std::span<const std::span<const float>> planes, int width, int height);

    bool IsColour() const { return m_colour; }

    float Apply(std::size_t channel, float value) const {
        return m_colour ? (value - m_skies[channel]) * m_gains[channel] + m_reference : value;
    }

    // Apply of a sample with a NaN or 0 (an empty sample) taken as `fill` first.
    float ApplyFilled(std::size_t channel, float value, float fill) const {
        return Apply(channel, std::isnan(value) || value == 0 ? fill : value);
    }

    // ApplyFilled of eight samples of one channel, the same bits as sample by sample. Always inlined, so the lanes
    // stay in the caller's registers and never cross a call: the compiler's note that such a call would pass them
    // differently with and without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    [[gnu::always_inline]] Floats8 ApplyEight(std::size_t channel, Floats8 values, float fill) const {
        const Floats8 filled = (values != values) | (values == 0) ? Floats8{} + fill : values;
        return m_colour ? (filled - m_skies[channel]) * m_gains[channel] + m_reference : filled;
    }
#pragma GCC diagnostic pop

    // ApplyFilled over a run of one channel's samples.
    void ApplyRow(std::size_t channel, std::span<const float> values, float fill, std::span<float> out) const;

private:
    std::array<float, 3> m_gains{1, 1, 1};
    std::array<float, 3> m_skies{0, 0, 0};
    float m_reference = 0;
    bool m_colour = false;
};

} // namespace halvorn
