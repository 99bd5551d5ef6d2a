/*
 * Applies tuning settings to a narrowband picture whose planes were smoothed and measured
 * beforehand, so a change of settings costs only passes over the pixels. Apply maps the line
 * settings onto the three channels, evens out colour noise across them together, then smooths the
 * faint parts of each channel and scales it about its sky. The stored channels are only read and
 * the work happens on copies, so every call starts from the same input. Pixels that are 0 or not
 * finite pass through unchanged.
 */
#include "colour/NarrowbandSmoothPlan.h"

#include "colour/ColourMath.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr double Negligible = 0.0001;
// Above 0, because a computed pixel that landed on 0 would count as no data from then on.
constexpr double OutputFloor = 0.001;
constexpr double MaximumGain = 12;

bool IsData(float value) {
    return value != 0 && std::isfinite(value);
}

// Rows run in parallel and in no fixed order, so body may write only to its own row.
template <typename Body> void ForRows(int height, const Body& body) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            body(y);
        }
    });
}

struct LineSettings {
    double Smoothing = 0;
    double Gain = 1;
};

// The settings of the line that feeds each channel: SII, Ha, OIII for SHO; Ha, OIII, OIII otherwise.
std::array<LineSettings, 3> SettingsByChannel(const NarrowbandCombineOptions& options, ColourPalette palette) {
    const auto line = [](double smoothing, double gain) {
        return LineSettings{.Smoothing = std::clamp(smoothing, 0.0, 1.0), .Gain = std::clamp(gain, 0.0, MaximumGain)};
    };
    const LineSettings sii = line(options.SmoothSii, options.GainSii);
    const LineSettings ha = line(options.SmoothHa, options.GainHa);
    const LineSettings oiii = line(options.SmoothOiii, options.GainOiii);
    if (palette == ColourPalette::Sho) {
        return {sii, ha, oiii};
    }
    return {ha, oiii, oiii};
}

// The faint parts of one chroma-smoothed plane blended toward the channel's smoothed scales, in place.
void SmoothFaintParts(std::span<float> plane, const NarrowbandSmoothPlan::Channel& channel, double g, int width,
                      int height) {
    // The target moves from the smallest scale toward the middle one first; the largest joins only
    // above g = 0.2. At g = 0.5, w1 is 0.7 and w2 is 0.375 squared, about 0.14.
    const double w1 = std::clamp(1.4 * g, 0.0, 1.0);
    const double w2 = std::pow(std::clamp((g - 0.2) / 0.8, 0.0, 1.0), 2);
    const double noise = std::max(1e-12, channel.Noise);
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i != row + static_cast<std::size_t>(width); ++i) {
            const double x = plane[i];
            if (!IsData(plane[i])) {
                continue;
            }
            const double p1 = channel.Smooth1[i];
            const double p2 = channel.Smooth2[i];
            const double p3 = channel.Smooth3[i];
            // h is 0 up to 3.5 noises above the sky and 1 from 12.5. It is judged on the middle
            // scale, so one noisy pixel hardly sways its own smoothing.
            const double h = std::clamp((std::max(0.0, p2 - channel.Sky) / noise - 3.5) / 9, 0.0, 1.0);
            const double d = p1 + (p2 - p1) * w1;
            const double f = d + 0.85 * w2 * (p3 - d);
            // At g = 0.5 a faint pixel (h = 0) goes 0.575 of the way to f, a bright one (h = 1)
            // only 0.265.
            const double l = std::clamp(g * (1.15 - ColourMath::SmoothStep(h) * 0.8 * (1 - 0.45 * g)), 0.0, 1.0);
            plane[i] = static_cast<float>(x + l * (f - x));
        }
    });
}

} // namespace

// The row loops index without checking, so the input and smoothed planes must each hold width x
// height values.
NarrowbandSmoothPlan::NarrowbandSmoothPlan(std::array<Channel, 3> channels, ColourPalette palette, int width,
                                           int height)
    : m_channels(std::move(channels)), m_palette(palette), m_width(width), m_height(height) {}

std::vector<NarrowbandSmoothPlan::Plane> NarrowbandSmoothPlan::ChromaSmoothed(double amount) const {
    const double a = std::clamp(amount, 0.0, 1.0);
    std::vector<Plane> out;
    for (const Channel& channel : m_channels) {
        out.push_back(channel.Input);
    }
    if (a <= Negligible) {
        return out;
    }
    const double meanSky = (m_channels[0].Sky + m_channels[1].Sky + m_channels[2].Sky) / 3;
    // The noise of the mean of three independent channels, kept above 0 because it is divided by
    // below.
    const double noise = std::max(1e-12, std::sqrt(std::pow(m_channels[0].Noise, 2) + std::pow(m_channels[1].Noise, 2) +
                                                   std::pow(m_channels[2].Noise, 2)) /
                                             3);
    ForRows(m_height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        for (std::size_t i = row; i != row + static_cast<std::size_t>(m_width); ++i) {
            // Colour needs all three values, so a gap in one channel leaves the pixel as it was in
            // the others too.
            if (!IsData(out[0][i]) || !IsData(out[1][i]) || !IsData(out[2][i])) {
                continue;
            }
            double x[3];
            double b[3];
            double m[3];
            for (std::size_t j = 0; j < 3; ++j) {
                x[j] = m_channels[j].Input[i];
                b[j] = m_channels[j].Smooth2[i];
                m[j] = m_channels[j].Smooth3[i];
            }
            const double v = (x[0] + x[1] + x[2]) / 3;
            const double o = (b[0] + b[1] + b[2]) / 3;
            // Full strength up to 4 noises above the mean sky, none from 14 on, which keeps the
            // colour of bright parts.
            const double u = std::clamp((std::max(0.0, o - meanSky) / noise - 4) / 10, 0.0, 1.0);
            const double ob = o + a * ((m[0] + m[1] + m[2]) / 3 - o);
            const double weight = a * (1 - ColourMath::SmoothStep(u));
            for (std::size_t j = 0; j < 3; ++j) {
                const double s = b[j] + a * (m[j] - b[j]);
                // Only the offset from the pixel's mean v is changed. The offsets sum to zero, so
                // brightness holds unless the floor steps in. With weight 0.5, x = 0.2, v = 0.15
                // and a smoothed offset of 0.01, the result is 0.18.
                out[j][i] = static_cast<float>(std::max(OutputFloor, x[j] + weight * ((s - ob) - (x[j] - v))));
            }
        }
    });
    return out;
}

void NarrowbandSmoothPlan::ApplyGain(std::span<float> plane, double sky, double gain, int height, int width) {
    if (std::abs(gain - 1) < Negligible) {
        return;
    }
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i != row + static_cast<std::size_t>(width); ++i) {
            if (IsData(plane[i])) {
                plane[i] = static_cast<float>(std::max(OutputFloor, (plane[i] - sky) * gain + sky));
            }
        }
    });
}

std::vector<NarrowbandSmoothPlan::Plane> NarrowbandSmoothPlan::Apply(const NarrowbandCombineOptions& options) const {
    const std::array<LineSettings, 3> settings = SettingsByChannel(options, m_palette);
    std::vector<Plane> planes = ChromaSmoothed(options.ChromaSmooth);
    for (std::size_t c = 0; c < 3; ++c) {
        if (settings[c].Smoothing > Negligible) {
            SmoothFaintParts(planes[c], m_channels[c], settings[c].Smoothing, m_width, m_height);
        }
        // Gain comes last because the smoothed planes, sky and noise belong to the unscaled
        // picture; scaled pixels would be blended toward unscaled ones.
        ApplyGain(planes[c], m_channels[c].Sky, settings[c].Gain, m_height, m_width);
    }
    return planes;
}

} // namespace halvorn
