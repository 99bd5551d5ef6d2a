/*
 * Maps the name of a review kind to the session class that serves it and prepares that session at
 * once. The shared services are passed on just to the kinds that use them. Errors thrown by a
 * Prepare reach the caller unchanged.
 */
#include "workflow/reviews/ReviewFactory.h"

#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "workflow/reviews/BlendReview.h"
#include "workflow/reviews/ColorCalibrationReview.h"
#include "workflow/reviews/CropReviewSession.h"
#include "workflow/reviews/GradientReview.h"
#include "workflow/reviews/NarrowbandSmoothReview.h"
#include "workflow/reviews/StarStretchReview.h"
#include "workflow/reviews/ToolReview.h"

#include <stdexcept>

namespace halvorn {
namespace {

// Settings of neither type give an empty argument list rather than an error.
std::vector<std::string> ToolArgumentsOf(const StepOptions& settings) {
    if (const auto* denoise = settings.As<DenoiseOptions>()) return denoise->Arguments();
    if (const auto* blur = settings.As<BlurOptions>()) return blur->Arguments();
    return {};
}

} // namespace

std::unique_ptr<ReviewSession> OpenReview(const std::string& kind, const std::optional<std::string>& tool,
                                          const PictureMap& inputs, const ReviewServices& services,
                                          std::stop_token token) {
    // Kinds are compared exactly and case counts, so "Crop" would fall through to the exception at
    // the end.
    if (kind == "crop") return CropReviewSession::Prepare(inputs, token);
    if (kind == "gradient") return GradientReview::Prepare(inputs, services.Tools, token);
    if (kind == "blend") return BlendReview::Prepare(inputs, services.Culture, token);
    if (kind == "star-stretch") return StarStretchReview::Prepare(inputs, token);
    if (kind == "tool") {
        // The tool name matters for this kind alone, with "bxt" when none is given.
        // ToolArgumentsOf is handed over as a function, not called here.
        return ToolReview::Prepare(inputs, tool.value_or("bxt"), ToolArgumentsOf, services.Tools, token);
    }
    // The two narrowband kinds share one session class and differ in the palette.
    if (kind == "nb-hoo") return NarrowbandSmoothReview::Prepare(inputs, ColourPalette::Hoo, token);
    if (kind == "nb-sho") return NarrowbandSmoothReview::Prepare(inputs, ColourPalette::Sho, token);
    if (kind == "color") {
        return ColorCalibrationReview::Prepare(inputs, services.Solver, services.Catalogue, token);
    }
    throw std::invalid_argument("There is no review '" + kind + "'.");
}

} // namespace halvorn
