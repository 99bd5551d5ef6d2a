/*
 * Stacks a stars layer on a sky layer in one edit pipeline and draws both previews and zoomed
 * windows from it. Prepare builds the layers, sets up the sky and renders the before picture once.
 * After that, Render and RenderWindow take the lock, let Apply put the settings and visibility
 * switches into the pipeline, and draw. Since the switches stay in the shared pipeline, setting
 * them and drawing must happen under the same hold of the lock.
 */
#include "workflow/reviews/StarStretchReview.h"

#include "common/OperationErrors.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"
#include "edit/StarStretchOptions.h"
#include "workflow/reviews/Reviews.h"

#include <cmath>
#include <limits>

namespace halvorn {
namespace {

constexpr int PreviewSize = 2200;

void ThrowIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
}

// NaN marks a number the picture does not carry, so absence stays distinct from a stored 0.
double NumberOr(const WorkPicture& picture, const char* name) {
    const auto found = picture.Numbers().find(name);
    return found == picture.Numbers().end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

} // namespace

// Placed here, where EditPipeline is a complete type, as the unique_ptr member requires.
StarStretchReview::~StarStretchReview() = default;

const StarStretchOptions& StarStretchReview::DefaultStretch() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const StarStretchOptions stretch{.Brightness = 0.15,
                                            .Saturation = 1.2,
                                            .Tightness = 0,
                                            .ColorKeep = 0.65,
                                            .CoreSoftness = 0.65,
                                            .Strength = 1.0,
                                            .HaloMagenta = 0};
    return stretch;
}

std::unique_ptr<StarStretchReview> StarStretchReview::Prepare(const PictureMap& inputs, std::stop_token token) {
    const WorkPicture& stars = Reviews::InputPicture(inputs);
    ThrowIfStopped(token);
    const int width = stars.Width();
    const int height = stars.Height();
    auto starsLayer = std::make_shared<EditLayer>(stars.GetPlanes(), width, height, PreviewSize, true);
    const auto sky = inputs.find("sky");
    // A "sky" entry holding a null pointer counts as no sky.
    const bool hasSky = sky != inputs.end() && sky->second;
    // Without a sky picture the layer is made of zero-filled planes, as many and as large as those
    // of the stars, so the rest of the setup runs the same way in both cases.
    EditLayer::PlaneList skyPlanes =
        hasSky ? sky->second->GetPlanes()
               : EditLayer::PlaneList(stars.PlaneCount(), std::vector<float>(static_cast<std::size_t>(width) * height));
    const double skySig = hasSky ? NumberOr(*sky->second, "sky_ref_sig") : std::numeric_limits<double>::quiet_NaN();
    const double skyPeak = hasSky ? NumberOr(*sky->second, "sky_ref_peak") : std::numeric_limits<double>::quiet_NaN();
    const int skyWidth = hasSky ? sky->second->Width() : width;
    const int skyHeight = hasSky ? sky->second->Height() : height;
    auto skyLayer = std::make_shared<EditLayer>(std::move(skyPlanes), skyWidth, skyHeight, PreviewSize, false);
    ThrowIfStopped(token);
    std::unique_ptr<StarStretchReview> review(new StarStretchReview());
    review->m_width = skyWidth;
    review->m_height = skyHeight;
    review->m_pipeline = std::make_unique<EditPipeline>(skyLayer);
    review->m_pipeline->SetFitFullResolution(true);
    review->m_pipeline->SetLook(LayerLook::Default(LayerKind::Sky));
    review->m_pipeline->SetSkyNoiseReference(skySig, skyPeak);
    review->m_pipeline->SetStars(starsLayer);
    // Drawn after the sky's look and noise reference are set. It does not depend on the star
    // settings, so one picture serves later renders.
    review->m_before = std::make_shared<const PreviewImage>(review->m_pipeline->RenderLayerOnly(LayerKind::Sky));
    return review;
}

std::string StarStretchReview::Description() const {
    return "Full size where you zoom in. Show before: without the stars.";
}

// Callers hold m_lock. The stars' look and both visibility switches are set on each call, so
// nothing carries over from the previous draw.
void StarStretchReview::Apply(const StepOptions& settings, bool before) {
    const StarStretchOptions* given = settings.As<StarStretchOptions>();
    m_pipeline->SetStarsLook((given != nullptr ? *given : DefaultStretch()).ToLayerLook());
    m_pipeline->SetHideStars(before);
    // The sky is hidden only for an after picture with the background switched off. A before
    // picture keeps it, because its stars are hidden and nothing would be left to show.
    m_pipeline->SetHideSky(!ShowBackground && !before);
}

ReviewPictures StarStretchReview::Render(const StepOptions& settings, const ProgressReceiver&, std::stop_token token) {
    ThrowIfStopped(token);
    const std::lock_guard guard(m_lock);
    // Passing false draws the after side; the before side was rendered in Prepare.
    Apply(settings, false);
    return ReviewPictures{.After = std::make_shared<const PreviewImage>(m_pipeline->RenderPreview()),
                          .Before = m_before};
}

std::optional<PreviewImage> StarStretchReview::RenderWindow(const StepOptions& settings, bool before, int x, int y,
                                                            int width, int height, std::stop_token token) {
    ThrowIfStopped(token);
    const std::lock_guard guard(m_lock);
    // Unlike Render, a window can be asked for on either side, so before is passed through.
    Apply(settings, before);
    PreviewImage window = m_pipeline->RenderCrop(x, y, width, height);
    // Brings the stars back after a before window, still under the lock.
    m_pipeline->SetHideStars(false);
    return window;
}

} // namespace halvorn
