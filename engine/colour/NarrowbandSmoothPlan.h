#pragma once

#include "colour/ColourPalette.h"
#include "colour/NarrowbandCombineOptions.h"

#include <array>
#include <span>
#include <vector>

namespace halvorn {

// A narrowband colour picture measured and smoothed once (by NarrowbandBlend::PrepareNarrowbandSmooth) so that any
// number of tuning settings can be applied to it quickly, also from several threads at once: Apply only reads the
// plan. Zero, infinite and NaN pixels pass through unchanged.
class NarrowbandSmoothPlan {
public:
    using Plane = std::vector<float>;

    // One colour channel: its input plane, the plane box-smoothed at the first radius, then the second, then the
    // third, and its sky level and noise.
    struct Channel {
        Plane Input;
        Plane Smooth1, Smooth2, Smooth3;
        double Sky = 0;
        double Noise = 0;
    };

    // Three new planes (red, green, blue) with the settings clamped to their ranges.
    std::vector<Plane> Apply(const NarrowbandCombineOptions& options) const;
    // The colour noise of the faint parts smoothed by the amount (0 to 1), each pixel's brightness kept; copies of
    // the input planes when the amount is 0.0001 or less.
    std::vector<Plane> ChromaSmoothed(double amount) const;
    // Every finite, non-zero value v becomes max(0.001, (v - sky) gain + sky); nothing changes for a gain within
    // 0.0001 of 1.
    static void ApplyGain(std::span<float> plane, double sky, double gain, int height, int width);

    const Channel& ChannelAt(int index) const { return m_channels.at(static_cast<std::size_t>(index)); }
    ColourPalette Palette() const { return m_palette; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    friend class NarrowbandBlend;

    NarrowbandSmoothPlan(std::array<Channel, 3> channels, ColourPalette palette, int width, int height);

    std::array<Channel, 3> m_channels;
    ColourPalette m_palette;
    int m_width;
    int m_height;
};

} // namespace halvorn
