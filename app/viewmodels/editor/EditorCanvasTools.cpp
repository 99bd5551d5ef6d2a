/*
 * Holds the state of the canvas tools and announces what changes in it. Setters store the new
 * value first and return early when nothing changed; turning a tool on then turns others off
 * through their own setters. Switching off ends no other tool, so these calls between setters stop
 * after one level. Changes to the crop box go through ChangeCrop, which compares what the box
 * shows before and after. Apply and rotate are offered only while no run of the editor is going,
 * which SetBusy tells.
 */
#include "viewmodels/editor/EditorCanvasTools.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorView.h"

#include <cmath>
#include <utility>

namespace halvorn::app {

namespace {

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

EditorCanvasTools::EditorCanvasTools(const EditorView& view, SettingsSaver& saver, NumberCulture culture, CropBox box,
                                     QObject* parent)
    : QObject(parent), m_view(view), m_saver(saver), m_culture(std::move(culture)), m_cropBox(std::move(box)) {
    // The picture alone on the screen takes no presses of the stamp or the background pick.
    connect(&view, &EditorView::PresentingChanged, this, [this] {
        // Only the start of presenting acts here; when it ends, no tool is turned back on.
        if (m_view.Presenting()) {
            SetStampActive(false);
            SetPickingBackground(false);
        }
    });
}

void EditorCanvasTools::SetPickingBackground(bool picking) {
    // Only turning on is refused while presenting. Turning off has to pass, as the handler in the
    // constructor relies on it.
    if (picking && m_view.Presenting()) {
        return;
    }
    if (!Assign(m_pickingBackground, picking)) {
        return;
    }
    if (picking) {
        SetStampActive(false);
    }
    emit PickingBackgroundChanged();
}

void EditorCanvasTools::SetStampActive(bool active) {
    if (active && m_view.Presenting()) {
        return;
    }
    if (!Assign(m_stampActive, active)) {
        return;
    }
    // The others end first, so that the editor's hint for this tool is the one left in the status line.
    if (active) {
        SetPickingBackground(false);
        SetCropping(false);
        SetRotateActive(false);
    }
    emit StampActiveChanged();
}

void EditorCanvasTools::ChangeCrop(const std::function<void(CropBox&)>& change) {
    const auto shown = [this] {
        return CropShown{IsCropping(),   CropSelection(),   CropAspectIndex(), CropAspectRatio(),
                         CropRotation(), HasCropRotation(), CropSummary(),     CanApplyCrop()};
    };
    // One change can move several values at once, such as selection, ratio and summary, so all are
    // read before and after, and the signals go out when the box has its final state.
    const CropShown before = shown();
    change(m_cropBox);
    const CropShown after = shown();
    if (after.Cropping != before.Cropping) {
        emit IsCroppingChanged();
    }
    // QRectF compares approximately, so a difference lost in rounding is not announced.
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
    // While busy this is false on both sides and stays silent; SetBusy announces it when the run
    // ends.
    if (after.CanApply != before.CanApply) {
        emit CanApplyCropChanged();
    }
    // Acts only on the change from off to on, so moving the box of a crop already going does not
    // end other tools again.
    if (after.Cropping && !before.Cropping) {
        SetStampActive(false);
        SetRotateActive(false);
    }
}

void EditorCanvasTools::SetCropping(bool cropping) {
    ChangeCrop([cropping](CropBox& box) { box.SetCropping(cropping); });
}

QRectF EditorCanvasTools::CropSelection() const {
    return ToRect(m_cropBox.Selection());
}

void EditorCanvasTools::SetCropSelection(const QRectF& box) {
    ChangeCrop([&box](CropBox& crop) { crop.SetSelection({box.x(), box.y(), box.width(), box.height()}); });
}

void EditorCanvasTools::SetCropAspectIndex(int index) {
    // The nine names allow 0 to 8; -1 or 9 leaves the box as it is.
    if (index < 0 || index >= CropAspectNames().size()) {
        return;
    }
    ChangeCrop([index](CropBox& box) { box.SetAspectIndex(index); });
}

QStringList EditorCanvasTools::CropAspectNames() {
    // The position in this list is the index handed to the crop box, so the order here must stay
    // in step with the box's own aspects.
    return {QStringLiteral("Free"),  QStringLiteral("Original"), QStringLiteral("1 : 1"),
            QStringLiteral("4 : 3"), QStringLiteral("3 : 2"),    QStringLiteral("16 : 9"),
            QStringLiteral("3 : 4"), QStringLiteral("2 : 3"),    QStringLiteral("9 : 16")};
}

bool EditorCanvasTools::CropCentred() const {
    return m_saver.Settings().CropCentred;
}

void EditorCanvasTools::SetCropCentred(bool centred) {
    // The setting itself is the only store of this value: it is written in place, and a save is
    // requested only when it changed.
    if (!Assign(m_saver.Settings().CropCentred, centred)) {
        return;
    }
    m_saver.Request();
    emit CropCentredChanged();
}

void EditorCanvasTools::SetCropRotation(double degrees) {
    // Stops NaN and infinity before they reach the box's geometry.
    if (!std::isfinite(degrees)) {
        return;
    }
    ChangeCrop([degrees](CropBox& box) { box.SetRotation(degrees); });
}

QString EditorCanvasTools::CropSummary() const {
    return QString::fromStdString(m_cropBox.Summary(m_culture));
}

void EditorCanvasTools::AutoTrimCrop() {
    ChangeCrop([](CropBox& box) { box.AutoTrim(); });
}

void EditorCanvasTools::ResetCropBox() {
    ChangeCrop([](CropBox& box) { box.FullFrame(); });
}

void EditorCanvasTools::CropInset(double percent) {
    ChangeCrop([percent](CropBox& box) { box.Inset(percent); });
}

void EditorCanvasTools::RotateCropBy90(double degrees) {
    ChangeCrop([degrees](CropBox& box) { box.TurnBy90(degrees); });
}

void EditorCanvasTools::PictureResized(int width, int height) {
    ChangeCrop([width, height](CropBox& box) { box.SetPictureSize(width, height); });
}

void EditorCanvasTools::Cropped(int width, int height) {
    ChangeCrop([width, height](CropBox& box) { box.Cropped(width, height); });
}

void EditorCanvasTools::Reoriented(int width, int height) {
    ChangeCrop([width, height](CropBox& box) { box.Reoriented(width, height); });
}

void EditorCanvasTools::SetRotateActive(bool active) {
    if (!Assign(m_rotateActive, active)) {
        return;
    }
    emit RotateActiveChanged();
    if (active) {
        SetStampActive(false);
        SetCropping(false);
    }
}

void EditorCanvasTools::SetStraightenAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return;
    }
    // Both answers derive from the angle, so they are taken before it is stored. Crossing
    // ShownTurn flips HasStraightenAngle, but during a run CanRotateByAngle stays false and is not
    // announced.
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

bool EditorCanvasTools::HasStraightenAngle() const {
    // The size of the turn counts, not its direction, and an angle of exactly ShownTurn already
    // counts.
    return std::abs(m_straightenAngle) >= CropBox::ShownTurn;
}

void EditorCanvasTools::SetBusy(bool busy) {
    if (Assign(m_busy, busy)) {
        emit CanApplyCropChanged();
        emit CanRotateByAngleChanged();
    }
}

std::optional<double> EditorCanvasTools::DefaultOf(const QString& name) const {
    // The names must match the Q_PROPERTY names letter for letter; for any other name there is no
    // default.
    if (name == QStringLiteral("CropRotation") || name == QStringLiteral("StraightenAngle")) {
        return 0.0;
    }
    return std::nullopt;
}

} // namespace halvorn::app
