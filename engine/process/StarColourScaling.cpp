/*
 * Builds a colour-scaled copy of a layer in parallel chunks. The sky levels are measured on the
 * source planes first, then each red and blue sample is stretched about its sky, and finally the
 * sky data of the source is carried over and adjusted. That last order matters, since the baseline
 * shift works on the carried-over baseline.
 */
#include "process/StarColourScaling.h"

#include "process/StarColourMeasure.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn::StarColorCalibration {

namespace {

constexpr std::size_t ChunkPixels = 65'536;

} // namespace

EditLayer Scaled(const EditLayer& layer, double redGain, double blueGain, int previewSize, bool neutralize) {
    const EditLayer::PlaneList& planes = layer.Planes();
    const int width = layer.Width();
    const int height = layer.Height();
    const bool stars = layer.IsStars();
    const double skyR = stars ? 0.0 : ChannelSky(planes, 0, width, height);
    const double skyG = stars ? 0.0 : ChannelSky(planes, 1, width, height);
    const double skyB = stars ? 0.0 : ChannelSky(planes, 2, width, height);
    const bool neutral = neutralize && !stars;
    const double targetR = neutral ? skyG : skyR;
    const double targetB = neutral ? skyG : skyB;

    EditLayer::PlaneList out(3);
    out[1] = planes[1];
    out[0].resize(planes[0].size());
    out[2].resize(planes[2].size());
    const std::size_t count = planes[0].size();
    // Rounds up so a partial last chunk is included: 65,537 pixels make 2 chunks.
    const std::size_t chunks = (count + ChunkPixels - 1) / ChunkPixels;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks), [&](const auto& range) {
        for (std::size_t chunk = range.begin(); chunk != range.end(); ++chunk) {
            const std::size_t end = std::min(count, (chunk + 1) * ChunkPixels);
            for (std::size_t i = chunk * ChunkPixels; i < end; ++i) {
                const float r = planes[0][i];
                const float g = planes[1][i];
                const float b = planes[2][i];
                // Without this test the formula below would give a pixel without data a value
                // wherever the sky is not 0.
                if (r == 0 && g == 0 && b == 0) {
                    out[0][i] = 0;
                    out[2][i] = 0;
                    continue;
                }
                // With skyR 0.10, gain 1.2 and r 0.20 the result is 0.22, or 0.24 when the target
                // is a green sky of 0.12.
                out[0][i] = static_cast<float>(targetR + (r - skyR) * redGain);
                out[2][i] = static_cast<float>(targetB + (b - skyB) * blueGain);
            }
        }
    });
    EditLayer scaled(std::move(out), width, height, previewSize, stars);
    scaled.PreserveSkyFrom(layer);
    if (neutral) {
        // The editor then knows the sky is grey already and does not neutralise it again.
        scaled.ClaimCorrection();
        if (scaled.SkyBaseline() && std::isfinite(scaled.SkyBaseline()->SkyMed)) {
            auto baseline = *scaled.SkyBaseline();
            // The weights add up to 1, so a grey sky at skyG has luminance skyG, and the median
            // moves by the difference from the old one. Skies of 0.10, 0.12 and 0.14 had 0.1172, a
            // shift of about +0.0028.
            baseline.SkyMed += skyG - (0.2126 * skyR + 0.7152 * skyG + 0.0722 * skyB);
            scaled.SetSkyBaseline(std::move(baseline));
        }
    }
    return scaled;
}

} // namespace halvorn::StarColorCalibration
