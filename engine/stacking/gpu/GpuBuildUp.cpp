/*
 * Keeps a running weighted stack in main memory beside the one on the card, so that each step can
 * be drawn. OnReference must come first: it sizes the buffers and fits the curves that all steps
 * share. OnWarped then adds a frame and reports, and Final overwrites the sums with the finished
 * stack and reports once more. Both go through Report, which hands views of the buffers to the
 * processor stack's Snapshot.
 */
#include "stacking/gpu/GpuBuildUp.h"

#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/processor/FrameStackerPrepared.h"
#include "stacking/processor/RunningSnapshot.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

// Builds the processor's frame record from what the GPU side knows. Inliers and RmsPx are filled
// with 0, not measured, and the flux ratio repeats the scale.
processor::Prepared StandIn(std::string path, const SimilarityTransform& transform, double weight, double scale,
                            double exposure) {
    return processor::Prepared{
        .Path = std::move(path),
        .Registration = RegistrationResult{.Transform = transform, .Inliers = 0, .RmsPx = 0, .FluxRatio = scale},
        .Weight = weight,
        .Scale = scale,
        .Exposure = exposure};
}

} // namespace

// Starts the sums at zero: the reference planes serve only to fit the curves and are not added
// here.
void GpuBuildUp::OnReference(const std::vector<std::vector<float>>& planes, int width, int height,
                             const std::vector<double>& gains, const std::vector<double>& sky) {
    m_width = width;
    m_height = height;
    m_gains = gains;
    m_sky = sky;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_weight.assign(pixels, 0.0f);
    m_sums.assign(planes.size(), FloatBuffer(pixels, 0.0f));
    const std::vector<std::span<const float>> views(planes.begin(), planes.end());
    // Curves are fitted on bins three times the preview step, so a step of 4 gives bins of 12; the
    // lower bound keeps the bin at 1 or more.
    const int bin = std::max(1, 3 * BuildUpSnapshots::StepFor(width, m_options.PreviewSize));
    // Set last, since the other methods take a non-null m_curves as the sign that the buffers are
    // ready.
    m_curves = std::make_shared<const std::vector<Stretch::Curve>>(
        BuildUpSnapshots::ReferenceCurves(views, width, height, bin, gains, sky));
}

void GpuBuildUp::OnWarped(const tarnwick::WarpedFrame& frame) {
    if (!m_curves) {
        return;
    }
    const auto& planes = frame.Planes;
    const auto w = static_cast<float>(frame.Weight);
    // Each task writes only the pixels of its own rows, so the sums need no locks.
    tbb::parallel_for(tbb::blocked_range<int>(0, m_height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
            for (std::size_t i = first; i < first + static_cast<std::size_t>(m_width); ++i) {
                // NaN in the first plane marks a pixel without data for all planes. Adding it
                // would turn the sum into NaN for good; skipping it leaves the weight unchanged
                // too.
                if (std::isnan(planes[0][i])) {
                    continue;
                }
                m_weight[i] += w;
                for (std::size_t p = 0; p < m_sums.size(); ++p) {
                    // Sum and weight grow together: values 10 and 16 with weights 2 and 1 give a
                    // sum of 36 over a weight of 3, a mean of 12.
                    m_sums[p][i] += w * planes[p][i];
                }
            }
        }
    });
    // The totals are updated outside the parallel loop and before Report, so the step includes
    // this frame.
    m_weightTotal += frame.Weight;
    m_exposureTotal += frame.ExposureSec;
    Report(frame.Used, frame.Total,
           StandIn(frame.Path, frame.Transform, frame.Weight, frame.Scale, frame.ExposureSec), frame.ReferenceNoise,
           false);
}

// Replaces the running sums by the finished stack, but keeps the reference's curves and the weight
// and exposure totals that OnWarped gathered. Without a reference, planes or frames no last step
// is reported.
void GpuBuildUp::Final(const StackResult& result, int total) {
    if (!m_curves || !result.Planes || result.Frames.empty()) {
        return;
    }
    const auto& planes = *result.Planes;
    const std::size_t pixels = m_weight.size();
    for (std::size_t i = 0; i < pixels; ++i) {
        // With weight 1 the sum is itself the mean, so dividing by the weight gives the finished
        // pixel back.
        m_weight[i] = std::isnan(planes[0][i]) ? 0.0f : 1.0f;
    }
    for (std::size_t p = 0; p < m_sums.size() && p < planes.size(); ++p) {
        // The sky is taken off the plane here and passed on separately through m_sky: a pixel of
        // 105 over a sky of 100 is stored as 5. A plane without a sky entry is stored unchanged.
        const float sky = p < result.PlaneSky.size() ? static_cast<float>(result.PlaneSky[p]) : 0.0f;
        for (std::size_t i = 0; i < pixels; ++i) {
            m_sums[p][i] = std::isnan(planes[p][i]) ? 0.0f : planes[p][i] - sky;
        }
    }
    // The step is described by the last frame that was used, searched from the back; if none was
    // used, the first frame stands in.
    auto last = std::find_if(result.Frames.rbegin(), result.Frames.rend(), [](const auto& f) { return f.Used; });
    const StackFrameInfo& frame = last != result.Frames.rend() ? *last : result.Frames.front();
    const SimilarityTransform transform =
        frame.Registration ? frame.Registration->Transform : SimilarityTransform::Identity();
    // Sky and gains must be those of the finished stack, because the sums were just made with its
    // sky.
    m_sky = result.PlaneSky;
    m_gains = result.ChannelGains;
    Report(result.UsedFrames(), total, StandIn(frame.Path, transform, frame.Weight, frame.Scale, m_exposureTotal),
           result.ReferenceNoise, true);
}

void GpuBuildUp::Report(int added, int total, const processor::Prepared& frame, double noise, bool final) {
    // One weight buffer serves all planes, so the same view is repeated once per plane.
    const std::vector<std::span<const float>> weights(m_sums.size(), std::span<const float>(m_weight));
    const std::vector<std::span<const float>> sums(m_sums.begin(), m_sums.end());
    m_report(processor::Snapshot(processor::RunningStack{.Weights = weights,
                                                         .Sums = sums,
                                                         .Width = m_width,
                                                         .Height = m_height,
                                                         .Sky = m_sky,
                                                         .Gains = m_gains,
                                                         .Curves = m_curves},
                                 processor::RunningCount{.Added = added,
                                                         .Total = total,
                                                         .SingleNoise = noise,
                                                         .WeightTotal = m_weightTotal,
                                                         .ExposureTotal = m_exposureTotal,
                                                         .Final = final},
                                 frame, m_options));
}

} // namespace halvorn
