#pragma once

#include "colour/NarrowbandBlend.h"
#include "display/Stretch.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <atomic>
#include <memory>
#include <vector>

namespace halvorn {

struct NumberCulture;

// The review of an Ha (and OIII) blend: the blend prepared once on the pictures reduced to about 1200 pixels
// across, applied live for each new setting. The plan's measured figures are rewritten by each render, so a second
// render while one runs is refused rather than let the two corrupt each other.
class BlendReview : public ReviewSession {
public:
    // "rgb" (three planes) and "ha" are needed, "oiii" is used when present; their "k" numbers are the star
    // ratios. InvalidOperation when one is missing or of another size.
    static std::unique_ptr<BlendReview> Prepare(const PictureMap& inputs, const NumberCulture& culture,
                                                std::stop_token token);

    bool Live() const override { return true; }
    std::string Description() const override;
    // std::invalid_argument for settings other than HaBlendOptions; InvalidOperation while another render runs.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;

private:
    BlendReview(NarrowbandBlend::Plan plan) : m_plan(std::move(plan)) {}

    NarrowbandBlend::Plan m_plan;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<const PreviewImage> m_before;
    Stretch::Curve m_curve;
    std::atomic<bool> m_rendering = false;
};

} // namespace halvorn
