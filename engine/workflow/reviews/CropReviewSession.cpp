/*
 * Measures crop bounds over the inputs, then builds one edit pipeline on the main picture and
 * renders a preview from it. Prepare does the heavy work in that order and checks for a stop
 * between stages. Render then hands out the stored preview, while RenderWindow goes back to the
 * pipeline under a lock.
 */
#include "workflow/reviews/CropReviewSession.h"

#include "common/OperationErrors.h"
#include "edit/CropOptions.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "workflow/reviews/Reviews.h"

namespace halvorn {
namespace {

constexpr int PreviewSize = 2200;

void ThrowIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
}

} // namespace

// Defined here because the header only forward-declares EditPipeline, and deleting the unique_ptr
// needs the complete type.
CropReviewSession::~CropReviewSession() = default;

std::unique_ptr<CropReviewSession> CropReviewSession::Prepare(const PictureMap& inputs, std::stop_token token) {
    const WorkPicture& picture = Reviews::InputPicture(inputs);
    ThrowIfStopped(token);
    const int width = picture.Width();
    const int height = picture.Height();
    EditLayer::PlaneList planes = picture.GetPlanes();
    AutoCropBounds autoCrop = EditLayer::FindAutoCropBounds(planes, width, height);
    for (const auto& [port, other] : inputs) {
        // The bounds are intersected on one width and height, so null entries and other sizes are
        // left out; "in" is already the starting value.
        if (port == "in" || !other || other->Width() != width || other->Height() != height) {
            continue;
        }
        ThrowIfStopped(token);
        autoCrop = CropOptions::IntersectBounds(
            autoCrop, EditLayer::FindAutoCropBounds(other->GetPlanes(), width, height), width, height);
    }
    std::unique_ptr<CropReviewSession> session(new CropReviewSession());
    session->m_width = width;
    session->m_height = height;
    session->m_autoCrop = autoCrop;
    // The planes are moved into the layer, so the bounds search above has to come first.
    auto layer = std::make_shared<EditLayer>(std::move(planes), width, height, PreviewSize, false);
    session->m_pipeline = std::make_unique<EditPipeline>(layer);
    session->m_pipeline->SetFitFullResolution(true);
    ThrowIfStopped(token);
    session->m_preview = std::make_shared<const PreviewImage>(session->m_pipeline->RenderPreview());
    return session;
}

std::string CropReviewSession::Description() const {
    return "Drag the handles, inside the box, or the top rotation handle to frame the stack. Scroll to zoom, "
           "double-click for 1:1.";
}

ReviewPictures CropReviewSession::Render(const StepOptions&, const ProgressReceiver&, std::stop_token) {
    // Both sides share one object that is not replaced after Prepare, so no lock is taken here.
    return ReviewPictures{.After = m_preview, .Before = m_preview};
}

std::optional<PreviewImage> CropReviewSession::RenderWindow(const StepOptions&, bool, int x, int y, int width,
                                                            int height, std::stop_token token) {
    ThrowIfStopped(token);
    // Window renders share one pipeline, so they take turns.
    const std::lock_guard guard(m_lock);
    return m_pipeline->RenderCrop(x, y, width, height);
}

} // namespace halvorn
