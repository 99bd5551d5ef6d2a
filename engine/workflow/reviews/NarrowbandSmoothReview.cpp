/*
 * Splits a narrowband tuning into a costly part done once and a light part done for each setting.
 * Prepare reduces the picture, builds the smoothing plan from it and draws the before picture;
 * Render applies new options to that plan and draws the outcome with the same curve. An atomic
 * flag in the session guards the plan while a render uses it.
 */
#include "workflow/reviews/NarrowbandSmoothReview.h"

#include "colour/NarrowbandBlend.h"
#include "colour/NarrowbandCombineOptions.h"
#include "common/OperationErrors.h"
#include "workflow/reviews/Reviews.h"

#include <span>
#include <stdexcept>

namespace halvorn {

std::unique_ptr<NarrowbandSmoothReview> NarrowbandSmoothReview::Prepare(const PictureMap& inputs,
                                                                        ColourPalette palette,
                                                                        std::stop_token token) {
    const WorkPicture& picture = Reviews::InputPicture(inputs);
    // Checked before the reduction, so a picture with another plane count is refused before that
    // work starts.
    if (picture.PlaneCount() != 3) {
        throw InvalidOperation("The narrowband tuning needs a colour picture.");
    }
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const std::vector<std::vector<float>> planes = picture.GetPlanes();
    const int factor = Reviews::ReductionFactor(picture.Width());
    const Reviews::ReducedPlanes reduced = Reviews::ReduceAll(planes, picture.Width(), picture.Height(), factor);
    // The curve comes from the full-size planes, though it is applied to the reduced ones.
    const Stretch::Curve curve = Reviews::BeforeCurve(planes, picture.Width(), picture.Height());
    const std::vector<std::span<const float>> spans(reduced.Planes.begin(), reduced.Planes.end());
    // The spans point into the reduced planes, which stay alive to the end of this function. The
    // plan goes in through the constructor because the class has no default one.
    std::unique_ptr<NarrowbandSmoothReview> review(new NarrowbandSmoothReview(
        NarrowbandBlend::PrepareNarrowbandSmooth(spans, palette, reduced.Width, reduced.Height, factor, token)));
    review->m_curve = curve;
    review->m_before = std::make_shared<const PreviewImage>(
        Reviews::Picture(reduced.Planes, reduced.Width, reduced.Height, curve).Picture);
    return review;
}

std::string NarrowbandSmoothReview::Description() const {
    return Reviews::ReducedDescription(m_plan.Width(), m_plan.Height());
}

ReviewPictures NarrowbandSmoothReview::Render(const StepOptions& settings, const ProgressReceiver&,
                                              std::stop_token token) {
    const NarrowbandCombineOptions* options = settings.As<NarrowbandCombineOptions>();
    // There is no fallback to default options here: settings of another type are an error, raised
    // before the busy flag is touched.
    if (options == nullptr) {
        throw std::invalid_argument("The narrowband review needs the settings of a narrowband tuning.");
    }
    // Lives to the end of the function, so the flag is released on a normal return and also when
    // the stop check or a later step throws.
    const Reviews::OneRenderAtATime only(m_rendering, "The narrowband review is still drawing the last settings.");
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const std::vector<std::vector<float>> after = m_plan.Apply(*options);
    return ReviewPictures{.After = std::make_shared<const PreviewImage>(
                              Reviews::Picture(after, m_plan.Width(), m_plan.Height(), m_curve).Picture),
                          .Before = m_before};
}

} // namespace halvorn
