/*
 * Turns the running weight sums and weighted sums of a stack into what a build-up step shows: a
 * binned preview, a full-resolution detail crop, a noise figure and a star count. Every picture
 * value goes through the same mean-plus-sky formula, and the pictures are flipped from the stored
 * bottom-first rows to display order. The star count works on the packed preview rather than on
 * the sums, so a preview has to be made first. Nothing is kept between calls; the caller owns the
 * sums, which must not change while a call reads them.
 */
#include "stacking/buildup/BuildUpSnapshots.h"

#include "common/GaussianSigmaPerMad.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/StackPreview.h"
#include "display/StretchLevel.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "stacking/buildup/HalfFloat.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn {

namespace {

// Samples hold a quarter of the linear value, so that bright stars stay inside the half range.
constexpr float SampleScale = 0.25f;
constexpr int LargestCropWidth = 360;
constexpr int LargestCropHeight = 240;
constexpr int PatchSide = 64;
constexpr int PatchHalf = PatchSide / 2;
constexpr int PatchGrid = 3;
constexpr int StarTileSize = 128;
// An infinite saturation level means no star is dropped or treated differently for being bright.
constexpr DetectionOptions StarCountOptions{
    .SaturationLevel = std::numeric_limits<double>::infinity(), .ThresholdSigma = 5, .MinPixels = 3, .MaxPixels = 5000};

// The running channels of a stack, checked once so the loops below read only inside them.
void CheckChannels(std::span<const std::span<const float>> weights, std::span<const std::span<const float>> sums,
                   int width, int height, std::span<const double> skies) {
    // The loops index weights, sums and skies with the same channel number, so the three counts
    // must agree before the plane sizes are looked at.
    if (weights.size() != sums.size() || weights.size() != skies.size()) {
        throw std::invalid_argument(fmt::format("{} weight planes, {} sum planes and {} sky levels do not match.",
                                                weights.size(), sums.size(), skies.size()));
    }
    ColourBalance::CheckPlanes(weights, width, height);
    ColourBalance::CheckPlanes(sums, width, height);
}

// With weight 4, sum 0.8 and sky 0.05 the result is 0.8 / 4 + 0.05 = 0.25. Testing the weight
// first avoids dividing by zero where no frame has landed; a NaN weight also fails the test and
// gives the sky.
double LinearValue(float weight, float sum, double sky) {
    return weight > 0 ? static_cast<double>(sum) / weight + sky : sky;
}

} // namespace

int BuildUpSnapshots::StepFor(int width, int side) {
    return StackPreview::BinFor(width, side);
}

std::vector<Stretch::Curve> BuildUpSnapshots::ReferenceCurves(std::span<const std::span<const float>> planes, int width,
                                                              int height, int bin, std::span<const double> gains,
                                                              std::span<const double> skies) {
    std::vector<Stretch::Curve> curves;
    // The curves are added in the order of the stretch levels, so a level number serves directly
    // as the index into the result.
    for (int level = 0; level < static_cast<int>(StretchLevel::All().size()); ++level) {
        // A bin below 1 is raised to 1, since it is used as the sampling step.
        curves.push_back(ColourRender::Curve(planes, width, height, std::max(1, bin), gains, skies, level));
    }
    return curves;
}

BuildUpSnapshots::Picture BuildUpSnapshots::Preview(std::span<const std::span<const float>> weights,
                                                    std::span<const std::span<const float>> sums, int width, int height,
                                                    std::span<const double> skies, int bin) {
    CheckChannels(weights, sums, width, height, skies);
    // Must come before the picture's size is worked out, which divides by the bin.
    if (bin < 1) {
        throw std::invalid_argument(fmt::format("A preview bin of {} is too small; it must be at least 1.", bin));
    }
    // Whole-number division drops the incomplete blocks; a bin larger than a side leaves a picture
    // with no samples.
    Picture picture{.Samples = {}, .Width = width / bin, .Height = height / bin};
    const std::size_t previewWidth = static_cast<std::size_t>(picture.Width);
    const std::size_t channelSize = previewWidth * static_cast<std::size_t>(picture.Height);
    picture.Samples.resize(channelSize * weights.size());
    // Multiplied as double, so a large bin cannot overflow an int.
    const double blockSize = static_cast<double>(bin) * bin;
    for (std::size_t c = 0; c < weights.size(); ++c) {
        tbb::parallel_for(tbb::blocked_range<int>(0, picture.Height), [&](const auto& rows) {
            for (int r = rows.begin(); r != rows.end(); ++r) {
                // Each preview row has its own stretch of the output, so rows can be filled in
                // parallel without a lock.
                std::uint16_t* out =
                    picture.Samples.data() + c * channelSize + static_cast<std::size_t>(r) * previewWidth;
                for (std::size_t i = 0; i < previewWidth; ++i) {
                    double total = 0;
                    for (int k = 0; k < bin; ++k) {
                        // Counts display rows from the top of the stored planes. With height 10
                        // and bin 3, preview row 0 averages stored rows 9, 8 and 7, row 2 averages
                        // 3, 2 and 1, and stored row 0, the bottom one, is left out.
                        const std::size_t rowStart =
                            static_cast<std::size_t>(height - 1 - (r * bin + k)) * static_cast<std::size_t>(width) +
                            i * static_cast<std::size_t>(bin);
                        for (int column = 0; column < bin; ++column) {
                            // Each pixel is made linear before averaging, so pixels count equally
                            // whatever their weights, and uncovered ones bring in the sky level.
                            // Summing weights and sums over the block instead would favour the
                            // well-covered pixels.
                            total += LinearValue(weights[c][rowStart + column], sums[c][rowStart + column], skies[c]);
                        }
                    }
                    out[i] = HalfFloat::FromFloat(static_cast<float>(total / blockSize) * SampleScale);
                }
            }
        });
    }
    return picture;
}

StackResult::Region BuildUpSnapshots::CropRect(int width, int height, int centreX, int centreY) {
    const int cropWidth = std::min(width, LargestCropWidth);
    const int cropHeight = std::min(height, LargestCropHeight);
    // For a width of 1000 and a crop of 360, a centre of 950 asks for 770 and is moved back to
    // 640, a centre of 0 asks for -180 and becomes 0, and a negative centre gives 500 - 180 = 320.
    // A side smaller than the largest crop is taken whole, from 0.
    const auto edge = [](int size, int cropSize, int centre) {
        const int start = (centre < 0 ? size / 2 : centre) - cropSize / 2;
        return std::clamp(start, 0, std::max(0, size - cropSize));
    };
    return StackResult::Region{.X = edge(width, cropWidth, centreX),
                               .Y = edge(height, cropHeight, centreY),
                               .Width = std::max(0, cropWidth),
                               .Height = std::max(0, cropHeight)};
}

std::vector<std::uint16_t> BuildUpSnapshots::Crop(std::span<const std::span<const float>> weights,
                                                  std::span<const std::span<const float>> sums, int width, int height,
                                                  std::span<const double> skies, const StackResult::Region& window) {
    CheckChannels(weights, sums, width, height, skies);
    // The far edges are compared by subtraction, because X + Width could overflow for a large X.
    // The signs are tested first, so the subtraction works on a size that is not negative.
    if (window.X < 0 || window.Y < 0 || window.Width < 0 || window.Height < 0 || window.X > width - window.Width ||
        window.Y > height - window.Height) {
        throw std::invalid_argument(
            fmt::format("The detail window {} leaves the {} x {} stack.", window.ToString(), width, height));
    }
    const std::size_t cropSize = static_cast<std::size_t>(window.Width) * static_cast<std::size_t>(window.Height);
    std::vector<std::uint16_t> crop(cropSize * weights.size());
    std::uint16_t* out = crop.data();
    for (std::size_t c = 0; c < weights.size(); ++c) {
        for (int j = 0; j < window.Height; ++j) {
            // The window's Y counts from the top, the planes from the bottom, hence the mirrored
            // row.
            const std::size_t rowStart =
                static_cast<std::size_t>(height - 1 - (window.Y + j)) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(window.X);
            for (int k = 0; k < window.Width; ++k) {
                const double value = LinearValue(weights[c][rowStart + k], sums[c][rowStart + k], skies[c]);
                *out++ = HalfFloat::FromFloat(static_cast<float>(value) * SampleScale);
            }
        }
    }
    return crop;
}

// Medians are used at both levels so that stars disturb the result little: within a patch they are
// outliers, and a patch full of them is outvoted by the others. Rows are read in stored order, as
// the spread does not depend on direction.
double BuildUpSnapshots::Noise(std::span<const float> weightSum, std::span<const float> sum, int width, int height,
                               double sky) {
    const std::array<std::span<const float>, 1> weights{weightSum};
    const std::array<std::span<const float>, 1> sums{sum};
    const std::array<double, 1> skies{sky};
    CheckChannels(weights, sums, width, height, skies);

    std::vector<double> sigmas;
    std::vector<double> patch(static_cast<std::size_t>(PatchSide) * PatchSide);
    for (int i = 0; i < PatchGrid; ++i) {
        for (int j = 0; j < PatchGrid; ++j) {
            // The centres lie in the middle of each third: 100, 300 and 500 for a width of 600. At
            // width 192 the outer centres 32 and 160 just fit; at 191 the left one falls on 31 and
            // its patches are skipped.
            const int centreX = static_cast<int>((j + 0.5) * width / PatchGrid);
            const int centreY = static_cast<int>((i + 0.5) * height / PatchGrid);
            if (centreX - PatchHalf < 0 || centreY - PatchHalf < 0 || centreX + PatchHalf - 1 > width - 1 ||
                centreY + PatchHalf - 1 > height - 1) {
                continue;
            }
            std::size_t n = 0;
            for (int y = centreY - PatchHalf; y < centreY + PatchHalf; ++y) {
                const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (int x = centreX - PatchHalf; x < centreX + PatchHalf; ++x) {
                    patch[n++] = LinearValue(weightSum[rowStart + x], sum[rowStart + x], sky);
                }
            }
            const double median = Stats::UpperMedian(patch);
            // The deviations overwrite the patch, so the median has to be taken before. The buffer
            // is filled again from the start for the next patch.
            for (double& value : patch) {
                value = std::abs(value - median);
            }
            sigmas.push_back(GaussianSigmaPerMad * Stats::UpperMedian(patch));
        }
    }
    return sigmas.empty() ? std::numeric_limits<double>::quiet_NaN() : Stats::UpperMedian(sigmas);
}

int BuildUpSnapshots::CountStars(std::span<const std::uint16_t> preview, int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels < 1) {
        return -1;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Dividing the sample count avoids a product of pixels and channels that could overflow. Spare
    // samples are ignored.
    if (preview.size() / static_cast<std::size_t>(channels) < pixels) {
        return -1;
    }
    // Each sample is a quarter of the linear value; the luminance is the channels' mean.
    const float perSample = 1.0f / SampleScale / static_cast<float>(channels);
    std::vector<float> luminance(pixels, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const std::uint16_t* samples = preview.data() + static_cast<std::size_t>(c) * pixels;
        for (std::size_t i = 0; i < pixels; ++i) {
            luminance[i] += HalfFloat::ToFloat(samples[i]) * perSample;
        }
    }
    const TileBackground background = StarDetector::ComputeTileBackground(luminance, width, height, StarTileSize);
    // A result of 0 means that no star was found, unlike the -1 above, which means that nothing
    // could be measured.
    return static_cast<int>(StarDetector::Detect(luminance, width, height, background, StarCountOptions).size());
}

} // namespace halvorn
