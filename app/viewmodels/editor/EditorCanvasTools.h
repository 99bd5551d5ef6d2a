#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/editor/CropBox.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

namespace halvorn::app {

class EditorView;
class SettingsSaver;

// The tools that take presses on the picture, one at a time and none while the picture is presented: the
// background pick, the stamp, the crop tool's box (a box turned by any angle), aspect, centring and angle, and the
// rotate tool's straightening. The editor applies a crop or a turn as a run of its own and tells the box the new
// picture size. UI thread only.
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
    // Made by the editor, its parent, with the crop box of its picture: presenting comes from the view, the crop's
    // centring is a setting, the box's summary is written in the user's number culture.
    EditorCanvasTools(const EditorView& view, SettingsSaver& saver, NumberCulture culture, CropBox box,
                      QObject* parent);

    bool PickingBackground() const { return m_pickingBackground; }
    void SetPickingBackground(bool picking);
    bool StampActive() const { return m_stampActive; }
    void SetStampActive(bool active);

    bool IsCropping() const { return m_cropBox.Cropping(); }
    void SetCropping(bool cropping);
    QRectF CropSelection() const;
    void SetCropSelection(const QRectF& box);
    int CropAspectIndex() const { return m_cropBox.AspectIndex(); }
    void SetCropAspectIndex(int index);
    double CropAspectRatio() const { return m_cropBox.AspectRatio(); }
    static QStringList CropAspectNames();
    bool CropCentred() const;
    void SetCropCentred(bool centred);
    double CropRotation() const { return m_cropBox.Rotation(); }
    void SetCropRotation(double degrees);
    bool HasCropRotation() const { return m_cropBox.HasRotation(); }
    QString CropSummary() const;
    bool CanApplyCrop() const { return !m_busy && m_cropBox.CanApply(); }
    const CropBox& Box() const { return m_cropBox; }
    Q_INVOKABLE void AutoTrimCrop();
    Q_INVOKABLE void ResetCropBox();
    Q_INVOKABLE void CropInset(double percent);
    Q_INVOKABLE void RotateCropBy90(double degrees);
    // The picture changed under the box: another size, the box's crop applied, or a quarter turn or mirror.
    void PictureResized(int width, int height);
    void Cropped(int width, int height);
    void Reoriented(int width, int height);

    bool RotateActive() const { return m_rotateActive; }
    void SetRotateActive(bool active);
    double StraightenAngle() const { return m_straightenAngle; }
    void SetStraightenAngle(double degrees);
    bool HasStraightenAngle() const;
    bool CanRotateByAngle() const { return !m_busy && HasStraightenAngle(); }

    // A run of the editor's is going: nothing is applied meanwhile.
    void SetBusy(bool busy);
    // The sliders' defaults: no turn.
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
    // Runs a change of the crop box and announces what it changed; the crop tool turned on ends the others.
    void ChangeCrop(const std::function<void(CropBox&)>& change);

    const EditorView& m_view;
    SettingsSaver& m_saver;
    NumberCulture m_culture;
    CropBox m_cropBox;
    bool m_pickingBackground = false;
    bool m_stampActive = false;
    bool m_rotateActive = false;
    double m_straightenAngle = 0;
    bool m_busy = false;
};

} // namespace halvorn::app
