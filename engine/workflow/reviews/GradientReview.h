#pragma once

#include "display/Stretch.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <vector>

namespace halvorn {

class OutsideTools;

// The review of a gradient step: the whole picture reduced to about 1200 pixels across, flattened with the
// settings when the user asks (the step's own assessment first, when it skips nebulous pictures: the step would
// then pass the picture on, so both sides show it unchanged). Both pictures share the curve of the full picture.
class GradientReview : public ReviewSession {
public:
    // InvalidOperation when the inputs hold no "in". The tools stay the caller's and must outlive the session.
    static std::unique_ptr<GradientReview> Prepare(const PictureMap& inputs, const OutsideTools& tools,
                                                   std::stop_token token);

    bool Live() const override { return false; }
    std::string Description() const override;
    // Settings other than GradientOptions are taken as the default options.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;

    int ReducedWidth() const { return m_width; }
    int ReducedHeight() const { return m_height; }

private:
    explicit GradientReview(const OutsideTools& tools) : m_tools(tools) {}

    const OutsideTools& m_tools;
    std::vector<std::vector<float>> m_planes;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<const PreviewImage> m_before;
    Stretch::Curve m_curve;
};

} // namespace halvorn
