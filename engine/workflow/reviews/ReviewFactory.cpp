#include "workflow/reviews/ReviewFactory.h"

#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "workflow/reviews/BlendReview.h"
#include "workflow/reviews/CropReviewSession.h"
#include "workflow/reviews/GradientReview.h"
#include "workflow/reviews/StarStretchReview.h"
#include "workflow/reviews/ToolReview.h"

#include <stdexcept>

namespace halvorn {
namespace {

std::vector<std::string> ToolArgumentsOf(const StepOptions& settings) {
    if (const auto* denoise = settings.As<DenoiseOptions>()) return denoise->Arguments();
    if (const auto* blur = settings.As<BlurOptions>()) return blur->Arguments();
    return {};
}

} // namespace

std::unique_ptr<ReviewSession> OpenReview(const std::string& kind, const std::optional<std::string>& tool,
                                          const PictureMap& inputs, const OutsideTools& tools,
                                          const NumberCulture& culture, std::stop_token token) {
    if (kind == "crop") return CropReviewSession::Prepare(inputs, token);
    if (kind == "gradient") return GradientReview::Prepare(inputs, tools, token);
    if (kind == "blend") return BlendReview::Prepare(inputs, culture, token);
    if (kind == "star-stretch") return StarStretchReview::Prepare(inputs, token);
    if (kind == "tool") return ToolReview::Prepare(inputs, tool.value_or("bxt"), ToolArgumentsOf, tools, token);
    throw std::invalid_argument("There is no review '" + kind + "'.");
}

} // namespace halvorn
