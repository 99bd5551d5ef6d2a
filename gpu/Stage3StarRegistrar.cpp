/*
 * Registers a frame's stars against a reference by handing the search to the engine's
 * StarRegistration and lending it a scorer that rates batches of candidate transforms on the
 * device. The reference points are uploaded once, at construction. Register then points the scorer
 * at the caller's stream and passes it to the engine, whose calls to Score upload the frame points
 * and candidates, launch the kernel and wait for the scores. RegisterFrom passes no scorer and
 * needs no stream. Buffers and stream pointer are shared by the Register calls, so these must not
 * overlap.
 */
#include "Stage3StarRegistrar.h"

#include "Stream.h"

#include <algorithm>

namespace tarnwick {

using halvorn::RegistrationResult;

namespace {

// Narrows the coordinates to float for the device and keeps their order. Below 16,384 px a float
// still resolves steps of 1/1024 px or finer.
std::vector<kernels::FloatPoint2D> FloatPoints(std::span<const halvorn::PixelPoint> points) {
    std::vector<kernels::FloatPoint2D> result;
    result.reserve(points.size());
    for (const auto& point : points) {
        result.push_back({static_cast<float>(point.X), static_cast<float>(point.Y)});
    }
    return result;
}

} // namespace

// Scores a batch of proposals with RansacScoreHypothesesKernel on the stream of the current registration.
class Stage3StarRegistrar::DeviceScorer final : public halvorn::StarRegistration::BatchScorer {
public:
    // Takes the first BatchPoints reference points, so their order decides which ones count in
    // scoring.
    DeviceScorer(Accelerator& accelerator, std::span<const halvorn::PixelPoint> reference)
        : m_referenceCount(
              static_cast<int>(std::min<std::size_t>(reference.size(), halvorn::StarRegistration::BatchPoints))),
          m_referencePoints(accelerator.AllocateOf<kernels::FloatPoint2D>(std::max(m_referenceCount, 1))),
          m_framePoints(accelerator.AllocateOf<kernels::FloatPoint2D>(halvorn::StarRegistration::BatchPoints)),
          m_hypotheses(
              accelerator.AllocateOf<kernels::SimilarityTransform>(halvorn::StarRegistration::BatchedProposals)),
          m_scores(accelerator.AllocateOf<std::int32_t>(halvorn::StarRegistration::BatchedProposals)) {
        auto points = FloatPoints(reference.first(static_cast<std::size_t>(m_referenceCount)));
        // With no reference stars one dummy point keeps the upload as long as the one-element
        // buffer; m_referenceCount stays 0, and that is the count the kernel is given.
        points.resize(std::max<std::size_t>(points.size(), 1), kernels::FloatPoint2D{0, 0});
        accelerator.DefaultStream().Upload<kernels::FloatPoint2D>(points, m_referencePoints.View());
        // The reference must be on the device before a kernel on another stream reads it.
        accelerator.DefaultStream().Synchronize();
    }

    // Must come before Score, which dereferences the pointer; the stream has to live until the
    // registration returns.
    void Use(Stream& stream) { m_stream = &stream; }

    // Result i belongs to proposal i. Proposals past BatchedProposals and frame points past
    // BatchPoints are left out, because the buffers hold no more, so the result can be shorter
    // than proposals.
    std::vector<int> Score(std::span<const halvorn::SimilarityTransform> proposals,
                           std::span<const halvorn::PixelPoint> framePoints, double tolerancePx) override {
        const auto frame = FloatPoints(
            framePoints.first(std::min<std::size_t>(framePoints.size(), halvorn::StarRegistration::BatchPoints)));
        const std::size_t count = std::min<std::size_t>(proposals.size(), halvorn::StarRegistration::BatchedProposals);
        std::vector<kernels::SimilarityTransform> hypotheses;
        hypotheses.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            hypotheses.push_back(ToDevice(proposals[i]));
        }
        Stream& stream = *m_stream;
        if (!frame.empty()) {
            stream.Upload<kernels::FloatPoint2D>(frame,
                                                 m_framePoints.View(0, frame.size() * sizeof(kernels::FloatPoint2D)));
        }
        stream.Upload<kernels::SimilarityTransform>(hypotheses,
                                                    m_hypotheses.View(0, count * sizeof(kernels::SimilarityTransform)));
        // The buffers may hold leftovers of an earlier, larger batch past the current counts, so
        // the counts go along as arguments. The tolerance is passed squared: 2 px arrives as 4.
        stream.Launch("RansacScoreHypothesesKernel", LaunchExtent::Linear(count),
                      {m_hypotheses.View(), m_framePoints.View(), m_referencePoints.View(), m_scores.View(),
                       static_cast<std::int32_t>(count), static_cast<std::int32_t>(frame.size()),
                       static_cast<std::int32_t>(m_referenceCount), static_cast<float>(tolerancePx * tolerancePx)});
        std::vector<std::int32_t> scores(count);
        stream.Download<std::int32_t>(m_scores.View(0, count * sizeof(std::int32_t)), scores);
        // The scores may be read only after this wait.
        stream.Synchronize();
        return {scores.begin(), scores.end()};
    }

private:
    // Declared ahead of the buffers because the size of m_referencePoints is computed from it
    // during construction.
    int m_referenceCount;
    DeviceBuffer m_referencePoints;
    DeviceBuffer m_framePoints;
    DeviceBuffer m_hypotheses;
    DeviceBuffer m_scores;
    Stream* m_stream = nullptr;
};

// m_registration is declared before m_scorer in the class, so its reference points exist when the
// scorer is built from them.
Stage3StarRegistrar::Stage3StarRegistrar(Accelerator& accelerator, std::span<const kernels::GpuStar> referenceStars,
                                         int quadStars, int maxStars)
    : m_registration(ToEngineStars(referenceStars), quadStars, maxStars),
      m_scorer(std::make_unique<DeviceScorer>(accelerator, m_registration.ReferencePoints())) {}

// Defined here, where DeviceScorer is a complete type, as the unique_ptr needs to delete it.
Stage3StarRegistrar::~Stage3StarRegistrar() = default;

std::vector<halvorn::Star> Stage3StarRegistrar::ToEngineStars(std::span<const kernels::GpuStar> stars) {
    std::vector<halvorn::Star> result(stars.size());
    for (std::size_t i = 0; i < stars.size(); ++i) {
        result[i].X = stars[i].X;
        result[i].Y = stars[i].Y;
        result[i].Flux = stars[i].Flux;
        result[i].Saturated = stars[i].Saturated != 0;
    }
    return result;
}

// Not const in effect either: it redirects the shared scorer to this call's stream before the
// engine can ask for scores.
std::optional<RegistrationResult> Stage3StarRegistrar::Register(Stream& stream,
                                                                std::span<const kernels::GpuStar> frameStars,
                                                                double minScale, double maxScale, int minMatches,
                                                                double tolerancePx) {
    m_scorer->Use(stream);
    return m_registration.Register(ToEngineStars(frameStars), minScale, maxScale, minMatches, tolerancePx,
                                   m_scorer.get());
}

std::optional<RegistrationResult> Stage3StarRegistrar::RegisterFrom(std::span<const kernels::GpuStar> frameStars,
                                                                    const SimilarityTransform& guess, int minMatches,
                                                                    double tolerancePx) const {
    return m_registration.RegisterFrom(ToEngineStars(frameStars), guess, minMatches, tolerancePx);
}

} // namespace tarnwick
