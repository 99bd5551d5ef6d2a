/*
 * Turns a frame into a good or bad verdict by classifying small squares cut around its stars.
 * ScoreFrame drives the steps in order: NormalizeFrame maps the samples to the network's range,
 * ExtractPatches cuts from that plane, Score runs the classifier in batches, and the resulting
 * probabilities are reduced to a share and a mean in the record. The first two steps are static
 * and depend only on their arguments, while Score also needs the classifier and the patch size
 * from the settings.
 */
#include "scoring/CnnScorer.h"

#include "common/NanOrder.h"
#include "measure/DataPlane.h"
#include "measure/FrameResult.h"
#include "measure/Rounding.h"
#include "measure/Select.h"
#include "pictures/FitsImage.h"
#include "scoring/OnnxClassifier.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace halvorn {

namespace {

constexpr double LowPercent = 0.5;
constexpr double HighPercent = 99.9;
constexpr double MidPercent = 50;
constexpr double SmallestRange = 1e-9;
constexpr double AsinhGain = 3;
// Decides about a single patch; the settings' BadPatchThreshold is separate and decides about the
// frame from the share of such patches.
constexpr float BadPatch = 0.5F;
constexpr int StoredDecimals = 3;

// The name of the folder that holds a file, from its full path.
std::string FolderName(const std::filesystem::path& file) {
    // Made absolute first, so that a bare file name gives the name of the current folder instead
    // of an empty string.
    return std::filesystem::absolute(file).parent_path().filename().string();
}

} // namespace

// The three arguments are evaluated in no fixed order, so when both the model and its settings are
// bad, either error may be the one thrown.
CnnScorer::CnnScorer(const std::filesystem::path& modelPath)
    : CnnScorer(std::make_unique<OnnxClassifier>(modelPath), FolderName(modelPath),
                CnnModelSettings::ReadBeside(std::filesystem::absolute(modelPath))) {}

CnnScorer::CnnScorer(std::unique_ptr<PatchClassifier> classifier, std::string modelName,
                     const CnnModelSettings& settings)
    : m_classifier(std::move(classifier)), m_modelName(std::move(modelName)), m_settings(settings) {}

CnnScorer::~CnnScorer() = default;
// Moving takes the classifier along, so InputName and Score must not be called on the moved-from
// scorer.
CnnScorer::CnnScorer(CnnScorer&&) noexcept = default;
CnnScorer& CnnScorer::operator=(CnnScorer&&) noexcept = default;

std::vector<float> CnnScorer::NormalizeFrame(const FitsImage& image, double stretch) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(stretch > 0)) {
        throw std::invalid_argument(fmt::format("A normalisation stretch must be above 0, not {}", stretch));
    }
    const DataPlane plane = DataPlane::Of(image);
    std::vector<float> finite;
    finite.reserve(plane.Samples.size());
    std::copy_if(plane.Samples.begin(), plane.Samples.end(), std::back_inserter(finite),
                 [](float v) { return std::isfinite(v); });
    const double lo = Select::Percentile(finite, LowPercent);
    const double hi = Select::Percentile(finite, HighPercent);
    const double mid = Select::Percentile(finite, MidPercent);
    // Raising the top keeps the median at or below the fraction `stretch` of the range. With lo
    // 100, median 200, 99.9th percentile 900 and stretch 0.1, top becomes max(900, 100 + 100 /
    // 0.1) = 1100; the median then sits at 0.1 of the range and comes out as asinh(0.3) /
    // asinh(3), about 0.163.
    const double top = std::max(hi, lo + (mid - lo) / stretch);
    // The small addend keeps the division defined on a flat frame, where top equals lo and every
    // finite sample becomes 0.
    const double range = top - lo + SmallestRange;
    const double scale = std::asinh(AsinhGain);

    std::vector<float> out(plane.Samples.size());
    // Blocks run in parallel without locks: each index writes only its own output element and the
    // plane is only read.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, out.size()), [&](const auto& block) {
        for (std::size_t i = block.begin(); i != block.end(); ++i) {
            const float v = plane.Samples[i];
            if (!std::isfinite(v)) {
                out[i] = 0;
                continue;
            }
            const double c = std::clamp(static_cast<double>(v), lo, top);
            out[i] = static_cast<float>(std::clamp(std::asinh(AsinhGain * (c - lo) / range) / scale, 0.0, 1.0));
        }
    });
    return out;
}

std::vector<std::vector<float>> CnnScorer::ExtractPatches(std::span<const float> plane, int width, int height,
                                                          std::span<const Star> stars, int patchSize, int maxPatches) {
    // Negative sizes are refused before the casts, which would turn them into huge unsigned
    // values.
    if (width < 0 || height < 0 || plane.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument(fmt::format("A {} x {} plane cannot hold {} values", width, height, plane.size()));
    }
    // A maxPatches of 0 is accepted and gives no patches.
    if (patchSize < 1 || maxPatches < 0) {
        throw std::invalid_argument(
            fmt::format("Patches of {} pixels, at most {}, cannot be cut", patchSize, maxPatches));
    }
    std::vector<const Star*> order;
    order.reserve(stars.size());
    for (const auto& star : stars) {
        order.push_back(&star);
    }
    // The arguments are swapped to sort by falling flux. The stable sort keeps stars of equal flux
    // in input order, so the same input gives the same patches.
    std::stable_sort(order.begin(), order.end(),
                     [](const Star* a, const Star* b) { return NanOrder::Less(b->Flux, a->Flux); });

    // For an even size the star lies just past the middle: with 128 pixels, half is 64 and the
    // patch covers cx - 64 to cx + 63.
    const int half = patchSize / 2;
    const auto side = static_cast<std::size_t>(patchSize);
    std::vector<std::vector<float>> patches;
    for (const Star* star : order) {
        // Counts patches cut, not stars tried, so a star skipped at the edge makes way for the
        // next brightest.
        if (patches.size() >= static_cast<std::size_t>(maxPatches)) {
            break;
        }
        // Whole pixels, halves to even; the comparisons stay in double so no far-off centre can overflow.
        const double cx = std::nearbyint(star->X);
        const double cy = std::nearbyint(star->Y);
        // A NaN position fails these comparisons and is skipped. For an even size the upper test
        // asks for one pixel beyond the patch: with width 200 and size 128, cx may run from 64 to
        // 135.
        if (!(cx - half >= 0 && cx + half < width && cy - half >= 0 && cy + half < height)) {
            continue;
        }
        const auto left = static_cast<std::size_t>(cx) - static_cast<std::size_t>(half);
        const auto bottom = static_cast<std::size_t>(cy) - static_cast<std::size_t>(half);
        std::vector<float> patch(side * side);
        for (std::size_t i = 0; i < side; ++i) {
            const auto row = plane.subspan((bottom + i) * static_cast<std::size_t>(width) + left, side);
            std::copy(row.begin(), row.end(), patch.begin() + static_cast<std::ptrdiff_t>(i * side));
        }
        patches.push_back(std::move(patch));
    }
    return patches;
}

std::vector<float> CnnScorer::Score(std::span<const std::vector<float>> patches, int batchSize) const {
    if (batchSize < 1) {
        throw std::invalid_argument(fmt::format("A batch must hold at least one patch, not {}", batchSize));
    }
    const auto side = static_cast<std::size_t>(PatchSize());
    const std::size_t area = side * side;
    // All patches are checked before the first batch, so a wrong size is reported without running
    // the classifier.
    for (const auto& patch : patches) {
        if (patch.size() != area) {
            throw std::invalid_argument(
                fmt::format("A patch of {} values is not {} x {} pixels", patch.size(), side, side));
        }
    }
    std::vector<float> probabilities;
    probabilities.reserve(patches.size());
    for (std::size_t start = 0; start < patches.size(); start += static_cast<std::size_t>(batchSize)) {
        // The last batch may be smaller: 150 patches in batches of 64 run as 64, 64 and 22.
        const std::size_t count = std::min(static_cast<std::size_t>(batchSize), patches.size() - start);
        // Layout is patch, channel, row, column. Channel 2 of patch 1 starts at (1 * 3 + 2) *
        // area, the sixth block.
        std::vector<float> tensor(count * 3 * area);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& patch = patches[start + i];
            for (std::size_t channel = 0; channel < 3; ++channel) {
                std::copy(patch.begin(), patch.end(),
                          tensor.begin() + static_cast<std::ptrdiff_t>((i * 3 + channel) * area));
            }
        }
        const auto scores = m_classifier->Classify(tensor, static_cast<int>(count), PatchSize());
        // Two scores per patch are expected, good before bad; another count would make the reads
        // below pair the wrong values or run past the end.
        if (scores.size() != count * 2) {
            throw std::runtime_error(
                fmt::format("The scoring model gave {} scores for {} patches", scores.size(), count));
        }
        for (std::size_t i = 0; i < count; ++i) {
            const float good = scores[2 * i];
            const float bad = scores[2 * i + 1];
            // Subtracting the larger score makes the larger exponential exactly 1, so big scores
            // cannot overflow and the sum is at least 1. Scores of good 2 and bad 0 give exp(-2) /
            // (1 + exp(-2)), about 0.119.
            const float top = std::max(good, bad);
            probabilities.push_back(std::exp(bad - top) / (std::exp(good - top) + std::exp(bad - top)));
        }
    }
    return probabilities;
}

void CnnScorer::ScoreFrame(const FitsImage& image, FrameResult& record) const {
    const auto plane = NormalizeFrame(image, FrameStretch);
    const auto patches = ExtractPatches(plane, image.Width, image.Height, record.Stars, PatchSize(), MaxPatches());
    // These three are set before the early return, so a frame without patches still records which
    // model and scheme were used. If Score throws, they stay filled while the verdict and both
    // numbers are untouched.
    record.CnnPatches = static_cast<int>(patches.size());
    record.CnnModel = m_modelName;
    record.CnnStretch = StretchScheme;
    if (patches.empty()) {
        record.CnnVerdict = "unknown";
        return;
    }
    const auto p = Score(patches, BatchSize);
    // Strictly above: a patch with equal scores has probability 0.5 and does not count as bad.
    const auto bad = std::count_if(p.begin(), p.end(), [](float value) { return value > BadPatch; });
    float sum = 0; // the mean is taken in single precision, as the probabilities are
    for (const float value : p) {
        sum += value;
    }
    const float mean = sum / static_cast<float>(p.size());
    const double badFraction = RoundDecimals(static_cast<double>(bad) / static_cast<double>(p.size()), StoredDecimals);
    record.CnnBadFraction = badFraction;
    record.CnnMeanBadProb = RoundDecimals(mean, StoredDecimals);
    // Compares the rounded share, so the verdict agrees with the stored number. At a threshold of
    // 0.5, 101 bad of 200 gives 0.505 and "bad", while 100 of 200 gives 0.5 and "good".
    record.CnnVerdict = badFraction > BadPatchThreshold() ? "bad" : "good";
}

} // namespace halvorn
