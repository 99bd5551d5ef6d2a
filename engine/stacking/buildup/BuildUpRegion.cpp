/*
 * Replays a list of frames over one small window: each frame is opened, calibrated, normalised and
 * resampled onto that window, then added to running weighted sums that live across the whole loop.
 * After each frame the sums are turned into a finished crop, so the order of the frames decides
 * what each crop shows. Frames go one after another, with the parallel work inside a frame; only
 * the window's sums and the crops stay in memory from one frame to the next.
 */
#include "stacking/buildup/BuildUpRegion.h"

#include "pictures/Debayer.h"
#include "stacking/FrameStacker.h"
#include "stacking/Resampler.h"
#include "stacking/StackCancelled.h"
#include "stacking/buildup/HalfFloat.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stacking/processor/Integration.h"
#include "stacking/processor/Normalisation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

// Samples per parallel task when a plane is normalised; it affects how the work is split, not the
// result.
constexpr std::size_t NormaliseChunk = 8192;
constexpr float CropScale = 0.25f; // build-up crops keep a quarter of the linear value

} // namespace

std::vector<std::vector<std::uint16_t>> BuildUpRegion::Crops(const std::vector<RegionFrame>& frames,
                                                             const Window& asked, const Progress& progress,
                                                             std::stop_token stop) {
    const CalibrationMasters* masters = asked.Masters;
    // A copy that outlives the loop turns, so a layout taken from the first colour mosaic also
    // holds for the frames after it.
    std::optional<BayerLayout> layout = asked.Layout;
    const int cropX = asked.X;
    const int cropY = asked.Y;
    const int cropWidth = asked.Width;
    const int cropHeight = asked.Height;
    const int stackHeight = asked.StackHeight;
    const std::span<const double> skies = asked.Skies;
    const bool bilinear = asked.Bilinear;
    if (cropWidth < 1 || cropHeight < 1 || skies.empty()) {
        throw std::invalid_argument("The build-up window needs at least one pixel and one channel.");
    }
    const std::size_t n = static_cast<std::size_t>(cropWidth) * cropHeight;
    const std::size_t channels = skies.size();
    std::vector<float> weightSum(n, 0.0f);
    std::vector<std::vector<float>> sums(channels, std::vector<float>(n, 0.0f));
    // The sums keep the stack's bottom-first rows while the window counts from the top. With a
    // stack 1000 rows high, Y = 100 and 240 rows, display rows 100 to 339 are stored rows 660 to
    // 899, so this is 660.
    const int firstStoredRow = stackHeight - cropY - cropHeight;

    std::vector<std::vector<std::uint16_t>> crops;
    for (const RegionFrame& frame : frames) {
        // Checked once at the start of each frame: a stop that arrives during the last frame still
        // returns all the crops.
        if (stop.stop_requested()) {
            throw StackCancelled();
        }
        const processor::Opening opening = processor::Open(frame.Path, false);
        const double dataUnit = processor::DataUnitOf(*opening.Image);
        processor::Loaded loaded =
            processor::Prepare(opening.Image, opening.Mosaic, masters, layout, nullptr, bilinear);
        std::vector<FloatBuffer>& planes = *loaded.Planes;
        // The sums and skies are laid out for a fixed channel count, so a frame with another count
        // must be turned away before any of its planes is read.
        if (planes.size() != channels) {
            throw std::invalid_argument("The frames are not all color or all mono.");
        }
        const std::vector<Debayer::Offset> offsets = Debayer::PlaneOffsets(layout, bilinear);
        const std::vector<float> undershoot =
            processor::Undershoot(frame.Noise, frame.Scale, static_cast<int>(channels), dataUnit);

        std::vector<std::vector<float>> window(channels, std::vector<float>(n));
        for (std::size_t c = 0; c < channels; ++c) {
            FloatBuffer& plane = planes[c];
            // A frame without a sky for this channel has 0 subtracted and is only scaled.
            const float sky = frame.Sky && c < frame.Sky->size() ? static_cast<float>((*frame.Sky)[c]) : 0.0f;
            const auto scale = static_cast<float>(frame.Scale);
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, plane.size(), NormaliseChunk),
                              [&](const tbb::blocked_range<std::size_t>& chunk) {
                                  for (std::size_t i = chunk.begin(); i != chunk.end(); ++i) {
                                      // Done in place and before resampling, so the resampled
                                      // values are already on the common scale that the sums need.
                                      plane[i] = (plane[i] - sky) * scale;
                                  }
                              });
            // Planes beyond the end of the offsets are taken as unshifted.
            const Debayer::Offset offset = c < offsets.size() ? offsets[c] : Debayer::Offset{};
            const SimilarityTransform source = Resampler::SourceOf(frame.Transform, offset.Dx, offset.Dy);
            tbb::parallel_for(tbb::blocked_range<int>(0, cropHeight), [&](const tbb::blocked_range<int>& rows) {
                for (int r = rows.begin(); r != rows.end(); ++r) {
                    // Each task writes only its own rows of the window, starting at r * cropWidth,
                    // so the tasks need no lock.
                    Resampler::Row({.Samples = plane,
                                    .Width = loaded.Width,
                                    .Height = loaded.Height,
                                    .Map = source,
                                    .Undershoot = undershoot[c]},
                                   firstStoredRow + r, cropX, cropWidth, window[c],
                                   static_cast<std::size_t>(r) * cropWidth);
                }
            });
        }
        // The planes are not read after this point; releasing them here keeps full-size planes of
        // one frame from lingering while the next is opened.
        loaded.Release();
        // The summing below looks for gaps in channel 0 alone, so the channels have to agree on
        // their gaps first: a NaN left in another channel would stay in its sum for all later
        // crops.
        if (channels > 1) {
            std::vector<std::span<float>> spans(window.begin(), window.end());
            processor::ShareGaps(spans, n);
        }

        const auto weight = static_cast<float>(frame.Weight);
        for (std::size_t i = 0; i < n; ++i) {
            // NaN marks a pixel this frame does not cover; it adds neither weight nor value, so
            // the mean there rests on the other frames.
            if (std::isnan(window[0][i])) {
                continue;
            }
            weightSum[i] += weight;
            for (std::size_t c = 0; c < channels; ++c) {
                sums[c][i] += weight * window[c][i];
            }
        }

        std::vector<std::uint16_t> crop(n * channels);
        for (std::size_t c = 0; c < channels; ++c) {
            for (int j = 0; j < cropHeight; ++j) {
                // Display row j is read from the mirrored stored row, which turns the crop
                // top-down.
                const std::size_t stored = static_cast<std::size_t>(cropHeight - 1 - j) * cropWidth;
                for (int k = 0; k < cropWidth; ++k) {
                    const std::size_t i = stored + k;
                    // Weights 1 and 3 with normalised values 0.1 and 0.2 give 0.7 / 4 = 0.175;
                    // with a sky of 0.05 the value is 0.225, stored as 0.05625. A pixel no frame
                    // has covered yet shows the sky alone.
                    const double value = weightSum[i] > 0 ? sums[c][i] / weightSum[i] + skies[c] : skies[c];
                    crop[c * n + static_cast<std::size_t>(j) * cropWidth + k] =
                        HalfFloat::FromFloat(static_cast<float>(value) * CropScale);
                }
            }
        }
        crops.push_back(std::move(crop));
        if (progress) {
            progress(static_cast<int>(crops.size()));
        }
    }
    return crops;
}

} // namespace halvorn
