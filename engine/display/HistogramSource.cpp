/*
 * Draws a sample of finite values from a plane, fixes a linear axis from a sorted copy of it, and
 * re-bins the same sample for whichever stretch is in use. From does the costly part: the maximum
 * over the whole plane, the grid sample, the sort and the linear histogram. With only reads the
 * stored fields, so it can be called again for each new curve. Both count through one parallel
 * helper that sums partial histograms.
 */
#include "display/HistogramSource.h"

#include "display/CachedMap.h"
#include "display/FiniteMaximum.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {

namespace {

// The grid keeps between one and four million samples of a large plane.
constexpr double PixelsPerSample = 1'000'000;
// Caps the first reservation only; a larger sample still grows past it.
constexpr std::size_t LargestInitialRoom = 2'000'000;

using Counts = HistogramData::Counts;

Counts AddCounts(Counts a, const Counts& b) {
    for (int i = 0; i < HistogramData::Bins; ++i) {
        a[i] += b[i];
    }
    return a;
}

// Counts every sample into its bin in parallel: countPart(part, counts) counts one part of the sample. Integer sums
// do not depend on the split.
template <typename CountPart> Counts CountSamples(std::span<const float> sample, CountPart countPart) {
    // Blocks run concurrently, so countPart may write to nothing shared, only to the counts it is
    // handed.
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, sample.size(), 1 << 14), Counts{},
        [&](const tbb::blocked_range<std::size_t>& range, Counts local) {
            countPart(sample.subspan(range.begin(), range.size()), local);
            return local;
        },
        AddCounts);
}

// The finite values at every step-th column of every step-th row, in row order. Rows are gathered in parallel and
// joined in order, so the sample is the same whatever the thread count.
std::vector<float> GatherSample(std::span<const float> values, int width, int height, int step) {
    const int rows = (height + step - 1) / step;
    std::vector<std::vector<float>> rowSamples(static_cast<std::size_t>(rows));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& range) {
        for (int row = range.begin(); row != range.end(); ++row) {
            const std::size_t rowStart = static_cast<std::size_t>(row) * step * width;
            auto& kept = rowSamples[static_cast<std::size_t>(row)];
            kept.reserve(static_cast<std::size_t>((width + step - 1) / step));
            for (int x = 0; x < width; x += step) {
                const std::size_t index = rowStart + static_cast<std::size_t>(x);
                // The plane can hold fewer than width x height values, so grid points past its end
                // are skipped.
                if (index < values.size() && std::isfinite(values[index])) {
                    kept.push_back(values[index]);
                }
            }
        }
    });
    std::vector<float> sample;
    sample.reserve(std::min(values.size(), LargestInitialRoom));
    for (const auto& kept : rowSamples) {
        sample.insert(sample.end(), kept.begin(), kept.end());
    }
    return sample;
}

} // namespace

std::string HistogramSource::ToString() const {
    return fmt::format("HistogramSource(Samples={} Low={} High={} Median={} Maximum={})", Sample.size(), Low, High,
                       Median, Maximum);
}

HistogramSource HistogramSource::From(std::span<const float> values, int width, int height) {
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge counts.
    const std::size_t count = std::min(
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), values.size());
    const auto step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count) / PixelsPerSample)));
    const auto plane = values.first(count);

    HistogramSource source;
    // Taken over the whole plane, since a small bright star can fall between the grid points.
    source.Maximum = FiniteMaximum(plane);
    source.Sample = count == 0 ? std::vector<float>{} : GatherSample(plane, width, height, step);
    // Without a finite sample the defaults stay: axis 0..1 and zero bins, so With still divides by
    // a range of 1.
    if (source.Sample.empty()) {
        return source;
    }

    // The sample holds finite values only, so the plain order is total here.
    std::vector<float> sorted = source.Sample;
    tbb::parallel_sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    source.Median = sorted[n / 2];
    source.Low = std::min(0.0, static_cast<double>(sorted.front()));
    // With two million samples about 2000 lie above this value, so a few very bright pixels do not
    // stretch the axis.
    const double p999 = sorted[std::min(static_cast<std::size_t>(static_cast<double>(n) * 0.999), n - 1)];
    // Median 100 and p999 1000 give 1100; on a flat plane with 1000 and 1100 the median term wins
    // with 1500.
    source.High = std::max(1.5 * source.Median, 1.1 * p999);
    // An all-zero plane gives 0..0 here, and one holding only -10 gives High -11 below Low -10;
    // they become 0..1 and -10..-9.
    if (!(source.High > source.Low)) {
        source.High = source.Low + 1;
    }

    const double low = source.Low;
    const double binsPerUnit = HistogramData::Bins / (source.High - low);
    const Counts linear = CountSamples(source.Sample, [&](std::span<const float> part, Counts& counts) {
        for (const float value : part) {
            // A value at High computes to bin 256 and is held in 255, with all those above it.
            // Clamping comes before the cast because an out-of-range double has no defined integer
            // conversion.
            const double bin = std::clamp(std::trunc(binsPerUnit * (value - low)), 0.0, HistogramData::Bins - 1.0);
            ++counts[static_cast<std::size_t>(bin)];
        }
    });
    source.Linear.assign(linear.begin(), linear.end());
    return source;
}

// The maximum passed in is used only without a curve; a curve brings its own, and the record
// reports the plane's.
HistogramData HistogramSource::With(const std::optional<Stretch::Curve>& curve, double maximum) const {
    constexpr double NoMark = std::numeric_limits<double>::quiet_NaN();
    const double range = High - Low;
    Counts stretched{};
    double blackMark = NoMark;
    double midMark = NoMark;
    double whiteMark = NoMark;
    if (curve) {
        const Stretch::Curve& shape = *curve;
        // Each thread gets its own map on its first local() call; the reference is fetched once a
        // block rather than once a value.
        tbb::enumerable_thread_specific<CachedMap> maps(shape);
        stretched = CountSamples(Sample, [&](std::span<const float> part, Counts& counts) {
            auto& map = maps.local();
            for (const float value : part) {
                ++counts[map(value)];
            }
        });
        const double m = shape.Maximum;
        const double b = shape.Black;
        const double w = shape.White;
        blackMark = (m * b - Low) / range;
        // The midtone is a fraction of the way from black to white: 0.1, 0.9 and 0.25 give 0.3,
        // which with maximum 1000 on an axis 0..1200 marks 0.25. Marks are not clamped and can
        // fall outside 0..1.
        midMark = (m * ((w - b) * shape.Midtone + b) - Low) / range;
        whiteMark = (m * w - Low) / range;
    } else {
        stretched = CountSamples(Sample, [&](std::span<const float> part, Counts& counts) {
            for (const float value : part) {
                // Value 500 of maximum 1000 gives 127.5, rounded to 128. Over a zero maximum a
                // positive value becomes infinite and is clamped to 255.
                const double level = std::nearbyint(value / maximum * 255);
                // 0 / 0 (a zero maximum) is no level at all and lands at the bottom, as NaN does in a curve.
                ++counts[std::isnan(level) ? 0 : static_cast<std::size_t>(std::clamp(level, 0.0, 255.0))];
            }
        });
    }
    return HistogramData{.Linear = Linear,
                         .Stretched = stretched,
                         .Channels = std::nullopt,
                         .Low = Low,
                         .High = High,
                         .BlackMark = blackMark,
                         .MidMark = midMark,
                         .WhiteMark = whiteMark,
                         .SkyMark = (Median - Low) / range,
                         .Sky = Median,
                         .Maximum = Maximum,
                         .IsPicture = false};
}

} // namespace halvorn
