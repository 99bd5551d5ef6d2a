#pragma once

#include "viewmodels/common/IDefaultValues.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace halvorn::app {

class EditorViewModel;

// The tools that take presses on the picture as their bars bind them, one at a time: the background pick, the
// stamp, the crop tool's box, aspect, centring and angle, and the rotate tool's straightening. The editor holds
// the tools and applies them; this object gives them to the bars and announces what the editor announced. UI
// thread only.
class EditorCanvasTools : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool PickingBackground READ PickingBackground WRITE SetPickingBackground NOTIFY PickingBackgroundChanged)
    Q_PROPERTY(bool StampActive READ StampActive WRITE SetStampActive NOTIFY StampActiveChanged)
    Q_PROPERTY(bool IsCropping READ IsCropping WRITE SetCropping NOTIFY IsCroppingChanged)
    Q_PROPERTY(QRectF CropSelection READ CropSelection WRITE SetCropSelection NOTIFY CropSelectionChanged)
    Q_PROPERTY(int CropAspectIndex READ CropAspectIndex WRITE SetCropAspectIndex NOTIFY CropAspectIndexChanged)
    Q_PROPERTY(double CropAspectRatio READ CropAspectRatio NOTIFY CropAspectRatioChanged)
    Q_PROPERTY(QStringList CropAspectNames READ CropAspectNames CONSTANT)
    Q_PROPERTY(bool CropCentred READ CropCentred WRITE SetCropCentred NOTIFY CropCentredChanged)
    Q_PROPERTY(double CropRotation READ CropRotation WRITE SetCropRotation NOTIFY CropRotationChanged)
    Q_PROPERTY(bool HasCropRotation READ HasCropRotation NOTIFY HasCropRotationChanged)
    Q_PROPERTY(QString CropSummary READ CropSummary NOTIFY CropSummaryChanged)
    Q_PROPERTY(bool CanApplyCrop READ CanApplyCrop NOTIFY CanApplyCropChanged)
    Q_PROPERTY(bool RotateActive READ RotateActive WRITE SetRotateActive NOTIFY RotateActiveChanged)
    Q_PROPERTY(double StraightenAngle READ StraightenAngle WRITE SetStraightenAngle NOTIFY StraightenAngleChanged)
    Q_PROPERTY(bool HasStraightenAngle READ HasStraightenAngle NOTIFY HasStraightenAngleChanged)
    Q_PROPERTY(bool CanRotateByAngle READ CanRotateByAngle NOTIFY CanRotateByAngleChanged)

public:
    // Made by the editor, its parent.
    explicit EditorCanvasTools(EditorViewModel& editor);

    bool PickingBackground() const;
    void SetPickingBackground(bool value);
    bool StampActive() const;
    void SetStampActive(bool value);
    bool IsCropping() const;
    void SetCropping(bool value);
    QRectF CropSelection() const;
    void SetCropSelection(const QRectF& value);
    int CropAspectIndex() const;
    void SetCropAspectIndex(int value);
    double CropAspectRatio() const;
    QStringList CropAspectNames() const;
    bool CropCentred() const;
    void SetCropCentred(bool value);
    double CropRotation() const;
    void SetCropRotation(double value);
    bool HasCropRotation() const;
    QString CropSummary() const;
    bool CanApplyCrop() const;
    bool RotateActive() const;
    void SetRotateActive(bool value);
    double StraightenAngle() const;
    void SetStraightenAngle(double value);
    bool HasStraightenAngle() const;
    bool CanRotateByAngle() const;
    // The editor's slider defaults.
    std::optional<double> DefaultOf(const QString& name) const override;

signals:
    void PickingBackgroundChanged();
    void StampActiveChanged();
    void IsCroppingChanged();
    void CropSelectionChanged();
    void CropAspectIndexChanged();
    void CropAspectRatioChanged();
    void CropCentredChanged();
    void CropRotationChanged();
    void HasCropRotationChanged();
    void CropSummaryChanged();
    void CanApplyCropChanged();
    void RotateActiveChanged();
    void StraightenAngleChanged();
    void HasStraightenAngleChanged();
    void CanRotateByAngleChanged();

private:
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
