// The star width a deconvolution blurs with when none is given: the width the frame analysis gives the picture's
// stars, so that the blur taken out is the one the stack's measurement reports.
#include "process/Deconvolution.h"

#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"
#include "process/PlaneLuminance.h"

#include <optional>

namespace halvorn::Deconvolution {

namespace {

constexpr int StarsMin = 10;
constexpr double WidthWithoutStars = 3;

} // namespace

double MeasureFwhm(std::span<const std::span<const float>> planes, int width, int height) {
    const std::vector<float> luminance = PlaneLuminance(planes, width, height);
    return MeasureFwhmOnLuminance(luminance, width, height);
}

double MeasureFwhmOnLuminance(std::span<const float> luminance, int width, int height) {
    FitsImage image;
    image.Data.assign(luminance.begin(), luminance.end());
    image.Width = width;
    image.Height = height;
    return FrameAnalyzer::MeasureStarFwhm(image, StarsMin).value_or(WidthWithoutStars);
}

} // namespace halvorn::Deconvolution
