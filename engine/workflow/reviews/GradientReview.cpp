/*
 * Reduces the input planes once, keeps them with a stretch curve and a finished before picture,
 * and runs the gradient removal on the reduced copy at each request. Prepare fills that state and
 * Render reads it without changing it. Render may stop short when the assessment says the step
 * would skip the picture; otherwise it removes the gradient and draws the result with the stored
 * curve.
 */
#include "workflow/reviews/GradientReview.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GradientAssessment.h"
#include "process/GradientOptions.h"
#include "process/Gradients.h"
#include "workflow/reviews/Reviews.h"

#include <fmt/format.h>

#include <span>

namespace halvorn {
namespace {

void ThrowIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
}

} // namespace

std::unique_ptr<GradientReview> GradientReview::Prepare(const PictureMap& inputs, const OutsideTools& tools,
                                                        std::stop_token token) {
    const WorkPicture& picture = Reviews::InputPicture(inputs);
    ThrowIfStopped(token);
    const std::vector<std::vector<float>> planes = picture.GetPlanes();
    // A picture 6000 pixels wide gives factor 5, so the planes kept are 1200 wide.
    const int factor = Reviews::ReductionFactor(picture.Width());
    std::unique_ptr<GradientReview> review(new GradientReview(tools));
    for (const auto& plane : planes) {
        Reviews::Reduced reduced = Reviews::Reduce(plane, picture.Width(), picture.Height(), factor);
        // The planes share one size and one factor, so each pass stores the same width and height.
        review->m_width = reduced.Width;
        review->m_height = reduced.Height;
        review->m_planes.push_back(std::move(reduced.Plane));
    }
    ThrowIfStopped(token);
    // Fitted to the full planes, not the reduced ones, and kept so that both sides are stretched
    // alike.
    review->m_curve = Reviews::BeforeCurve(planes, picture.Width(), picture.Height());
    review->m_before = std::make_shared<const PreviewImage>(
        Reviews::Picture(review->m_planes, review->m_width, review->m_height, review->m_curve).Picture);
    return review;
}

std::string GradientReview::Description() const {
    return fmt::format("The whole picture at reduced size ({} × {}), flattened with the settings when you ask. "
                       "Compare the nebulosity before and after: if the gradient removal has eaten into it, switch "
                       "the step off or soften it.",
                       m_width, m_height);
}

ReviewPictures GradientReview::Render(const StepOptions& settings, const ProgressReceiver&, std::stop_token token) {
    ThrowIfStopped(token);
    const GradientOptions* given = settings.As<GradientOptions>();
    const GradientOptions options = given != nullptr ? *given : GradientOptions{};
    // The spans view m_planes without copying, so the stored planes can serve the next render too.
    const std::vector<std::span<const float>> spans(m_planes.begin(), m_planes.end());
    // The assessment runs only when the option is on, since && stops at a false left side.
    if (options.AutoSkipNebula &&
        GradientFit::Assess(spans, m_width, m_height, token, NumberCulture::Invariant()).ShouldSkip) {
        // Handing out the same object twice makes the two sides compare equal.
        return ReviewPictures{.After = m_before, .Before = m_before};
    }
    const GradientResult result = Gradients::Remove(spans, m_width, m_height, options, m_tools, {}, token);
    std::vector<std::vector<float>> after;
    for (const SharedPlane& plane : result.Planes) {
        after.push_back(*plane);
    }
    // Reusing the before curve means a visible difference comes from the gradient removal, not
    // from a new stretch.
    return ReviewPictures{
        .After = std::make_shared<const PreviewImage>(Reviews::Picture(after, m_width, m_height, m_curve).Picture),
        .Before = m_before};
}

} // namespace halvorn
