/*
 * Draws one build-up step from the running weights and weighted sums of a stack. A binned preview
 * and a full-detail crop are made from the same planes and skies, noise is measured on the planes
 * themselves, and the latest frame's transform becomes a shift and rotation for display. The
 * pictures, gains and skies are stored in the step itself, so it does not depend on the spans of
 * the running stack after the call.
 */
#include "stacking/processor/RunningSnapshot.h"

#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/processor/FrameStackerPrepared.h"
#include "stackrecords/StackOptions.h"

#include <cmath>
#include <numbers>

namespace halvorn::processor {

BuildUpStep Snapshot(const RunningStack& stack, const RunningCount& count, const Prepared& prepared,
                     const StackOptions& options) {
    const auto weights = stack.Weights;
    const auto sums = stack.Sums;
    const int width = stack.Width;
    const int height = stack.Height;
    const auto sky = stack.Sky;
    const auto gains = stack.Gains;
    const auto& curves = stack.Curves;
    const int added = count.Added;
    const int total = count.Total;
    const double singleNoise = count.SingleNoise;
    const double weightTotal = count.WeightTotal;
    const double exposureTotal = count.ExposureTotal;
    const bool final = count.Final;
    const int bin = BuildUpSnapshots::StepFor(width, options.PreviewSize);
    BuildUpSnapshots::Picture preview = BuildUpSnapshots::Preview(weights, sums, width, height, sky, bin);
    // The focus is read once per step, so the crop window keeps one centre even if the caller
    // moves the focus meanwhile. Without a focus, -1, -1 is passed on as the centre.
    const BuildUpFocus::Point centre =
        options.CropCentre ? options.CropCentre->Get() : BuildUpFocus::Point{.X = -1, .Y = -1};
    const StackResult::Region window = BuildUpSnapshots::CropRect(width, height, centre.X, centre.Y);
    auto crop = std::make_shared<const std::vector<std::uint16_t>>(
        BuildUpSnapshots::Crop(weights, sums, width, height, sky, window));

    const std::size_t planes = sums.size();
    // With three planes the headline noise is that of the middle one, index 1; otherwise it is
    // that of the first plane.
    const std::size_t noisePlane = planes == 3 ? 1 : 0;
    const double noise = BuildUpSnapshots::Noise(weights[noisePlane], sums[noisePlane], width, height, sky[noisePlane]);
    // Stays empty unless there are three planes, so a mono step carries only the single noise
    // figure.
    std::optional<std::vector<double>> channelNoise;
    if (planes == 3) {
        channelNoise.emplace();
        for (std::size_t k = 0; k < planes; ++k) {
            channelNoise->push_back(BuildUpSnapshots::Noise(weights[k], sums[k], width, height, sky[k]));
        }
    }

    // A frame without a registration counts as unmoved.
    const SimilarityTransform transform =
        prepared.Registration ? prepared.Registration->Transform : SimilarityTransform::Identity();
    // The shift is measured at the picture's centre, not its origin, where a rotation would add a
    // large offset of its own.
    const double cx = width * 0.5, cy = height * 0.5;
    const PixelPoint moved = transform.Apply(cx, cy);
    // Counted on the preview, and before its samples are moved into the step below.
    const int stars =
        BuildUpSnapshots::CountStars(preview.Samples, preview.Width, preview.Height, static_cast<int>(planes));
    const int previewWidth = preview.Width, previewHeight = preview.Height;
    // The ideal noise falls with the root of the summed weights: a single noise of 8 and a weight
    // total of 16 give 2. With no weight yet it stays at the single noise, which avoids a division
    // by zero. ShiftY is negated, so a centre moved from row 2000 to 2010 gives -10. The rotation
    // is in degrees and independent of the transform's scale: Ar 0 and Ai 1 give 90.
    return BuildUpStep{
        .Added = added,
        .Total = total,
        .FramePath = prepared.Path,
        .Weight = prepared.Weight,
        .Scale = prepared.Scale,
        .Noise = noise,
        .SingleNoise = singleNoise,
        .IdealNoise = weightTotal > 0 ? singleNoise / std::sqrt(weightTotal) : singleNoise,
        .Final = final,
        .Width = previewWidth,
        .Height = previewHeight,
        .Preview = std::make_shared<const std::vector<std::uint16_t>>(std::move(preview.Samples)),
        .CropWidth = window.Width,
        .CropHeight = window.Height,
        .Crop = std::move(crop),
        .CropCurves = curves,
        .SensorWidth = width,
        .SensorHeight = height,
        .CropX = window.X,
        .CropY = window.Y,
        .Channels = static_cast<int>(planes),
        .Gains = std::vector<double>(gains.begin(), gains.end()),
        .Skies = std::vector<double>(sky.begin(), sky.end()),
        .ShiftX = moved.X - cx,
        .ShiftY = -(moved.Y - cy),
        .Rotation = std::atan2(transform.Ai, transform.Ar) * 180 / std::numbers::pi,
        .Exposure = exposureTotal,
        .Stars = stars,
        .ChannelNoise = std::move(channelNoise),
    };
}

} // namespace halvorn::processor
