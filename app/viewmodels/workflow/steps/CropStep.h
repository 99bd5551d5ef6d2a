#pragma once

#include "edit/AutoCropBounds.h"
#include "edit/CropOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>

namespace halvorn {
struct NumberCulture;
}

namespace halvorn::app {

// The crop step's editor: the box as drawn (picture pixels, before rotation), the aspect, the rotation, auto-trim,
// and what it knows of the picture coming into the step (from the step before, or from the crop review open at a
// pause, which also finds the clean area auto-trim keeps). The review pane draws the box while the step is framed
// there. While the size is unknown the values are edited as fractions of the picture.
//
// Edits act only while a crop step is the chosen step's editor (Shown) and, for the quick turns, auto-trim and full
// frame, while an edit may be stored (the host's `editable`). Each stored edit is a new record, written back as
// fractions of the picture; Changed then asks the workflow's model to store it.
class CropStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(bool IsReviewCropping READ IsReviewCropping WRITE SetIsReviewCropping NOTIFY ValuesChanged)
    Q_PROPERTY(QRectF CropSelection READ CropSelection WRITE SetCropSelection NOTIFY ValuesChanged)
    Q_PROPERTY(int CropAspectIndex READ CropAspectIndex WRITE SetCropAspectIndex NOTIFY ValuesChanged)
    Q_PROPERTY(double CropRotation READ CropRotation WRITE SetCropRotation NOTIFY ValuesChanged)
    Q_PROPERTY(bool CropAutoTrim READ CropAutoTrim NOTIFY ValuesChanged)
    Q_PROPERTY(bool HasCropRotation READ HasCropRotation NOTIFY ValuesChanged)
    Q_PROPERTY(double CropAspectRatio READ CropAspectRatio NOTIFY ValuesChanged)
    Q_PROPERTY(QString CropSummary READ CropSummary NOTIFY ValuesChanged)
    Q_PROPERTY(QStringList CropAspectNames READ CropAspectNames CONSTANT)

public:
    // `editable`: an edit may be stored in the chosen step now. `culture` formats the summary's numbers.
    CropStep(std::function<bool()> editable, const NumberCulture& culture, QObject* parent = nullptr);

    // The step's record as stored, with the size of the picture coming into the step: none when the step before
    // has no outputs (auto-trim's clean area is then forgotten), an empty size when they hold no such picture. An
    // open crop review's size and clean area go first.
    void Load(const CropOptions& options, std::optional<QSize> input);
    // The record of the values shown, as the last edit stored it.
    const CropOptions& Options() const { return m_options; }
    // What a double-click on the rotation goes back to: the step's record as the recipe made it (none: no default).
    void SetDefaults(std::optional<CropOptions> defaults) { m_defaults = std::move(defaults); }
    // The default of "CropRotation"; none for any other name.
    std::optional<double> DefaultOf(const QString& name) const override;
    // The chosen step's editor is this one.
    void SetShown(bool shown);
    // A crop review opened at a pause: the full picture's size and the clean area it found (none: no clean area).
    void OpenReview(int width, int height, std::optional<AutoCropBounds> bounds);
    // The review's end: its size and clean area are forgotten and the pane no longer frames the box.
    void CloseReview();

    bool IsReviewCropping() const { return m_isReviewCropping; }
    void SetIsReviewCropping(bool on);
    QRectF CropSelection() const { return m_selection; }
    void SetCropSelection(const QRectF& selection);
    int CropAspectIndex() const { return m_aspectIndex; }
    void SetCropAspectIndex(int index);
    double CropRotation() const { return m_rotation; }
    void SetCropRotation(double degrees);
    bool CropAutoTrim() const { return m_autoTrim; }
    bool HasCropRotation() const { return std::abs(m_rotation) > 0.05; }
    double CropAspectRatio() const;
    QString CropSummary() const;
    static QStringList CropAspectNames();
    int PictureWidth() const { return m_pictureWidth; }
    int PictureHeight() const { return m_pictureHeight; }
    const std::optional<AutoCropBounds>& AutoTrimBounds() const { return m_autoTrimBounds; }
    Q_INVOKABLE void AutoTrimCrop();
    Q_INVOKABLE void ResetCropBox();
    Q_INVOKABLE void RotateCropBy90(double degrees);
    Q_INVOKABLE void RotateCrop180();

    // An angle in (-180, 180] to a tenth of a degree; 0 for an angle that is no number.
    static double NormalizeCropAngle(double degrees);
    static QRectF FitRotatedCropToBounds(const QRectF& box, double degrees, const QRectF& bounds);

private:
    // Stores a different value, runs the hook, notifies.
    template <typename T, typename U> void SetValue(T& field, U value, void (CropStep::*hook)());
    void OnSelectionChanged();
    void OnAspectIndexChanged();
    void OnRotationChanged();
    // The values shown as a new record, when an edit may be stored.
    void Save();
    bool Guarded() const { return m_loading || !m_shown; }
    bool SizeKnown() const { return m_pictureWidth > 0 && m_pictureHeight > 0; }
    // The crop box, else CropSelection, else the whole picture.
    CropOptions::Box BoxOrSelection() const;

    std::function<bool()> m_editable;
    const NumberCulture& m_culture;
    CropOptions m_options;
    std::optional<CropOptions> m_defaults;
    bool m_shown = false;
    bool m_isReviewCropping = false;
    QRectF m_selection;
    int m_aspectIndex = 1;
    double m_rotation = 0;
    bool m_autoTrim = true;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    std::optional<AutoCropBounds> m_autoTrimBounds;
    CropOptions::Box m_box;
    bool m_transposed = false;
    bool m_loading = false;
    // Set while a hook puts a fitted rectangle into CropSelection, which is then no new box.
    bool m_adjusting = false;
    // The picture size and clean area the crop review found; nothing while no crop review is open.
    struct ReviewSize {
        int Width = 0;
        int Height = 0;
        std::optional<AutoCropBounds> Bounds;
    };
    ReviewSize m_review;
};

} // namespace halvorn::app
