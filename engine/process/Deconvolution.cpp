#include "process/Deconvolution.h"

#include "common/FloatLanes.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/StopBoundContext.h"
#include "pictures/FloatBuffer.h"
#include "process/PlaneLuminance.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <span>

namespace halvorn::Deconvolution {

namespace {

constexpr double FwhmPerSigma = 2.3548;
constexpr double BaseIterations = 4;
constexpr double IterationsPerStrength = 16;
constexpr double DampingNoise = 1.5;
constexpr double DampingMin = 1e-12;
constexpr double FloorNoise = 0.01;
constexpr double FloorMin = 1e-9;
constexpr float CorrectionMin = 0.5F;
constexpr float CorrectionMax = 2.0F;
constexpr float GainMin = 0.25F;
constexpr float GainMax = 4.0F;
constexpr double IterationShare = 0.95;
constexpr std::size_t SkySamples = 200000;
constexpr std::size_t SkySamplesMin = 16;
// The total-variation divisor stays above this, however sharp a corner of the estimate.
constexpr double DivisorMin = 0.5;

constexpr std::size_t Lanes = 4;

// The sums of one output row of a symmetric blur: middle x centre[x] + sum over j of tap_j x (low_j[x] + high_j[x]),
// each in double, taps in order. Four lanes at a time; every lane takes the plain form's operations in the plain
// form's order (AVX2 alone brings no fused multiply-add), so both copies give the bits of the plain tail.
[[gnu::target_clones("avx2", "default")]] void TapSums(const float* centre, const float* const* low,
                                                       const float* const* high, const double* taps, int radius,
                                                       std::size_t count, double* sums) {
    const double middle = taps[0];
    // Four groups of lanes side by side, so that their additions, each waiting on the one before, overlap.
    constexpr std::size_t Groups = 4;
    std::size_t x = 0;
    for (; x + Groups * Lanes <= count; x += Groups * Lanes) {
        std::array<Doubles4, Groups> sum;
        for (std::size_t g = 0; g < Groups; ++g) {
            Floats4 value;
            std::memcpy(&value, centre + x + g * Lanes, sizeof value);
            sum[g] = middle * __builtin_convertvector(value, Doubles4);
        }
        for (int j = 1; j <= radius; ++j) {
            const float* a = low[j] + x;
            const float* b = high[j] + x;
            for (std::size_t g = 0; g < Groups; ++g) {
                Floats4 left;
                Floats4 right;
                std::memcpy(&left, a + g * Lanes, sizeof left);
                std::memcpy(&right, b + g * Lanes, sizeof right);
                sum[g] += taps[j] * (__builtin_convertvector(left, Doubles4) + __builtin_convertvector(right, Doubles4));
            }
        }
        std::memcpy(sums + x, sum.data(), sizeof sum);
    }
    for (; x < count; ++x) {
        double sum = middle * static_cast<double>(centre[x]);
        for (int j = 1; j <= radius; ++j) {
            sum += taps[j] * (static_cast<double>(low[j][x]) + static_cast<double>(high[j][x]));
        }
        sums[x] = sum;
    }
}

// Doubles narrowed to floats, four at a time.
[[gnu::target_clones("avx2", "default")]] void NarrowRow(const double* sums, std::size_t count, float* out) {
    std::size_t x = 0;
    for (; x + Lanes <= count; x += Lanes) {
        Doubles4 sum;
        std::memcpy(&sum, sums + x, sizeof sum);
        const Floats4 value = __builtin_convertvector(sum, Floats4);
        std::memcpy(out + x, &value, sizeof value);
    }
    for (; x < count; ++x) {
        out[x] = static_cast<float>(sums[x]);
    }
}

// One row of the iteration's damped ratio: b = max(blurred, floor) in single precision, then
// 1 + Smooth(|O - b| / T) (O / b - 1) in double, four lanes at a time with the plain form's operations and order.
[[gnu::target_clones("avx2", "default")]] void RatioRow(const float* observed, const double* blurred, float floor,
                                                        double damping, std::size_t count, float* ratio) {
    const Floats4 floors = Floats4{} + floor;
    const Doubles4 ones = Doubles4{} + 1.0;
    const Doubles4 twos = Doubles4{} + 2.0;
    const Doubles4 threes = Doubles4{} + 3.0;
    std::size_t x = 0;
    for (; x + Lanes <= count; x += Lanes) {
        Doubles4 sum;
        std::memcpy(&sum, blurred + x, sizeof sum);
        const Floats4 narrowed = __builtin_convertvector(sum, Floats4);
        const Floats4 kept = narrowed < floors ? floors : narrowed;
        Floats4 seen;
        std::memcpy(&seen, observed + x, sizeof seen);
        const Doubles4 o = __builtin_convertvector(seen, Doubles4);
        const Doubles4 b = __builtin_convertvector(kept, Doubles4);
        const Doubles4 difference = o - b;
        const Doubles4 x0 = (difference < 0 ? -difference : difference) / damping;
        const Doubles4 smooth = x0 > ones ? ones : x0 * x0 * (threes - twos * x0);
        const Floats4 value = __builtin_convertvector(ones + smooth * (o / b - ones), Floats4);
        std::memcpy(ratio + x, &value, sizeof value);
    }
    for (; x < count; ++x) {
        const double o = observed[x];
        const double b = std::max(static_cast<float>(blurred[x]), floor);
        ratio[x] = static_cast<float>(1 + Smooth(std::abs(o - b) / damping) * (o / b - 1));
    }
}

// The kernel's centre tap and the taps at distance 1 ... radius, as doubles.
std::vector<double> HalfKernel(std::span<const float> kernel) {
    const std::size_t radius = kernel.size() / 2;
    return std::vector<double>(kernel.begin() + static_cast<std::ptrdiff_t>(radius), kernel.end());
}

// The row pass of a separable blur into `out`. The kernel is symmetric: each pair of taps at the same distance
// shares one product. The inner loops run along a row so that they vectorise; each row keeps its running sums in
// doubles.
void BlurRows(std::span<const float> plane, std::span<float> out, int width, int height, std::span<const float> kernel,
              const std::stop_token& stop) {
    const int radius = static_cast<int>(kernel.size() / 2);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const std::vector<double> taps = HalfKernel(kernel);
    StopBoundContext context(stop);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height),
        [&](const tbb::blocked_range<int>& rows) {
            std::vector<float> padded(rowLength + 2 * static_cast<std::size_t>(radius));
            std::vector<double> sums(rowLength);
            std::vector<const float*> low(static_cast<std::size_t>(radius) + 1);
            std::vector<const float*> high(static_cast<std::size_t>(radius) + 1);
            for (int y = rows.begin(); y != rows.end(); ++y) {
                const float* row = plane.data() + static_cast<std::size_t>(y) * rowLength;
                std::fill(padded.begin(), padded.begin() + radius, row[0]);
                std::copy(row, row + rowLength, padded.begin() + radius);
                std::fill(padded.end() - radius, padded.end(), row[rowLength - 1]);
                const float* centre = padded.data() + radius;
                for (int j = 1; j <= radius; ++j) {
                    low[static_cast<std::size_t>(j)] = centre - j;
                    high[static_cast<std::size_t>(j)] = centre + j;
                }
                TapSums(centre, low.data(), high.data(), taps.data(), radius, rowLength, sums.data());
                NarrowRow(sums.data(), rowLength, out.data() + static_cast<std::size_t>(y) * rowLength);
            }
        },
        context.Context());
    context.ThrowIfStopped();
}

// The column pass of a separable blur: the sums of each output row are handed to finish(y, sums), which uses them
// at once while the row is in cache (the iteration's per-pixel step is folded into it).
template <typename Finish>
void BlurColumns(std::span<const float> across, int width, int height, std::span<const float> kernel,
                 const std::stop_token& stop, const Finish& finish) {
    const int radius = static_cast<int>(kernel.size() / 2);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const std::vector<double> taps = HalfKernel(kernel);
    const auto rowAt = [&](int y) {
        return across.data() + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * rowLength;
    };
    StopBoundContext context(stop);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height),
        [&](const tbb::blocked_range<int>& rows) {
            std::vector<double> sums(rowLength);
            std::vector<const float*> low(static_cast<std::size_t>(radius) + 1);
            std::vector<const float*> high(static_cast<std::size_t>(radius) + 1);
            for (int y = rows.begin(); y != rows.end(); ++y) {
                for (int j = 1; j <= radius; ++j) {
                    low[static_cast<std::size_t>(j)] = rowAt(y - j);
                    high[static_cast<std::size_t>(j)] = rowAt(y + j);
                }
                TapSums(rowAt(y), low.data(), high.data(), taps.data(), radius, rowLength, sums.data());
                finish(y, std::span<const double>(sums));
            }
        },
        context.Context());
    context.ThrowIfStopped();
}

// One row of the total-variation divisors 1 - TvWeight div(grad E / |grad E|) of the estimate: forward differences
// for the gradient, backward ones for the divergence, none across the picture's edge. The gradient's length is
// taken with the noise added in quadrature, so that the level lines of flat sky count for less than those of stars.
void TvRow(std::span<const float> estimate, int width, int height, int y, double spread, float* divisors) {
    const auto at = [&](int x, int row) {
        return static_cast<double>(estimate[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)]);
    };
    // The unit normal of the level line at (x, row), forward differences; (0, 0) past the picture.
    const auto normal = [&](int x, int row) -> std::pair<double, double> {
        if (x < 0 || row < 0) {
            return {0, 0};
        }
        const double here = at(x, row);
        const double dx = x + 1 < width ? at(x + 1, row) - here : 0;
        const double dy = row + 1 < height ? at(x, row + 1) - here : 0;
        const double length = std::sqrt(dx * dx + dy * dy + spread * spread);
        return {dx / length, dy / length};
    };
    for (int x = 0; x < width; ++x) {
        const auto [nx, ny] = normal(x, y);
        const double divergence = nx - normal(x - 1, y).first + ny - normal(x, y - 1).second;
        divisors[x] = static_cast<float>(std::max(DivisorMin, 1 - TvWeight * divergence));
    }
}

} // namespace

std::string Result::ToString() const {
    return fmt::format("Result {{ Planes = {} planes, Fwhm = {}, Measured = {}, Iterations = {} }}", Planes.size(),
                       Fwhm, Measured ? "True" : "False", Iterations);
}

int IterationsFor(double strength) {
    const double clamped = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(BaseIterations + IterationsPerStrength * clamped));
}

double Smooth(double x) {
    if (x < 0) {
        return 0;
    }
    if (x > 1) {
        return 1;
    }
    return x * x * (3 - 2 * x);
}

std::vector<float> Gaussian(double sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> taps(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int j = -radius; j <= radius; ++j) {
        const double tap = std::exp(-static_cast<double>(j) * j / (2 * sigma * sigma));
        taps[static_cast<std::size_t>(j + radius)] = tap;
        sum += tap;
    }
    std::vector<float> kernel(taps.size());
    std::transform(taps.begin(), taps.end(), kernel.begin(), [&](double tap) { return static_cast<float>(tap / sum); });
    return kernel;
}

std::vector<float> Convolve(std::span<const float> plane, int width, int height, std::span<const float> kernel) {
    std::vector<float> across(plane.size());
    std::vector<float> result(plane.size());
    BlurRows(plane, across, width, height, kernel, {});
    BlurColumns(across, width, height, kernel, {}, [&](int y, std::span<const double> sums) {
        NarrowRow(sums.data(), sums.size(), result.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    });
    return result;
}

std::pair<double, double> SkyOf(std::span<const float> plane) {
    const std::size_t step = std::max<std::size_t>(1, plane.size() / SkySamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (std::isfinite(plane[i]) && plane[i] > 0) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.size() < SkySamplesMin) {
        return {0, 0};
    }
    const double sky = NanOrder::UpperMedian(std::span<float>(samples));
    for (float& sample : samples) {
        sample = static_cast<float>(std::abs(sample - sky));
    }
    return {sky, GaussianSigmaPerMad * NanOrder::UpperMedian(std::span<float>(samples))};
}

Result Apply(std::span<const std::span<const float>> planes, int width, int height, double fwhm, double strength,
             const ProgressReceiver& progress, std::stop_token stop) {
    const auto report = [&](double fraction) {
        if (progress) {
            progress(fraction);
        }
    };
    const std::size_t rowLength = static_cast<std::size_t>(width);
    std::vector<float> observed = PlaneLuminance(planes, width, height);
    const bool measured = !(fwhm > 0);
    const double width0 = measured ? MeasureFwhmOnLuminance(observed, width, height) : fwhm;
    const double usedFwhm = std::clamp(width0, FwhmMin, FwhmMax);
    const int iterations = IterationsFor(strength);
    // A pixel without data (not finite) would spread through every blur: it is read as empty, like a negative one.
    for (float& value : observed) {
        if (!(value > 0) || !std::isfinite(value)) {
            value = 0;
        }
    }
    const double noise = SkyOf(observed).second;
    const double damping = std::max(DampingNoise * noise, DampingMin);
    const float floor = static_cast<float>(std::max(FloorNoise * noise, FloorMin));
    const std::vector<float> kernel = Gaussian(usedFwhm / FwhmPerSigma);
    // The lowest each pixel may go: the sky beneath the stars, or the pixel itself where it lies lower already.
    std::vector<float> lowest = SkyFloor(observed, width, height, usedFwhm);
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            lowest[p] = std::min(lowest[p], observed[p]);
        }
    });

    std::vector<float> estimate = observed;
    // Scratch planes every pass fills before it is read; the ratio plane, once blurred, holds the divisors.
    FloatBuffer ratio(observed.size());
    FloatBuffer across(observed.size());
    for (int i = 1; i <= iterations; ++i) {
        ThrowIfStopped(stop);
        BlurRows(estimate, across, width, height, kernel, stop);
        BlurColumns(across, width, height, kernel, stop, [&](int y, std::span<const double> blurred) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            RatioRow(observed.data() + start, blurred.data(), floor, damping, rowLength, ratio.data() + start);
        });
        BlurRows(ratio, across, width, height, kernel, stop);
        ForRowsUntilStopped(height, stop, [&](int y) {
            TvRow(estimate, width, height, y, std::max(noise, FloorMin), ratio.data() + static_cast<std::size_t>(y) * rowLength);
        });
        BlurColumns(across, width, height, kernel, stop, [&](int y, std::span<const double> correction) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            for (std::size_t x = 0; x < rowLength; ++x) {
                const float c = std::clamp(static_cast<float>(correction[x]), CorrectionMin, CorrectionMax);
                estimate[start + x] = std::max(lowest[start + x], estimate[start + x] * c / ratio[start + x]);
            }
        });
        report(IterationShare * i / iterations);
    }

    Result result{.Planes = std::vector<std::vector<float>>(planes.size(), std::vector<float>(observed.size())),
                  .Fwhm = usedFwhm,
                  .Measured = measured,
                  .Iterations = iterations};
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(y) * rowLength;
        for (std::size_t p = start; p < start + rowLength; ++p) {
            const float gain = observed[p] > floor ? std::clamp(estimate[p] / observed[p], GainMin, GainMax) : 1.0F;
            for (std::size_t plane = 0; plane < planes.size(); ++plane) {
                result.Planes[plane][p] = gain * planes[plane][p];
            }
        }
    });
    report(1);
    return result;
}

} // namespace halvorn::Deconvolution
