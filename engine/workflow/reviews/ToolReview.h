#pragma once

#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"
#include "workflow/reviews/Reviews.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {

class OutsideTools;

// The review of an outside sharpening or noise-reduction step: the tools are slow, so it runs the tool, when the
// user asks, on the middle of the picture at full size (at most 768 x 768), scaled by the whole picture's peak so
// that the window comes out as it would in the whole picture. Both pictures share the curve fitted to the window.
class ToolReview : public ReviewSession {
public:
    // The tool's arguments for the step's settings.
    using ArgumentsOf = std::function<std::vector<std::string>(const StepOptions& settings)>;

    // Cuts the window from the "in" input; InvalidOperation when there is none. The tools stay the caller's and
    // must outlive the session.
    static std::unique_ptr<ToolReview> Prepare(const PictureMap& inputs, std::string toolId, ArgumentsOf arguments,
                                               const OutsideTools& tools, std::stop_token token);

    bool Live() const override { return false; }
    std::string Description() const override;
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;

    const Reviews::Window& Window() const { return m_window; }
    double Peak() const { return m_peak; }

private:
    ToolReview(const OutsideTools& tools) : m_tools(tools) {}

    const OutsideTools& m_tools;
    std::string m_toolId;
    ArgumentsOf m_arguments;
    std::vector<std::vector<float>> m_planes;
    Reviews::Window m_window;
    std::shared_ptr<const PreviewImage> m_before;
    Stretch::Curve m_curve;
    double m_peak = 0;
};

} // namespace halvorn
