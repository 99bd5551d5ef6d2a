/*
 * Prepare does the one-time work: it measures the peak over the whole picture, keeps only the
 * window's pixels and renders them as the before picture. Render then passes those kept pixels to
 * the tool under the current settings and draws the result with the stored curve. Render changes
 * no member, so it can be run again with other settings.
 */
#include "workflow/reviews/ToolReview.h"

#include "common/OperationErrors.h"
#include "process/tools/RcAstroRun.h"
#include "workflow/reviews/Reviews.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace halvorn {
namespace {

// Starts from zero, so empty, all-negative or all-NaN planes give 0. Non-finite pixels are skipped
// because one infinity would become the peak: 0.25, infinity and 1.5 give 1.5.
double PeakOf(const std::vector<std::vector<float>>& planes) {
    double peak = 0;
    for (const auto& plane : planes) {
        for (float value : plane) {
            if (std::isfinite(value)) {
                peak = std::max(peak, static_cast<double>(value));
            }
        }
    }
    return peak;
}

} // namespace

std::unique_ptr<ToolReview> ToolReview::Prepare(const PictureMap& inputs, std::string toolId, ArgumentsOf arguments,
                                                const OutsideTools& tools, std::stop_token token) {
    const WorkPicture& picture = Reviews::InputPicture(inputs);
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const std::vector<std::vector<float>> planes = picture.GetPlanes();
    std::unique_ptr<ToolReview> review(new ToolReview(tools));
    review->m_toolId = std::move(toolId);
    review->m_arguments = std::move(arguments);
    // Taken from the full planes, not the cut ones, so a bright star outside the window still
    // counts.
    review->m_peak = PeakOf(planes);
    review->m_window = Reviews::ToolWindow(picture.Width(), picture.Height());
    const Reviews::Window& window = review->m_window;
    for (const auto& plane : planes) {
        std::vector<float> cut(static_cast<std::size_t>(window.Width) * window.Height);
        for (int y = 0; y < window.Height; ++y) {
            // Planes are stored row by row: with a picture 1000 wide and a window at X 116, Y 50,
            // row 2 starts at 52 * 1000 + 116 = 52116. The cast comes before the multiplication so
            // that the product is not formed in int.
            const auto from = plane.begin() + static_cast<std::ptrdiff_t>(window.Y + y) * picture.Width() + window.X;
            std::copy(from, from + window.Width, cut.begin() + static_cast<std::ptrdiff_t>(y) * window.Width);
        }
        review->m_planes.push_back(std::move(cut));
    }
    Reviews::Rendered before = Reviews::Picture(review->m_planes, window.Width, window.Height, std::nullopt);
    review->m_before = std::make_shared<const PreviewImage>(std::move(before.Picture));
    // Kept for Render, which passes it where this call passes nullopt; a curve fitted afresh to
    // the tool's result would hide changes in brightness.
    review->m_curve = before.Curve;
    return review;
}

std::string ToolReview::Description() const {
    return fmt::format("The middle of the picture at full size ({} × {}), run when you ask.", m_window.Width,
                       m_window.Height);
}

ReviewPictures ToolReview::Render(const StepOptions& settings, const ProgressReceiver& progress,
                                  std::stop_token token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
    const std::vector<std::span<const float>> spans(m_planes.begin(), m_planes.end());
    const RcResult result = RcAstro::Run(m_toolId, spans, m_window.Width, m_window.Height, m_arguments(settings),
                                         false, progress, {}, m_tools, token, m_peak);
    std::vector<std::vector<float>> after;
    for (const SharedPlane& plane : result.Planes) {
        after.push_back(*plane);
    }
    Reviews::Rendered rendered = Reviews::Picture(after, m_window.Width, m_window.Height, m_curve);
    return ReviewPictures{.After = std::make_shared<const PreviewImage>(std::move(rendered.Picture)),
                          .Before = m_before};
}

} // namespace halvorn
