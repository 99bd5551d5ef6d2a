#pragma once

#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <mutex>

namespace halvorn {

class EditPipeline;
struct StarStretchOptions;

// The review of a star stretch: the stars layer over the starless picture (or black when there is none) at a
// 2200-pixel preview, with full-size windows where the user zooms in. Before is the picture without its stars.
// The window's background switch shows the stars alone. One lock keeps a window render and a whole render from
// interleaving their settings.
class StarStretchReview : public ReviewSession {
public:
    // "in" is the stars picture, "sky" the starless picture when present; InvalidOperation without "in".
    static std::unique_ptr<StarStretchReview> Prepare(const PictureMap& inputs, std::stop_token token);
    ~StarStretchReview() override;

    bool Live() const override { return true; }
    std::string Description() const override;
    // Settings other than StarStretchOptions are taken as the workflow's default star stretch.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;
    int FullWidth() const override { return m_width; }
    int FullHeight() const override { return m_height; }
    std::optional<PreviewImage> RenderWindow(const StepOptions& settings, bool before, int x, int y, int width,
                                             int height, std::stop_token token) override;
    bool HasBackground() const override { return true; }

    // The workflow's star stretch, taken when the window holds no settings of that kind.
    static const StarStretchOptions& DefaultStretch();

private:
    StarStretchReview() = default;
    void Apply(const StepOptions& settings, bool before);

    std::unique_ptr<EditPipeline> m_pipeline;
    std::shared_ptr<const PreviewImage> m_before;
    int m_width = 0;
    int m_height = 0;
    std::mutex m_lock;
};

} // namespace halvorn
