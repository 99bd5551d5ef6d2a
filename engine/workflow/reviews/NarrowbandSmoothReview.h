#pragma once

#include "colour/ColourPalette.h"
#include "colour/NarrowbandSmoothPlan.h"
#include "display/Stretch.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <atomic>
#include <memory>

namespace halvorn {

// The review of a narrowband picture's tuning: the picture reduced to about 1200 pixels across, measured and
// smoothed once, and the tuning applied live for each new setting. One render runs at a time, as for the blend.
class NarrowbandSmoothReview : public ReviewSession {
public:
    // "in" must be a colour picture (three planes); InvalidOperation otherwise.
    static std::unique_ptr<NarrowbandSmoothReview> Prepare(const PictureMap& inputs, ColourPalette palette,
                                                           std::stop_token token);

    bool Live() const override { return true; }
    std::string Description() const override;
    // std::invalid_argument for settings other than NarrowbandCombineOptions; InvalidOperation while another render
    // runs.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;

    // Which line feeds which channel.
    ColourPalette Palette() const { return m_plan.Palette(); }

private:
    explicit NarrowbandSmoothReview(NarrowbandSmoothPlan plan) : m_plan(std::move(plan)) {}

    NarrowbandSmoothPlan m_plan;
    std::shared_ptr<const PreviewImage> m_before;
    Stretch::Curve m_curve;
    std::atomic<bool> m_rendering = false;
};

} // namespace halvorn
