#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn::app {

namespace {

constexpr const char* AngleFormat = "+0.0;-0.0;0.0";

QRectF ToRect(const CropBox::Box& box) {
    return {box.X, box.Y, box.Width, box.Height};
}

// What the crop box shows and offers, to announce what a change of it changed.
struct CropShown {
    bool Cropping;
    QRectF Selection;
    int AspectIndex;
    double AspectRatio;
    double Rotation;
    bool HasRotation;
    QString Summary;
    bool CanApply;
};

} // namespace

void EditorViewModel::ChangeCrop(const std::function<void(CropBox&)>& change) {
    const auto shown = [this] {
        return CropShown{IsCropping(),       CropSelection(),   CropAspectIndex(), CropAspectRatio(),
                         CropRotation(),     HasCropRotation(), CropSummary(),     CanApplyCrop()};
    };
    const CropShown before = shown();
    change(m_cropBox);
    const CropShown after = shown();
    if (after.Cropping != before.Cropping) {
        emit IsCroppingChanged();
    }
    if (after.Selection != before.Selection) {
        emit CropSelectionChanged();
    }
    if (after.AspectIndex != before.AspectIndex) {
        emit CropAspectIndexChanged();
    }
    if (after.AspectRatio != before.AspectRatio) {
        emit CropAspectRatioChanged();
    }
    if (after.Rotation != before.Rotation) {
        emit CropRotationChanged();
    }
    if (after.HasRotation != before.HasRotation) {
        emit HasCropRotationChanged();
    }
    if (after.Summary != before.Summary) {
        emit CropSummaryChanged();
    }
    if (after.CanApply != before.CanApply) {
        emit CanApplyCropChanged();
    }
    if (after.Cropping && !before.Cropping) {
        SetStampActive(false);
        SetRotateActive(false);
    }
}

void EditorViewModel::SetCropping(bool cropping) {
    ChangeCrop([cropping](CropBox& box) { box.SetCropping(cropping); });
}

QRectF EditorViewModel::CropSelection() const {
    return ToRect(m_cropBox.Selection());
}

void EditorViewModel::SetCropSelection(const QRectF& box) {
    ChangeCrop([&box](CropBox& crop) { crop.SetSelection({box.x(), box.y(), box.width(), box.height()}); });
}

void EditorViewModel::SetCropAspectIndex(int index) {
    if (index < 0 || index >= CropAspectNames().size()) {
        return;
    }
    ChangeCrop([index](CropBox& box) { box.SetAspectIndex(index); });
}

QStringList EditorViewModel::CropAspectNames() {
    return {QStringLiteral("Free"),   QStringLiteral("Original"), QStringLiteral("1 : 1"),
            QStringLiteral("4 : 3"),  QStringLiteral("3 : 2"),    QStringLiteral("16 : 9"),
            QStringLiteral("3 : 4"),  QStringLiteral("2 : 3"),    QStringLiteral("9 : 16")};
}

bool EditorViewModel::CropCentred() const {
    return m_services.Saver.Settings().CropCentred;
}

void EditorViewModel::SetCropCentred(bool centred) {
    if (!Assign(m_services.Saver.Settings().CropCentred, centred)) {
        return;
    }
    m_services.Saver.Request();
    emit CropCentredChanged();
}

void EditorViewModel::SetCropRotation(double degrees) {
    if (!std::isfinite(degrees)) {
        return;
    }
    ChangeCrop([degrees](CropBox& box) { box.SetRotation(degrees); });
}

QString EditorViewModel::CropSummary() const {
    return QString::fromStdString(m_cropBox.Summary(m_services.Culture));
}

void EditorViewModel::AutoTrimCrop() {
    ChangeCrop([](CropBox& box) { box.AutoTrim(); });
}

void EditorViewModel::ResetCropBox() {
    ChangeCrop([](CropBox& box) { box.FullFrame(); });
}

void EditorViewModel::CropInset(double percent) {
    ChangeCrop([percent](CropBox& box) { box.Inset(percent); });
}

void EditorViewModel::RotateCropBy90(double degrees) {
    ChangeCrop([degrees](CropBox& box) { box.TurnBy90(degrees); });
}

void EditorViewModel::ApplyCropAsync() {
    const auto plan = m_cropBox.ApplyPlan();
    if (!plan || m_busy) {
        return;
    }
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
                     ChangeCrop([&](CropBox& box) { box.Cropped(cropped->Width(), cropped->Height()); });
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

void EditorViewModel::SetRotateActive(bool active) {
    if (!Assign(m_rotateActive, active)) {
        return;
    }
    emit RotateActiveChanged();
    if (active) {
        SetStampActive(false);
        SetCropping(false);
    }
}

void EditorViewModel::SetStraightenAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return;
    }
    const bool had = HasStraightenAngle();
    const bool could = CanRotateByAngle();
    if (!Assign(m_straightenAngle, degrees)) {
        return;
    }
    emit StraightenAngleChanged();
    if (HasStraightenAngle() != had) {
        emit HasStraightenAngleChanged();
    }
    if (CanRotateByAngle() != could) {
        emit CanRotateByAngleChanged();
    }
}

bool EditorViewModel::HasStraightenAngle() const {
    return std::abs(m_straightenAngle) >= CropBox::ShownTurn;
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
    return {};
}

void EditorViewModel::OrientAsync(int turn) {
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
    if (!CanRotateByAngle()) {
        return;
    }
    const double angle = m_straightenAngle;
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
            SetStraightenAngle(0);
            FinishOrientation(label, turned, turnedStars);
        };
    });
}

void EditorViewModel::FinishOrientation(const QString& label, std::shared_ptr<EditLayer> picture,
                                        std::shared_ptr<EditLayer> stars) {
    const int width = m_imageWidth;
    const int height = m_imageHeight;
    ChangeCrop([&picture](CropBox& box) { box.Reoriented(picture->Width(), picture->Height()); });
    const QString text = label + QString::fromStdString(fmt::format(" ({} × {} → {} × {} px)", width, height,
                                                                    picture->Width(), picture->Height()));
    SetLayers(std::move(picture), std::move(stars), m_starsFromThis, m_starsFrom);
    Record(text, std::nullopt);
    SetStatus(label + QStringLiteral("."), false);
}

} // namespace halvorn::app
