/*
 * Splits a picture into wavelet detail layers, shrinks them towards zero by a multiple of their
 * measured noise, and sums them with the smooth remainder. Apply drives the work: a mono plane
 * goes straight through Denoise, while a colour picture first becomes luminance, red minus
 * luminance and blue minus luminance. SkyOf and a heavily smoothed luminance then give per-pixel
 * weights, which must exist before the two colour differences are denoised. Green is worked out
 * last from the three results. Pixels without data enter as 0 and get their input values back at
 * the end.
 */
#include "process/WaveletDenoise.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/StopBoundContext.h"
#include "pictures/FloatBuffer.h"
#include "process/DenoiseOptions.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace halvorn::WaveletDenoise {

namespace {

// The five taps sum to 1 (0.375 + 2 x 0.25 + 2 x 0.0625), so a flat area keeps its level through
// any number of smoothings.
constexpr float CentreTap = 0.375F;
constexpr float NearTap = 0.25F;
constexpr float FarTap = 0.0625F;
constexpr double ThresholdPerNoise = 3;
constexpr std::size_t NoiseSamples = 200000;
constexpr std::size_t SkySamplesMin = 16;
constexpr double ProtectionNoise = 3;
// The weights sum to 1, so a grey pixel has colour differences of 0, and green can be solved back
// from luminance, red and blue.
constexpr float RedWeight = 0.2126F;
constexpr float GreenWeight = 0.7152F;
constexpr float BlueWeight = 0.0722F;

// NaN is caught first because std::clamp would hand it through and the threshold would become NaN.
double Clamped(double strength) {
    return std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
}

bool IsData(float value) {
    return value != 0 && std::isfinite(value);
}

} // namespace

double Smooth(double x) {
    if (x < 0) {
        return 0;
    }
    if (x > 1) {
        return 1;
    }
    return x * x * (3 - 2 * x);
}

// Only the layers with steps 1 and 2 are shrunk in luminance; the zeros let the structures of
// steps 4 and 8 pass unchanged.
LayerStrengths LuminanceStrengths(const DenoiseOptions& options) {
    const double fine = options.Separated() ? options.HfIntensity : options.Strength;
    const double coarse = options.SeparateFrequency ? options.LfIntensity : fine;
    return {fine, coarse, 0, 0};
}

LayerStrengths ColourStrengths(const DenoiseOptions& options) {
    const double luminanceFine = options.Separated() ? options.HfIntensity : options.Strength;
    const double luminanceCoarse = options.SeparateFrequency ? options.LfIntensity : luminanceFine;
    const double fine = options.SeparateColor ? options.HfColor : luminanceFine;
    // With separate colour but no separate frequency, HfColor serves all four layers; without
    // separate colour, the luminance pair is spread over them as fine, fine, coarse, coarse.
    const double coarse = options.SeparateColor ? (options.SeparateFrequency ? options.LfColor : options.HfColor)
                                                : luminanceCoarse;
    return {fine, fine, coarse, coarse};
}

namespace {

// The smoothing into `result`, through the caller's scratch plane, so that a run of layers makes no new planes.
void AtrousSmoothInto(std::span<const float> plane, std::span<float> across, std::span<float> result, int width,
                      int height, int step) {
    const std::size_t rowLength = static_cast<std::size_t>(width);
    // Each row is first laid out with its edge pixels repeated past both ends, so that the taps need no bounds.
    const std::size_t reach = 2 * static_cast<std::size_t>(step);
    // The pass along rows. Each block of rows owns its padded buffer, so threads share no scratch;
    // width must be at least 1, since the edge pixels are read as row[0] and row[rowLength - 1].
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> padded(rowLength + 2 * reach);
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const float* row = plane.data() + static_cast<std::size_t>(y) * rowLength;
            std::fill(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(reach), row[0]);
            std::copy(row, row + rowLength, padded.begin() + static_cast<std::ptrdiff_t>(reach));
            std::fill(padded.end() - static_cast<std::ptrdiff_t>(reach), padded.end(), row[rowLength - 1]);
            const float* centre = padded.data() + reach;
            // The outer taps lie `reach` pixels away, exactly the padding on each side: at step 8
            // and x = 0, left2 reads the first padded sample, 16 places before the row.
            const float* left1 = centre - step;
            const float* right1 = centre + step;
            const float* left2 = centre - reach;
            const float* right2 = centre + reach;
            float* out = across.data() + static_cast<std::size_t>(y) * rowLength;
            for (std::size_t x = 0; x < rowLength; ++x) {
                out[x] = CentreTap * centre[x] + NearTap * (left1[x] + right1[x]) + FarTap * (left2[x] + right2[x]);
            }
        }
    });
    // The pass along columns reads rows written by other blocks, so it may start only once the
    // first loop has finished, and `result` must not share memory with `across`.
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        const auto rowAt = [&](int y) {
            // Rows past an edge become the edge row, matching the padding of the first pass: with
            // height 10 and step 8, row 3 takes its outer taps from rows 0 and 9.
            return across.data() + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * rowLength;
        };
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const float* centre = rowAt(y);
            const float* up1 = rowAt(y - step);
            const float* down1 = rowAt(y + step);
            const float* up2 = rowAt(y - 2 * step);
            const float* down2 = rowAt(y + 2 * step);
            float* out = result.data() + static_cast<std::size_t>(y) * rowLength;
            for (std::size_t x = 0; x < rowLength; ++x) {
                out[x] = CentreTap * centre[x] + NearTap * (up1[x] + down1[x]) + FarTap * (up2[x] + down2[x]);
            }
        }
    });
}

} // namespace

std::vector<float> AtrousSmooth(std::span<const float> plane, int width, int height, int step) {
    std::vector<float> across(plane.size());
    std::vector<float> result(plane.size());
    AtrousSmoothInto(plane, across, result, width, height, step);
    return result;
}

double LayerNoise(std::span<const float> plane, std::span<const float> smoothed) {
    // Takes every step-th value to bound the cost of the median: 1,000,000 pixels give step 5 and
    // 200,000 samples, while small planes use step 1.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / NoiseSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        const float difference = std::abs(plane[i] - smoothed[i]);
        if (std::isfinite(difference)) {
            samples.push_back(difference);
        }
    }
    // Detail values scatter around 0, so their median size, scaled to a Gaussian sigma, measures
    // the noise while a few bright structures hardly move it.
    return samples.empty() ? 0.0 : GaussianSigmaPerMad * NanOrder::UpperMedian(std::span<float>(samples));
}

std::pair<double, double> SkyOf(std::span<const float> plane, std::span<const char> empty) {
    const std::size_t step = std::max<std::size_t>(1, plane.size() / NoiseSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (empty[i] == 0 && std::isfinite(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    // Too few samples give no usable level; the noise of 0 returned here makes Apply treat every
    // pixel as sky.
    if (samples.size() < SkySamplesMin) {
        return {0, 0};
    }
    const double sky = NanOrder::UpperMedian(std::span<float>(samples));
    // The samples are overwritten by their distances from the sky level, so the second median is
    // the median absolute deviation and no second buffer is needed. `sky` must be taken before
    // this loop.
    for (float& sample : samples) {
        sample = static_cast<float>(std::abs(sample - sky));
    }
    return {sky, GaussianSigmaPerMad * NanOrder::UpperMedian(std::span<float>(samples))};
}

// Each layer is the difference between the current plane and its smoothing, and the smoothing is
// the input of the next layer. With all strengths at 0 the differences and the remainder add up to
// the input again, apart from float rounding.
std::vector<float> Denoise(std::span<const float> plane, int width, int height, const LayerStrengths& strengths,
                           std::optional<std::span<const float>> weights, std::stop_token stop) {
    const std::size_t rowLength = static_cast<std::size_t>(width);
    std::vector<float> output(plane.size(), 0.0F);
    // Planes whose samples the passes fill before reading them, made once for all four layers.
    FloatBuffer current(plane.size());
    FloatBuffer smoothed(plane.size());
    FloatBuffer across(plane.size());
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        std::copy(plane.begin() + static_cast<std::ptrdiff_t>(start),
                  plane.begin() + static_cast<std::ptrdiff_t>(start + rowLength),
                  current.begin() + static_cast<std::ptrdiff_t>(start));
    });
    for (std::size_t layer = 0; layer < strengths.size(); ++layer) {
        // The smoothing takes no stop token, so a stop is looked for before each one starts.
        ThrowIfStopped(stop);
        const int step = 1 << layer;
        AtrousSmoothInto(current, across, smoothed, width, height, step);
        const double strength = Clamped(strengths[layer]);
        // The noise is measured on this layer alone, and the sampling is skipped for a layer that
        // stays untouched.
        const double noise = strength > 0 ? LayerNoise(current, smoothed) : 0.0;
        // Strength 0.5 and noise 0.002 give a threshold of 3 x 0.5 x 0.002 = 0.003.
        const float threshold = static_cast<float>(ThresholdPerNoise * strength * noise);
        ForRowsUntilStopped(height, stop, [&](int y) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            for (std::size_t p = start; p < start + rowLength; ++p) {
                float detail = current[p] - smoothed[p];
                if (threshold > 0) {
                    const float local = weights ? threshold * (1 + (*weights)[p]) : threshold;
                    // Soft shrinking: the size drops by the threshold, stops at 0 and keeps its
                    // sign. At threshold 0.003 a detail of -0.005 becomes -0.002; with weight 1
                    // the threshold is 0.006 and the detail vanishes.
                    detail = std::copysign(std::max(0.0F, std::abs(detail) - local), detail);
                }
                output[p] += detail;
            }
        });
        // The smoothed plane becomes the next input, and the old input becomes a buffer to be
        // overwritten. After the last layer `current` therefore holds the smooth remainder added
        // below.
        std::swap(current, smoothed);
    }
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            output[p] += current[p];
        }
    });
    return output;
}

std::vector<std::vector<float>> Apply(std::span<const std::span<const float>> planes, int width, int height,
                                      const DenoiseOptions& options, const ProgressReceiver& progress,
                                      std::stop_token stop) {
    const auto report = [&](double fraction) {
        if (progress) {
            progress(fraction);
        }
    };
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    // Any count other than 3 takes the mono path, which reads planes[0] only, so at least one
    // plane must be given.
    if (planes.size() != 3) {
        // A pixel without data would spread through every smoothing: it goes in as 0 and comes out as it was.
        std::vector<float> input(planes[0].begin(), planes[0].end());
        for (float& value : input) {
            if (!std::isfinite(value)) {
                value = 0;
            }
        }
        std::vector<float> result = Denoise(input, width, height, LuminanceStrengths(options), std::nullopt, stop);
        // Neighbours can leave a nonzero value where the input was 0, so pixels without data are
        // written back from the original plane, NaN and infinities included.
        for (std::size_t p = 0; p < count; ++p) {
            if (!IsData(planes[0][p])) {
                result[p] = planes[0][p];
            }
        }
        report(1);
        return {std::move(result)};
    }

    std::vector<float> luminance(count);
    std::vector<float> red(count);
    std::vector<float> blue(count);
    std::vector<char> empty(count);
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            const float r = planes[0][p];
            const float g = planes[1][p];
            const float b = planes[2][p];
            // A single channel at 0 is still data; only three zeros together or any non-finite
            // channel make a pixel blank. Skipped pixels keep the 0 their vectors were created
            // with.
            const bool blank = (r == 0 && g == 0 && b == 0) || !std::isfinite(r) || !std::isfinite(g) ||
                               !std::isfinite(b);
            empty[p] = blank ? 1 : 0;
            if (blank) {
                continue;
            }
            const float yValue = RedWeight * r + GreenWeight * g + BlueWeight * b;
            luminance[p] = yValue;
            red[p] = r - yValue;
            blue[p] = b - yValue;
        }
    });
    const auto [sky, noise] = SkyOf(luminance, empty);
    // These are the same three smoothings that Denoise makes for luminance before its fourth
    // layer. Judging brightness on them keeps the noise of a single pixel from deciding its
    // weight.
    const std::vector<float> large =
        AtrousSmooth(AtrousSmooth(AtrousSmooth(luminance, width, height, 1), width, height, 2), width, height, 4);
    std::vector<float> weights(count);
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            // Brightness above the sky in units of sky noise. With sky 0.10, noise 0.01 and a
            // local level of 0.115, z is 1.5, the weight 0.5 and the colour threshold 1.5 times
            // the plain one. At or below the sky it doubles; from z = 3 on it is unchanged.
            // Without measured noise z is 0, so the threshold doubles everywhere.
            const double z = noise > 0 ? (large[p] - sky) / noise : 0.0;
            weights[p] = static_cast<float>(1 - Smooth(z / ProtectionNoise));
        }
    });
    report(0.1);
    // Luminance is denoised without weights; the sky weighting applies to the colour differences
    // alone.
    const std::vector<float> luminanceOut =
        Denoise(luminance, width, height, LuminanceStrengths(options), std::nullopt, stop);
    report(0.4);
    const LayerStrengths colour = ColourStrengths(options);
    const std::vector<float> redOut = Denoise(red, width, height, colour, std::span<const float>(weights), stop);
    report(0.7);
    const std::vector<float> blueOut = Denoise(blue, width, height, colour, std::span<const float>(weights), stop);
    report(0.95);
    std::vector<std::vector<float>> result(3, std::vector<float>(count));
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            if (empty[p] != 0) {
                for (std::size_t plane = 0; plane < 3; ++plane) {
                    result[plane][p] = planes[plane][p];
                }
                continue;
            }
            const float r = luminanceOut[p] + redOut[p];
            const float b = luminanceOut[p] + blueOut[p];
            result[0][p] = r;
            // Solves the luminance formula for green, so the output pixel has exactly the denoised
            // luminance up to rounding. For luminance 0.5 and differences 0.1 and -0.1, red is
            // 0.6, blue 0.4 and green (0.5 - 0.12756 - 0.02888) / 0.7152, about 0.480.
            result[1][p] = (luminanceOut[p] - RedWeight * r - BlueWeight * b) / GreenWeight;
            result[2][p] = b;
        }
    });
    report(1);
    return result;
}

} // namespace halvorn::WaveletDenoise
