/*
 * Checks and shrinks the pictures of a narrowband blend once, then redraws the result from the
 * stored plan for each new setting. Prepare reduces every input by the same factor, so their
 * pixels still lie on top of each other, and stores the before picture with its display curve.
 * Render feeds only the settings into the plan and draws through that same curve, so a difference
 * between the two sides comes from the blend and not from the display.
 */
#include "workflow/reviews/BlendReview.h"

#include "colour/HaBlendOptions.h"
#include "common/OperationErrors.h"
#include "workflow/reviews/Reviews.h"

#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

namespace halvorn {
namespace {

// A port that is present but holds a null picture counts as missing, so callers can use the result
// without a check.
std::shared_ptr<WorkPicture> Needed(const PictureMap& inputs, const char* port) {
    const auto found = inputs.find(port);
    if (found == inputs.end() || !found->second) {
        throw InvalidOperation(std::string("The blend review has no \"") + port + "\" picture.");
    }
    return found->second;
}

// NaN stands for "no ratio given"; a picture without the number is no error here.
double StarRatioOf(const WorkPicture& picture) {
    const auto found = picture.Numbers().find("k");
    return found == picture.Numbers().end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

// The line pictures are later reduced with the width and height of the colour picture, so another
// size would read their planes wrongly.
void CheckSize(const WorkPicture& line, const WorkPicture& rgb) {
    if (line.Width() != rgb.Width() || line.Height() != rgb.Height()) {
        throw InvalidOperation("The picture '" + line.Label() + "' is not the size of '" + rgb.Label() + "'.");
    }
}

} // namespace

std::unique_ptr<BlendReview> BlendReview::Prepare(const PictureMap& inputs, const NumberCulture& culture,
                                                  std::stop_token token) {
    const auto rgb = Needed(inputs, "rgb");
    const auto ha = Needed(inputs, "ha");
    const auto oiiiFound = inputs.find("oiii");
    // Unlike the other two, this port may be absent or null; both lead to a blend without it.
    const std::shared_ptr<WorkPicture> oiii = oiiiFound == inputs.end() ? nullptr : oiiiFound->second;
    if (rgb->PlaneCount() != 3) {
        throw InvalidOperation("The blend review needs a colour picture.");
    }
    CheckSize(*ha, *rgb);
    if (oiii) {
        CheckSize(*oiii, *rgb);
    }
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const int width = rgb->Width();
    const int height = rgb->Height();
    const int factor = Reviews::ReductionFactor(width);
    const std::vector<std::vector<float>> colour = rgb->GetPlanes();
    const Reviews::ReducedPlanes reducedColour = Reviews::ReduceAll(colour, width, height, factor);
    const std::vector<std::vector<float>>& reduced = reducedColour.Planes;
    const int reducedWidth = reducedColour.Width;
    const int reducedHeight = reducedColour.Height;
    // Only the first plane of the line picture is used, whatever number it has.
    const std::vector<float> haReduced = Reviews::Reduce(ha->GetPlanes().front(), width, height, factor).Plane;
    std::optional<std::vector<float>> oiiiReduced;
    if (oiii) {
        oiiiReduced = Reviews::Reduce(oiii->GetPlanes().front(), width, height, factor).Plane;
    }
    // The curve is taken from the full-size planes, not from the reduced ones.
    const Stretch::Curve curve = Reviews::BeforeCurve(colour, width, height);
    const std::vector<std::span<const float>> spans(reduced.begin(), reduced.end());
    std::optional<std::span<const float>> oiiiSpan;
    if (oiiiReduced) {
        // The span only points into oiiiReduced, which therefore has to stay alive and unchanged
        // through the call below.
        oiiiSpan = *oiiiReduced;
    }
    NarrowbandBlend::Plan plan =
        NarrowbandBlend::Prepare(spans, haReduced, StarRatioOf(*ha), reducedWidth, reducedHeight, factor, oiiiSpan,
                                 oiii ? StarRatioOf(*oiii) : std::numeric_limits<double>::quiet_NaN(), culture, token);
    // The constructor is private, so std::make_unique can't reach it.
    std::unique_ptr<BlendReview> review(new BlendReview(std::move(plan)));
    review->m_width = reducedWidth;
    review->m_height = reducedHeight;
    review->m_curve = curve;
    review->m_before =
        std::make_shared<const PreviewImage>(Reviews::Picture(reduced, reducedWidth, reducedHeight, curve).Picture);
    return review;
}

std::string BlendReview::Description() const {
    return Reviews::ReducedDescription(m_width, m_height);
}

ReviewPictures BlendReview::Render(const StepOptions& settings, const ProgressReceiver&, std::stop_token token) {
    const HaBlendOptions* options = settings.As<HaBlendOptions>();
    if (options == nullptr) {
        throw std::invalid_argument("The blend review needs the settings of an Ha blend.");
    }
    // The guard needs its name: an unnamed temporary would be gone at the end of this statement
    // and leave Apply and the drawing unprotected.
    const Reviews::OneRenderAtATime only(m_rendering, "The blend review is still drawing the last settings.");
    // This is the last look at the stop request; Apply doesn't get the token and runs to its end.
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const std::vector<std::vector<float>> after = m_plan.Apply(*options);
    return ReviewPictures{
        .After = std::make_shared<const PreviewImage>(Reviews::Picture(after, m_width, m_height, m_curve).Picture),
        .Before = m_before};
}

} // namespace halvorn
