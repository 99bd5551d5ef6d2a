/*
 * Turns one click on a colour layer into a new layer whose clicked patch is neutral grey. The
 * patch's finite, non-empty pixels are gathered, bright outliers are clipped by luminance in up to
 * two rounds, and the channel medians of the survivors give the shifts for red and blue. Those
 * shifts are then applied to the whole planes, not just the patch, and the result is built as a
 * fresh layer with its own previews. The statistics helpers sort the lists they are handed, so
 * they work on scratch copies and leave the pixel list in its order.
 */
#include "edit/BackgroundPick.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr int SmallestHalf = 6;
constexpr int PictureFractionForHalf = 150;
constexpr std::size_t FewestPixels = 24;    // a patch needs more pixels with data than this
constexpr std::size_t FewestSurvivors = 16; // a star clip that keeps fewer is not used
constexpr double ClipSigmas = 2.5;
constexpr double SkySigmas = 6; // a patch brighter than sky + 6 noise units does not look like sky
constexpr std::size_t ChunkPixels = 65536;

struct Pixel {
    float R, G, B, L;
};

// The pixels whose luminance is at most median + 2.5 sigma of the set's.
std::vector<Pixel> Clipped(const std::vector<Pixel>& pixels) {
    // MedianAndSigma sorts what it is given, so the luminances go into a list of their own and the
    // pixels keep their channels together.
    std::vector<float> luminances;
    luminances.reserve(pixels.size());
    for (const Pixel& p : pixels) {
        luminances.push_back(p.L);
    }
    const auto [median, sigma] = BackgroundPick::MedianAndSigma(luminances);
    // The floor on sigma keeps the limit just above the median for a flat patch, where sigma is 0.
    // Only the bright side is cut; dark pixels stay however far they lie below the median.
    const double limit = median + ClipSigmas * std::max(1e-12, sigma);
    std::vector<Pixel> kept;
    std::copy_if(pixels.begin(), pixels.end(), std::back_inserter(kept), [&](const Pixel& p) { return p.L <= limit; });
    return kept;
}

// The member pointer picks the channel, so one function serves red, green and blue. Each median is
// taken on its own, and the three may come from different pixels.
double ChannelMedian(const std::vector<Pixel>& pixels, float Pixel::*channel) {
    std::vector<float> values;
    values.reserve(pixels.size());
    for (const Pixel& p : pixels) {
        values.push_back(p.*channel);
    }
    return BackgroundPick::Median(values);
}

} // namespace

bool BackgroundPickResult::operator==(const BackgroundPickResult& other) const {
    return Layer == other.Layer && PatchSize == other.PatchSize && SameValue(Red, other.Red) &&
           SameValue(Green, other.Green) && SameValue(Blue, other.Blue) && SameValue(ShiftRed, other.ShiftRed) &&
           SameValue(ShiftBlue, other.ShiftBlue) && LooksLikeSky == other.LooksLikeSky;
}

std::string BackgroundPickResult::ToString() const {
    return fmt::format(
        "BackgroundPickResult {{ Layer = {}, PatchSize = {}, Red = {}, Green = {}, Blue = {}, ShiftRed = "
        "{}, ShiftBlue = {}, LooksLikeSky = {} }}",
        Layer ? "EditLayer" : "", PatchSize, FormatRoundTrip(Red), FormatRoundTrip(Green), FormatRoundTrip(Blue),
        FormatRoundTrip(ShiftRed), FormatRoundTrip(ShiftBlue), LooksLikeSky ? "True" : "False");
}

// The order matters: the patch is measured first, the sky test uses the measured colour, and the
// sky baseline is replaced only once that test has passed. An empty result means nothing was
// built.
std::optional<BackgroundPickResult> BackgroundPick::Neutralize(const EditLayer& layer, int x, int y, int previewSize,
                                                               double skyMedian, double skyNoise) {
    if (layer.PlaneCount() != 3) {
        return std::nullopt;
    }
    const int width = layer.Width();
    const int height = layer.Height();
    // Half the side grows with the shorter edge but never drops below 6: 3000 x 2000 gives 2000 /
    // 150 = 13, a square of 27 pixels, while 800 x 600 gives 4, raised to 6, a square of 13.
    const int half = std::max(SmallestHalf, std::min(width, height) / PictureFractionForHalf);
    const EditLayer::PlaneList& planes = layer.Planes();
    std::vector<Pixel> pixels;
    // Clicks far outside the picture measure nothing; the bounds are computed in 64 bits so none overflows.
    const auto first = [&](int centre) {
        // Both ends are inclusive. For x = -100 and half = 6 the first column is 0 and the last is
        // -94, so the loop doesn't run and the pixel count test below returns nothing.
        return static_cast<int>(std::max<std::int64_t>(0, std::int64_t{centre} - half));
    };
    const auto last = [&](int centre, int size) {
        return static_cast<int>(std::min<std::int64_t>(std::int64_t{centre} + half, size - 1));
    };
    for (int row = first(y); row <= last(y, height); ++row) {
        // Rows are counted from the top but the planes are stored bottom-up, so row 0 is the last
        // stored row.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - row) * width;
        for (int column = first(x); column <= last(x, width); ++column) {
            const float r = planes[0][stored + column];
            const float g = planes[1][stored + column];
            const float b = planes[2][stored + column];
            // One non-finite channel drops the whole pixel, which also keeps NaN out of the sorts.
            // Zero counts as empty only when all three channels are 0.
            if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || (r == 0 && g == 0 && b == 0)) {
                continue;
            }
            pixels.push_back(Pixel{r, g, b, 0.2126f * r + 0.7152f * g + 0.0722f * b});
        }
    }
    if (pixels.size() <= FewestPixels) {
        return std::nullopt;
    }
    // Stars are left out by clipping the luminance twice.
    std::vector<Pixel> used = pixels;
    // Each round falls back to the set before it when it keeps fewer than 16 pixels. With 25
    // pixels, 13 of equal luminance and 12 brighter, the deviation is 0 and 13 survive, so all 25
    // are used.
    if (std::vector<Pixel> once = Clipped(pixels); once.size() >= FewestSurvivors) {
        std::vector<Pixel> twice = Clipped(once);
        used = twice.size() >= FewestSurvivors ? std::move(twice) : std::move(once);
    }

    BackgroundPickResult result;
    result.Red = ChannelMedian(used, &Pixel::R);
    result.Green = ChannelMedian(used, &Pixel::G);
    result.Blue = ChannelMedian(used, &Pixel::B);
    // Without a finite sky median and a finite noise above 0 the patch passes. Otherwise, with
    // median 100 and noise 5, a luminance up to 130 passes.
    result.LooksLikeSky =
        !std::isfinite(skyMedian) || !std::isfinite(skyNoise) || !(skyNoise > 0) ||
        0.2126 * result.Red + 0.7152 * result.Green + 0.0722 * result.Blue <= skyMedian + SkySigmas * skyNoise;
    // Green is the reference. Medians of 120, 100 and 90 give shifts of 20 and -10, and
    // subtracting them brings red and blue to 100.
    result.ShiftRed = result.Red - result.Green;
    result.ShiftBlue = result.Blue - result.Green;
    // This is the nominal side, also when the square was cut off at the picture's edge.
    result.PatchSize = 2 * half + 1;

    EditLayer::PlaneList shifted;
    shifted.push_back(Shifted(planes, 0, result.ShiftRed));
    shifted.push_back(planes[1]);
    shifted.push_back(Shifted(planes, 2, result.ShiftBlue));
    auto neutral = std::make_shared<EditLayer>(std::move(shifted), width, height, previewSize, layer.IsStars());
    neutral->ClaimCorrection(); // the sky fit must not neutralise it again
    // The floor is set from green because the patch's median is now green's in all three planes. A
    // patch that fails the sky test leaves the new layer without this baseline.
    if (result.LooksLikeSky && layer.SkyBaseline() && result.Green > 0) {
        // The stretch keeps its sample and noise but takes the picked sky as its floor.
        EditLayer::SkyStretchBaseline baseline = *layer.SkyBaseline();
        baseline.SkyMed = result.Green;
        neutral->SetSkyBaseline(std::move(baseline));
    }
    result.Layer = std::move(neutral);
    return result;
}

std::vector<float> BackgroundPick::Shifted(const EditLayer::PlaneList& planes, int plane, double shift) {
    const std::size_t count = planes[plane].size();
    std::vector<float> result(count);
    const auto shiftFloat = static_cast<float>(shift);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, ChunkPixels),
                      [&](const tbb::blocked_range<std::size_t>& chunk) {
                          for (std::size_t i = chunk.begin(); i != chunk.end(); ++i) {
                              // Emptiness is read from the unshifted planes, so red and blue agree
                              // on which pixels are empty. All three planes must exist, whichever
                              // one is being shifted.
                              const bool empty = planes[0][i] == 0 && planes[1][i] == 0 && planes[2][i] == 0;
                              result[i] = empty ? 0.0f : planes[plane][i] - shiftFloat;
                          }
                      });
    return result;
}

// An empty list gives 0. For an even count there is no averaging: 1, 2, 3, 4 gives index 2, the
// value 3. NaN must not be in the list, since std::sort needs a consistent order.
double BackgroundPick::Median(std::vector<float>& values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// For 1, 2, 3, 4, 9 the median is 3, the deviations sort to 0, 1, 1, 2, 6, and their median 1 is
// scaled to 1.4826. The single outlier 9 does not widen the result.
std::pair<double, double> BackgroundPick::MedianAndSigma(std::vector<float>& values) {
    const double median = Median(values);
    std::vector<float> deviations;
    deviations.reserve(values.size());
    for (const float v : values) {
        deviations.push_back(static_cast<float>(std::abs(v - median)));
    }
    return {median, GaussianSigmaPerMad * Median(deviations)};
}

} // namespace halvorn
