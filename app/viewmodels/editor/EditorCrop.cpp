/*
 * Crops, turns, mirrors and straightens the picture together with its stars layer, if it has one.
 * An operation takes the current layers from m_pipeline as it starts, builds new EditLayers in the
 * work handed to RunAsync, and returns a UiStep that puts them in place. The view model's members
 * change in that step and not in the work, so work that ends early leaves the layers as they were.
 * The step gives m_canvasTools the new size before SetLayers, then adds the history entry and the
 * status text.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include <fmt/format.h>

namespace halvorn::app {

namespace {

// The three sections serve positive, negative and zero values: with a decimal point as separator,
// 1.5 becomes "+1.5", -2 becomes "-2.0" and 0 becomes "0.0" without a sign.
constexpr const char* AngleFormat = "+0.0;-0.0;0.0";

} // namespace

void EditorViewModel::ApplyCropAsync() {
    const auto plan = m_canvasTools->Box().ApplyPlan();
    // No plan means there is nothing to cut, and a busy editor takes no second operation; both end
    // the call without a status text.
    if (!plan || m_busy) {
        return;
    }
    // The plan is copied and the layers are taken now, so moving the crop box while the work runs
    // does not change what is cut.
    RunAsync(QStringLiteral("Cropping the picture"),
             [this, plan = *plan, picture = m_pipeline->Layer(),
              stars = m_pipeline->Stars()](const ProgressReporter& progress, const MessageReporter&,
                                            std::stop_token stop) -> UiStep {
                 progress(0);
                 StopIfAsked(stop);
                 auto cropped = std::make_shared<EditLayer>(
                     picture->Crop(plan.CentreX, plan.CentreY, plan.Width, plan.Height, plan.Angle, PreviewSize));
                 StopIfAsked(stop);
                 std::shared_ptr<EditLayer> croppedStars;
                 // The stars are cut with the same plan as the picture, which keeps the two layers
                 // aligned. Without a stars layer croppedStars stays null and is handed to
                 // SetLayers as null.
                 if (stars) {
                     progress(0.5);
                     croppedStars = std::make_shared<EditLayer>(
                         stars->Crop(plan.CentreX, plan.CentreY, plan.Width, plan.Height, plan.Angle, PreviewSize));
                     StopIfAsked(stop);
                 }
                 // The crop keeps the stretch: the sky's levels are still the whole picture's.
                 cropped->PreserveSkyFrom(*picture);
                 return [this, plan, cropped, croppedStars, before = QSize(picture->Width(), picture->Height())] {
                     const NumberCulture& culture = m_services.Culture;
                     const std::string angle = culture.Format(plan.Angle, AngleFormat);
                     m_canvasTools->Cropped(cropped->Width(), cropped->Height());
                     // The history text names the old size and the status text below does not. A
                     // turned crop gives, for example, "Cropped to 3000 × 2000 px · rotated +1.5°
                     // (from 6000 × 4000)".
                     const std::string text =
                         plan.Turned ? fmt::format("Cropped to {} × {} px · rotated {}° (from {} × {})", plan.Width,
                                                   plan.Height, angle, before.width(), before.height())
                                     : fmt::format("Cropped to {} × {} px (from {} × {})", plan.Width, plan.Height,
                                                   before.width(), before.height());
                     SetLayers(cropped, croppedStars, m_starsFromThis, m_starsFrom);
                     Record(QString::fromStdString(text), std::nullopt);
                     SetStatus(QString::fromStdString(
                                   plan.Turned ? fmt::format("Cropped to {} × {} px (rotated {}°).", plan.Width,
                                                             plan.Height, angle)
                                               : fmt::format("Cropped to {} × {} px.", plan.Width, plan.Height)),
                               false);
                 };
             });
}

QString EditorViewModel::OrientationLabel(PictureTurn turn) {
    switch (turn) {
    case PictureTurn::RotateLeft90:
        return QStringLiteral("Rotated 90° counter-clockwise");
    case PictureTurn::RotateRight90:
        return QStringLiteral("Rotated 90° clockwise");
    case PictureTurn::Rotate180:
        return QStringLiteral("Rotated 180°");
    case PictureTurn::Mirror:
        return QStringLiteral("Mirrored left to right");
    case PictureTurn::Flip:
        return QStringLiteral("Flipped top to bottom");
    }
    // Reached by a value that is none of the cases. The switch has no default, so a turn added to
    // the enum gets an empty label until it has a case here.
    return {};
}

void EditorViewModel::OrientAsync(int turn) {
    // The bounds take RotateLeft90 as the lowest and Flip as the highest value of PictureTurn. A
    // turn added outside that range would be ignored here without a message.
    if (turn < static_cast<int>(PictureTurn::RotateLeft90) || turn > static_cast<int>(PictureTurn::Flip)) {
        return;
    }
    const auto how = static_cast<PictureTurn>(turn);
    const QString label = OrientationLabel(how);
    RunAsync(label, [this, how, label, picture = m_pipeline->Layer(), stars = m_pipeline->Stars()](
                        const ProgressReporter& progress, const MessageReporter&, std::stop_token stop) -> UiStep {
        progress(0);
        StopIfAsked(stop);
        auto turned = std::make_shared<EditLayer>(picture->Oriented(how, PreviewSize));
        StopIfAsked(stop);
        std::shared_ptr<EditLayer> turnedStars;
        if (stars) {
            progress(0.5);
            turnedStars = std::make_shared<EditLayer>(stars->Oriented(how, PreviewSize));
            StopIfAsked(stop);
        }
        return [this, label, turned, turnedStars] { FinishOrientation(label, turned, turnedStars); };
    });
}

void EditorViewModel::RotateByAngleAsync() {
    if (!m_canvasTools->CanRotateByAngle()) {
        return;
    }
    // Read once, so the label, the picture and the stars get the same angle even if the control
    // moves while the work runs.
    const double angle = m_canvasTools->StraightenAngle();
    const QString label =
        QStringLiteral("Rotated %1°").arg(QString::fromStdString(m_services.Culture.Format(angle, AngleFormat)));
    RunAsync(label, [this, angle, label, picture = m_pipeline->Layer(), stars = m_pipeline->Stars()](
                        const ProgressReporter& progress, const MessageReporter&, std::stop_token stop) -> UiStep {
        progress(0);
        StopIfAsked(stop);
        auto turned = std::make_shared<EditLayer>(picture->Rotated(angle, PreviewSize));
        StopIfAsked(stop);
        std::shared_ptr<EditLayer> turnedStars;
        if (stars) {
            progress(0.5);
            turnedStars = std::make_shared<EditLayer>(stars->Rotated(angle, PreviewSize));
            StopIfAsked(stop);
        }
        return [this, label, turned, turnedStars] {
            // Reset once the rotation has succeeded: the angle is now part of the picture, and
            // leaving it set would offer the same turn again. A rotation that fails or is stopped
            // keeps the chosen angle.
            m_canvasTools->SetStraightenAngle(0);
            FinishOrientation(label, turned, turnedStars);
        };
    });
}

// The common end of OrientAsync and RotateByAngleAsync; it sets members, so it belongs in the
// returned step and not in the work.
void EditorViewModel::FinishOrientation(const QString& label, std::shared_ptr<EditLayer> picture,
                                        std::shared_ptr<EditLayer> stars) {
    // The old size has to be copied before the new layers go in, as the history text names both:
    // "Rotated 90° clockwise (6000 × 4000 → 4000 × 6000 px)".
    const int width = m_imageWidth;
    const int height = m_imageHeight;
    m_canvasTools->Reoriented(picture->Width(), picture->Height());
    // Built before SetLayers because the new size is read from picture, which is moved from there.
    const QString text = label + QString::fromStdString(fmt::format(" ({} × {} → {} × {} px)", width, height,
                                                                    picture->Width(), picture->Height()));
    SetLayers(std::move(picture), std::move(stars), m_starsFromThis, m_starsFrom);
    Record(text, std::nullopt);
    SetStatus(label + QStringLiteral("."), false);
}

} // namespace halvorn::app
