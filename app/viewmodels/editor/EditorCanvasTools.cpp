#include "viewmodels/editor/EditorCanvasTools.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorCanvasTools::EditorCanvasTools(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::PickingBackgroundChanged, this, &EditorCanvasTools::PickingBackgroundChanged);
    connect(&editor, &EditorViewModel::StampActiveChanged, this, &EditorCanvasTools::StampActiveChanged);
    connect(&editor, &EditorViewModel::IsCroppingChanged, this, &EditorCanvasTools::IsCroppingChanged);
    connect(&editor, &EditorViewModel::CropSelectionChanged, this, &EditorCanvasTools::CropSelectionChanged);
    connect(&editor, &EditorViewModel::CropAspectIndexChanged, this, &EditorCanvasTools::CropAspectIndexChanged);
    connect(&editor, &EditorViewModel::CropAspectRatioChanged, this, &EditorCanvasTools::CropAspectRatioChanged);
    connect(&editor, &EditorViewModel::CropCentredChanged, this, &EditorCanvasTools::CropCentredChanged);
    connect(&editor, &EditorViewModel::CropRotationChanged, this, &EditorCanvasTools::CropRotationChanged);
    connect(&editor, &EditorViewModel::HasCropRotationChanged, this, &EditorCanvasTools::HasCropRotationChanged);
    connect(&editor, &EditorViewModel::CropSummaryChanged, this, &EditorCanvasTools::CropSummaryChanged);
    connect(&editor, &EditorViewModel::CanApplyCropChanged, this, &EditorCanvasTools::CanApplyCropChanged);
    connect(&editor, &EditorViewModel::RotateActiveChanged, this, &EditorCanvasTools::RotateActiveChanged);
    connect(&editor, &EditorViewModel::StraightenAngleChanged, this, &EditorCanvasTools::StraightenAngleChanged);
    connect(&editor, &EditorViewModel::HasStraightenAngleChanged, this, &EditorCanvasTools::HasStraightenAngleChanged);
    connect(&editor, &EditorViewModel::CanRotateByAngleChanged, this, &EditorCanvasTools::CanRotateByAngleChanged);
}

bool EditorCanvasTools::PickingBackground() const {
    return m_editor.PickingBackground();
}

void EditorCanvasTools::SetPickingBackground(bool value) {
    m_editor.SetPickingBackground(value);
}

bool EditorCanvasTools::StampActive() const {
    return m_editor.StampActive();
}

void EditorCanvasTools::SetStampActive(bool value) {
    m_editor.SetStampActive(value);
}

bool EditorCanvasTools::IsCropping() const {
    return m_editor.IsCropping();
}

void EditorCanvasTools::SetCropping(bool value) {
    m_editor.SetCropping(value);
}

QRectF EditorCanvasTools::CropSelection() const {
    return m_editor.CropSelection();
}

void EditorCanvasTools::SetCropSelection(const QRectF& value) {
    m_editor.SetCropSelection(value);
}

int EditorCanvasTools::CropAspectIndex() const {
    return m_editor.CropAspectIndex();
}

void EditorCanvasTools::SetCropAspectIndex(int value) {
    m_editor.SetCropAspectIndex(value);
}

double EditorCanvasTools::CropAspectRatio() const {
    return m_editor.CropAspectRatio();
}

QStringList EditorCanvasTools::CropAspectNames() const {
    return EditorViewModel::CropAspectNames();
}

bool EditorCanvasTools::CropCentred() const {
    return m_editor.CropCentred();
}

void EditorCanvasTools::SetCropCentred(bool value) {
    m_editor.SetCropCentred(value);
}

double EditorCanvasTools::CropRotation() const {
    return m_editor.CropRotation();
}

void EditorCanvasTools::SetCropRotation(double value) {
    m_editor.SetCropRotation(value);
}

bool EditorCanvasTools::HasCropRotation() const {
    return m_editor.HasCropRotation();
}

QString EditorCanvasTools::CropSummary() const {
    return m_editor.CropSummary();
}

bool EditorCanvasTools::CanApplyCrop() const {
    return m_editor.CanApplyCrop();
}

bool EditorCanvasTools::RotateActive() const {
    return m_editor.RotateActive();
}

void EditorCanvasTools::SetRotateActive(bool value) {
    m_editor.SetRotateActive(value);
}

double EditorCanvasTools::StraightenAngle() const {
    return m_editor.StraightenAngle();
}

void EditorCanvasTools::SetStraightenAngle(double value) {
    m_editor.SetStraightenAngle(value);
}

bool EditorCanvasTools::HasStraightenAngle() const {
    return m_editor.HasStraightenAngle();
}

bool EditorCanvasTools::CanRotateByAngle() const {
    return m_editor.CanRotateByAngle();
}

std::optional<double> EditorCanvasTools::DefaultOf(const QString& name) const {
    return m_editor.DefaultOf(name);
}

} // namespace halvorn::app
