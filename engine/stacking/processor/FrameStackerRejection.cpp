/*
 * Removes outliers from the stack, when asked to, and turns the running sums into the result.
 * UsedFrames picks the frames; SecondPass reads each of them again, compares it with the first
 * pass's sums and builds a second set of sums without the outliers. Finish divides whichever set
 * applies by its weights. The steps share the run's members: the first pass must be complete,
 * SecondPass comes before Finish, and Finish moves sums, coverage, timings and notes out, so it
 * runs once.
 */
#include "stacking/processor/FrameStackerRun.h"

#include "pictures/FrameBuffers.h"
#include "stacking/buildup/BuildUpRejection.h"
#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/buildup/RejectionMarks.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/Integration.h"
#include "stacking/processor/Normalisation.h"
#include "stacking/processor/RunningSnapshot.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn::processor {

namespace {

// The leave-one-out judgement needs the others' spread: with fewer frames the stack is the first pass's mean.
constexpr std::size_t FewestForSecondPass = 4;

} // namespace

// The test is the one Prepared::ToFrameInfo uses for Used, so this list matches what the result
// reports. An empty slot is a frame that was never started.
std::vector<int> FrameStackerRun::UsedFrames() const {
    std::vector<int> used;
    for (std::size_t i = 0; i < m_prepared.size(); ++i) {
        const auto& frame = m_prepared[i];
        if (frame && frame->Registration && !frame->Reason) {
            used.push_back(static_cast<int>(i));
        }
    }
    // Throwing here lets Finish take used.back() without a check of its own.
    if (used.empty()) {
        throw std::runtime_error("No frame could be used.");
    }
    return used;
}

// Returning early leaves m_sums2 empty, which is how Finish knows to use the first pass's sums.
// With 3 used frames this happens even when rejection is switched on.
void FrameStackerRun::SecondPass(const std::vector<int>& used) {
    if (!m_options.RejectOutliers || used.size() < FewestForSecondPass) {
        return;
    }
    const auto pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // Each plane needs its own weights in this pass, since a sample may be rejected in one plane
    // and kept in another.
    m_weightSums2.assign(static_cast<std::size_t>(m_planes), FloatBuffer(pixels, 0.0f));
    m_sums2.assign(static_cast<std::size_t>(m_planes), FloatBuffer(pixels, 0.0f));
    // Keeps the processing order but drops the frames left out, so that none of them is read
    // again: m_order 2, 0, 1, 3 with frames 0, 2, 3 used gives 2, 0, 3.
    std::vector<int> order;
    for (const int frame : m_order) {
        if (std::ranges::find(used, frame) != used.end()) {
            order.push_back(frame);
        }
    }
    const int total = static_cast<int>(order.size());
    const auto sums = PlaneViews(m_sums);
    const auto spreads = PlaneViews(m_spreads);
    const std::vector<std::span<float>> weightSums2(m_weightSums2.begin(), m_weightSums2.end());
    const std::vector<std::span<float>> sums2(m_sums2.begin(), m_sums2.end());
    const auto offsets = Debayer::PlaneOffsets(m_layout, m_options.BilinearDebayer);
    // Half the reference's noise is the smallest spread assumed. Where the other frames happen to
    // agree exactly, a spread of zero would reject every tiny difference.
    const auto floor = static_cast<float>(m_referenceNoise * 0.5);
    const auto kappaLow = static_cast<float>(m_options.KappaLow);
    const auto kappaHigh = static_cast<float>(m_options.KappaHigh);
    for (std::size_t k = 0; k < order.size(); ++k) {
        CheckStop();
        Report(StackProgress::Pass::Rejecting, static_cast<int>(k), total, 0);
        // The finished frame is given back before the next one is taken over, and the trim follows
        // because it can only return memory that is already free.
        ReleaseCurrent();
        m_freed.LetGo();
        Lap("other");
        const int frame = order[k];
        Prepared& prepared = *m_prepared[static_cast<std::size_t>(frame)];
        m_current = ReadAhead(order, k, true);
        if (m_current.Error) {
            // The frame was readable in the first pass: a failure now ends the stack.
            std::rethrow_exception(m_current.Error);
        }
        Lap("2 read (waiting)");
        m_loaded =
            Prepare(m_current.Image, m_current.Mosaic, MastersOf(frame), m_layout, nullptr, m_options.BilinearDebayer);
        // The samples are compared directly with the first pass's sums below, so they must be on
        // the same scale; otherwise a whole frame would look like an outlier.
        Normalise(*m_loaded.Planes, m_width, m_height, prepared, m_referencePlaneSky, m_options.Normalize);
        Lap("2 calibrate+normalise");

        std::optional<RejectionMarks> marks;
        if (m_rejection) {
            const BuildUpFocus::Point centre =
                m_options.CropCentre ? m_options.CropCentre->Get() : BuildUpFocus::Point{.X = -1, .Y = -1};
            marks.emplace(m_width, m_height, BuildUpSnapshots::StepFor(m_width, m_options.PreviewSize),
                          BuildUpSnapshots::CropRect(m_width, m_height, centre.X, centre.Y));
        }
        RejectionMarks* markList = marks ? &*marks : nullptr;
        prepared.RejectedPixels = ResampleAndCombine(
            *m_loaded.Planes, m_width, m_height, prepared.Registration->Transform, offsets,
            Undershoot(prepared.Noise, prepared.Scale, m_planes, m_dataUnit),
            [&](std::span<const std::span<const float>> band, std::int64_t first, int count) {
                // Runs on several threads at once, each on its own rows. The weight must be the
                // one the frame had in the first pass, because it is subtracted from those sums
                // again.
                return AccumulateLeaveOneOut(
                    {.Planes = band, .First = first, .Count = count, .Weight = prepared.Weight},
                    {.WeightSum = m_weightSum,
                     .Sums = sums,
                     .Spreads = spreads,
                     .Coverage = m_coverage,
                     .WeightSums2 = weightSums2,
                     .Sums2 = sums2},
                    {.KappaLow = kappaLow, .KappaHigh = kappaHigh, .NoiseFloor = floor, .Marks = markList});
            });
        if (marks) {
            m_rejection(marks->Report(static_cast<int>(k) + 1, total, prepared.Path, prepared.RejectedPixels));
        }
        Lap("2 resample+reject");
    }
    ReleaseCurrent();
}

StackResult FrameStackerRun::Finish(const std::vector<int>& used) {
    FrameBuffers::Clear();
    // Has to be read before the move below empties m_sums2.
    const bool secondPass = !m_sums2.empty();
    // Without the second pass the stack is the first pass's running mean: the weight sum serves every plane.
    std::vector<FloatBuffer> planes = secondPass ? std::move(m_sums2) : std::move(m_sums);
    const std::vector<std::span<const float>> weights =
        secondPass ? PlaneViews(m_weightSums2)
                   : std::vector<std::span<const float>>(static_cast<std::size_t>(m_planes), m_weightSum);

    // The final snapshot takes sums and weights separately, so it must come before the division
    // below overwrites the sums.
    if (m_buildUp && m_curves) {
        double exposure = 0;
        for (const int frame : used) {
            exposure += m_prepared[static_cast<std::size_t>(frame)]->Exposure;
        }
        const std::vector<std::span<const float>> sumViews = PlaneViews(planes);
        m_buildUp(Snapshot(RunningStack{.Weights = weights,
                                        .Sums = sumViews,
                                        .Width = m_width,
                                        .Height = m_height,
                                        .Sky = m_referencePlaneSky,
                                        .Gains = m_gains,
                                        .Curves = m_curves},
                           RunningCount{.Added = static_cast<int>(used.size()),
                                        .Total = static_cast<int>(m_paths.size()),
                                        .SingleNoise = m_referenceNoise,
                                        .WeightTotal = m_weightTotal,
                                        .ExposureTotal = exposure,
                                        .Final = true},
                           *m_prepared[static_cast<std::size_t>(used.back())], m_options));
    }

    for (std::size_t i = 0; i < planes.size(); ++i) {
        FloatBuffer& plane = planes[i];
        const std::span<const float> weight = weights[i];
        const auto sky = static_cast<float>(m_referencePlaneSky[i]);
        tbb::parallel_for(tbb::blocked_range<int>(0, m_height), [&](const tbb::blocked_range<int>& rows) {
            const auto begin = static_cast<std::size_t>(rows.begin()) * static_cast<std::size_t>(m_width);
            const auto end = static_cast<std::size_t>(rows.end()) * static_cast<std::size_t>(m_width);
            for (std::size_t p = begin; p != end; ++p) {
                // A sum of 30 with weight 2 and sky 100 gives 30 / 2 + 100 = 115. A pixel to which
                // no sample was added has weight 0 and becomes NaN.
                plane[p] = weight[p] > 0 ? plane[p] / weight[p] + sky : std::numeric_limits<float>::quiet_NaN();
            }
        });
    }
    // The weights used in the division are views into m_weightSums2, so it cannot be cleared any
    // earlier.
    m_weightSums2.clear();
    m_spreads.clear();

    StackResult result;
    auto shared = std::make_shared<const std::vector<FloatBuffer>>(std::move(planes));
    // For mono, Data points at the only plane and shares ownership of the whole plane list, so
    // nothing is copied and Data stays valid without Planes. Colour gets a separate luminance
    // picture.
    result.Data = m_planes == 1 ? std::shared_ptr<const FloatBuffer>(shared, &shared->front())
                                : std::make_shared<const FloatBuffer>(Debayer::Luminance(*shared));
    result.Planes = std::move(shared);
    result.Width = m_width;
    result.Height = m_height;
    // These are the first pass's counts: a sample rejected in the second pass still counts as
    // coverage.
    result.Coverage = std::make_shared<const std::vector<std::uint8_t>>(std::move(m_coverage));
    for (std::size_t i = 0; i < m_prepared.size(); ++i) {
        result.Frames.push_back(m_prepared[i] ? m_prepared[i]->ToFrameInfo()
                                              : StackFrameInfo::NeverStarted(m_paths[i]));
    }
    result.Timings = std::move(m_timings);
    result.ReferenceNoise = m_referenceNoise;
    result.ReferenceSky = m_referenceSky;
    result.Notes = std::move(m_notes);
    result.ChannelGains = m_gains;
    result.PlaneSky = m_referencePlaneSky;
    result.Layout = m_planes == 3 ? m_layout : std::nullopt;
    result.BilinearColour = m_options.BilinearDebayer && m_planes == 3;
    return result;
}

} // namespace halvorn::processor
