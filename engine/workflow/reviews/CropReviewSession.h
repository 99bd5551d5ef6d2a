#pragma once

#include "edit/AutoCropBounds.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <mutex>

namespace halvorn {

class EditPipeline;

// The review of a crop step: the picture rendered once at preview size, over which the window draws its crop
// frame, full-size windows where the user zooms in, and the suggested crop: the picture's own auto-crop narrowed
// by that of every other input of the same size (inputs of another size are passed over).
class CropReviewSession : public ReviewSession {
public:
    // InvalidOperation when the inputs hold no "in".
    static std::unique_ptr<CropReviewSession> Prepare(const PictureMap& inputs, std::stop_token token);
    ~CropReviewSession() override;

    bool Live() const override { return true; }
    std::string Description() const override;
    // The preview as both pictures; the settings are not used.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;
    int FullWidth() const override { return m_width; }
    int FullHeight() const override { return m_height; }
    std::optional<PreviewImage> RenderWindow(const StepOptions& settings, bool before, int x, int y, int width,
                                             int height, std::stop_token token) override;

    EditPipeline& Pipeline() { return *m_pipeline; }
    const AutoCropBounds& AutoCrop() const { return m_autoCrop; }

private:
    CropReviewSession() = default;

    std::unique_ptr<EditPipeline> m_pipeline;
    std::shared_ptr<const PreviewImage> m_preview;
    AutoCropBounds m_autoCrop;
    int m_width = 0;
    int m_height = 0;
    std::mutex m_lock;
};

} // namespace halvorn
