/*
 * Keeps two rectangles in step: m_box, the crop as asked for, and m_selection, that crop fitted to
 * the picture at the current rotation. Load fills both from the stored fractions. A setter goes
 * through SetValue, which runs a hook; the hook refits the selection and ends in Save, which turns
 * m_box back into fractions and emits Changed. Two flags steer this: m_loading silences the hooks
 * and Save, and m_adjusting marks a selection written by a hook and not drawn by the user.
 */
#include "viewmodels/workflow/steps/CropStep.h"

#include "common/NumberCulture.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ScopedFlag.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

// Must equal the number of names in CropAspectNames, since both the setter and Save limit the
// index with it.
constexpr int AspectCount = 9;

double Round(double value) { return std::nearbyint(value); } // halves to even

bool HasArea(const CropOptions::Box& box) { return box.Width > 0 && box.Height > 0; }
bool HasArea(const QRectF& rect) { return rect.width() > 0 && rect.height() > 0; }

CropOptions::Box BoxOf(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
QRectF RectOf(const CropOptions::Box& box) { return {box.X, box.Y, box.Width, box.Height}; }

// The box with its width and height swapped about its centre.
CropOptions::Box Turned(const CropOptions::Box& box) {
    // The centre stays put, so a box at (100, 100) of 400 × 200 becomes one at (200, 0) of 200 ×
    // 400. The result may reach outside the picture; the hooks fit the selection afterwards and
    // leave the box as it is.
    const double cx = box.X + box.Width / 2;
    const double cy = box.Y + box.Height / 2;
    return {Round(cx - box.Height / 2), Round(cy - box.Width / 2), box.Height, box.Width};
}

QString Whole(double value) { return QString::number(static_cast<long long>(Round(value))); }

QString Format(const NumberCulture& culture, double value, const char* pattern) {
    return QString::fromStdString(culture.Format(value, pattern));
}

} // namespace

template <typename T, typename U> void CropStep::SetValue(T& field, U value, void (CropStep::*hook)()) {
    // An unchanged value ends here, which also stops a view that writes back what it was just
    // told. A caller that needs the hook to run regardless has to call it directly, as
    // RotateCropBy90 does.
    if (!Assign(field, static_cast<T>(value))) {
        return;
    }
    if (hook) {
        (this->*hook)();
    }
    emit ValuesChanged();
}

QStringList CropStep::CropAspectNames() {
    // The order is part of the stored record, which keeps the index. Save and ResetCropBox rely on
    // positions 0 and 1 being the two entries without a fixed shape.
    return {QStringLiteral("Free"),  QStringLiteral("Original"), QStringLiteral("1 : 1"),
            QStringLiteral("4 : 3"), QStringLiteral("3 : 2"),    QStringLiteral("16 : 9"),
            QStringLiteral("3 : 4"), QStringLiteral("2 : 3"),    QStringLiteral("9 : 16")};
}

double CropStep::NormalizeCropAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // The inner fmod brings the angle within one turn, and adding 540 keeps the sum positive
    // before the second. So 270 becomes 810, then 90, then -90, and 190 becomes -170.
    const double turned = std::fmod(std::fmod(degrees, 360) + 540, 360) - 180;
    // Both 180 and -180 arrive here as -180; they are given one form, 180.
    if (std::abs(turned + 180) < 0.0001) {
        return 180;
    }
    return std::abs(turned) < 1e16 ? Round(turned * 10) / 10 : turned;
}

QRectF CropStep::FitRotatedCropToBounds(const QRectF& box, double degrees, const QRectF& bounds) {
    return RectOf(CropOptions::FitRotatedBounds(BoxOf(box), degrees, BoxOf(bounds)));
}

double CropStep::CropAspectRatio() const {
    // An unknown side counts as 1000, in line with the 1000-unit box Load uses when there is no
    // size.
    return CropOptions::AspectRatioOf(m_aspectIndex, m_pictureWidth > 0 ? m_pictureWidth : 1000,
                                      m_pictureHeight > 0 ? m_pictureHeight : 1000);
}

CropOptions::Box CropStep::BoxOrSelection() const {
    if (HasArea(m_box)) return m_box;
    if (HasArea(m_selection)) return BoxOf(m_selection);
    return {0, 0, static_cast<double>(m_pictureWidth), static_cast<double>(m_pictureHeight)};
}

CropStep::CropStep(std::function<bool()> editable, const NumberCulture& culture, QObject* parent)
    : StepEditorModel(parent), m_editable(std::move(editable)), m_culture(culture) {}

std::optional<double> CropStep::DefaultOf(const QString& name) const {
    return m_defaults && name == QLatin1String("CropRotation") ? std::optional<double>(m_defaults->RotationDegrees)
                                                               : std::nullopt;
}

void CropStep::SetShown(bool shown) {
    if (Assign(m_shown, shown)) {
        emit ValuesChanged();
    }
}

void CropStep::OpenReview(int width, int height, std::optional<AutoCropBounds> bounds) {
    // Only remembered here; the shown values change at the next Load, which prefers this size to
    // the input's.
    m_review = {width, height, std::move(bounds)};
}

void CropStep::CloseReview() {
    m_review = {};
    m_isReviewCropping = false;
}

void CropStep::Load(const CropOptions& options, std::optional<QSize> input) {
    // Held to the end of the function, so a view that answers ValuesChanged by setting a value
    // cannot store an edit while the record is being read.
    const ScopedFlag loading(m_loading);
    m_options = options;
    m_pictureWidth = m_pictureHeight = 0;
    if (m_review.Width > 0 && m_review.Height > 0) {
        m_pictureWidth = m_review.Width;
        m_pictureHeight = m_review.Height;
        m_autoTrimBounds = m_review.Bounds;
    } else if (input) {
        // m_autoTrimBounds is left alone here, so a clean area found by an earlier review stays in
        // use.
        m_pictureWidth = input->width();
        m_pictureHeight = input->height();
    } else {
        m_autoTrimBounds.reset();
    }
    m_autoTrim = options.AutoTrim;
    m_aspectIndex = options.AspectIndex;
    m_transposed = options.Transposed90;
    m_rotation = options.RotationDegrees;
    std::optional<ResolvedCrop> resolved;
    if (SizeKnown()) {
        try {
            resolved = options.Resolve(m_pictureWidth, m_pictureHeight, m_autoTrimBounds);
        } catch (const std::invalid_argument&) {
            // A picture too small to crop: the values are edited as fractions, as before the size is known.
            m_pictureWidth = m_pictureHeight = 0;
        }
    }
    if (!resolved) {
        // Without a size the box is in thousandths of the picture: a stored X of 0.1 and Width of
        // 0.5 give 100 and 500. The empty selection tells Save that there are no pixels to
        // convert.
        m_box = {1000 * options.X, 1000 * options.Y, 1000 * options.Width, 1000 * options.Height};
        m_selection = QRectF();
    } else {
        m_selection = QRectF(resolved->X, resolved->Y, resolved->Width, resolved->Height);
        // With auto-trim the box is the resolved crop itself. Otherwise it is the stored box
        // before fitting, so later rotations start from its full size: on a picture 6000 wide, 0.1
        // and 0.5 give 600 and 3000. No side goes below 16 pixels.
        m_box = options.AutoTrim
                    ? BoxOf(m_selection)
                    : CropOptions::Box{Round(m_pictureWidth * options.X), Round(m_pictureHeight * options.Y),
                                       std::max(16.0, Round(m_pictureWidth * options.Width)),
                                       std::max(16.0, Round(m_pictureHeight * options.Height))};
    }
    emit ValuesChanged();
}

void CropStep::Save() {
    // The hooks and commands end here, so this is the one place that keeps an edit from being
    // stored while loading or while the host refuses it. The shown fields may already have changed
    // by then.
    if (m_loading || !m_editable()) {
        return;
    }
    double x = m_options.X, y = m_options.Y, width = m_options.Width, height = m_options.Height;
    // The fractions come from m_box and not from the fitted selection; storing the fitted one
    // would shrink the crop a little more with each rotation. A box at 600 on a picture 6000 wide
    // is stored as 0.1.
    if (SizeKnown() && HasArea(m_selection)) {
        const CropOptions::Box box = HasArea(m_box) ? m_box : BoxOf(m_selection);
        x = box.X / m_pictureWidth;
        width = box.Width / m_pictureWidth;
        y = box.Y / m_pictureHeight;
        height = box.Height / m_pictureHeight;
    } else if (!m_autoTrim && m_aspectIndex <= 1 && m_aspectIndex >= 0 && std::abs(m_rotation) < 0.0001) {
        x = y = 0;
        width = height = 1;
    }
    // The angle is normalised only in the record, so 200 is stored as -160 while m_rotation stays
    // 200 until the next Load.
    m_options = CropOptions{.X = x,
                            .Y = y,
                            .Width = width,
                            .Height = height,
                            .RotationDegrees = NormalizeCropAngle(m_rotation),
                            .AspectIndex = std::clamp(m_aspectIndex, 0, AspectCount - 1),
                            .AutoTrim = m_autoTrim,
                            .Transposed90 = m_transposed};
    emit ValuesChanged();
    emit Changed();
}

void CropStep::SetIsReviewCropping(bool on) {
    SetValue(m_isReviewCropping, on, nullptr);
}

void CropStep::SetCropSelection(const QRectF& selection) {
    // The canvas may hand over a box that is no number; it is ignored like an empty one.
    const bool finite = std::isfinite(selection.x()) && std::isfinite(selection.y()) &&
                        std::isfinite(selection.width()) && std::isfinite(selection.height());
    SetValue(m_selection, finite ? selection : QRectF(), &CropStep::OnSelectionChanged);
}

void CropStep::SetCropAspectIndex(int index) {
    SetValue(m_aspectIndex, std::clamp(index, 0, AspectCount - 1), &CropStep::OnAspectIndexChanged);
}

void CropStep::SetCropRotation(double degrees) {
    SetValue(m_rotation, std::isfinite(degrees) ? degrees : 0.0, &CropStep::OnRotationChanged);
}

void CropStep::OnSelectionChanged() {
    // An empty selection is shown but not stored, and m_box keeps the last real box.
    if (Guarded() || !HasArea(m_selection)) {
        return;
    }
    // A box drawn by the user replaces m_box and ends auto-trim and any quarter turn. A rectangle
    // fitted by a hook must not, or the box asked for would be lost.
    if (!m_adjusting) {
        m_box = BoxOf(m_selection);
        m_transposed = false;
        m_autoTrim = false;
    }
    Save();
}

void CropStep::OnAspectIndexChanged() {
    if (Guarded()) {
        return;
    }
    const double ratio = CropAspectRatio();
    // Without a size there is no box to reshape; only the aspect and the end of auto-trim are
    // stored.
    if (ratio > 0 && !SizeKnown()) {
        m_autoTrim = false;
    } else if (ratio > 0) {
        const CropOptions::Box from = HasArea(m_selection)
                                          ? BoxOf(m_selection)
                                          : CropOptions::Box{0, 0, static_cast<double>(m_pictureWidth),
                                                             static_cast<double>(m_pictureHeight)};
        const double cx = from.X + from.Width / 2;
        const double cy = from.Y + from.Height / 2;
        double width = from.Width;
        double height = from.Height;
        // The side that is too long is cut, so the new box lies within the old. From 3000 × 2000,
        // a ratio of 1 gives 2000 × 2000, and 16 : 9 gives 3000 × 1687.5, rounded to 1688.
        if (width / height > ratio) {
            width = height * ratio;
        } else {
            height = width / ratio;
        }
        // The cut above never lengthens a side, so these two limits matter only when the starting
        // selection was larger than the picture.
        if (width > m_pictureWidth) {
            width = m_pictureWidth;
            height = m_pictureWidth / ratio;
        }
        if (height > m_pictureHeight) {
            height = m_pictureHeight;
            width = m_pictureHeight * ratio;
        }
        m_box = {Round(cx - width / 2), Round(cy - height / 2), std::max(16.0, Round(width)),
                     std::max(16.0, Round(height))};
        m_transposed = false;
        m_autoTrim = false;
        const ScopedFlag adjusting(m_adjusting);
        SetCropSelection(FitRotatedCropToBounds(RectOf(m_box), m_rotation,
                                                QRectF(0, 0, m_pictureWidth, m_pictureHeight)));
    }
    // Still needed after SetCropSelection: when the fitted rectangle equals the old selection,
    // SetValue stops early and nothing would have been stored.
    Save();
}

void CropStep::OnRotationChanged() {
    if (Guarded()) {
        return;
    }
    const double angle = m_rotation;
    if (std::abs(angle) < 0.0001 && m_transposed && HasArea(m_box)) {
        // Back at 0 degrees a quarter-turned box takes back its own shape.
        m_box = Turned(m_box);
        m_transposed = false;
    }
    if (SizeKnown()) {
        const CropOptions::Box box = BoxOrSelection();
        // Under auto-trim the rotated crop has to stay inside the clean area, not just inside the
        // picture, or the dark borders would come back at its corners.
        const QRectF bounds = m_autoTrim && m_autoTrimBounds
                                  ? QRectF(m_autoTrimBounds->X, m_autoTrimBounds->Y, m_autoTrimBounds->Width,
                                           m_autoTrimBounds->Height)
                                  : QRectF(0, 0, m_pictureWidth, m_pictureHeight);
        const ScopedFlag adjusting(m_adjusting);
        SetCropSelection(FitRotatedCropToBounds(RectOf(box), angle, bounds));
    }
    Save();
}

void CropStep::RotateCropBy90(double degrees) {
    if (!m_shown || !m_editable()) {
        return;
    }
    if (SizeKnown()) {
        m_box = Turned(BoxOrSelection());
    }
    // Flipped before the angle is set, because OnRotationChanged reads it. Turning from 90 back to
    // 0 clears the flag here, so the hook does not turn the box a second time.
    m_transposed = !m_transposed;
    const double angle = NormalizeCropAngle(m_rotation + degrees);
    // A turn of 360 leaves the angle as it was, and SetCropRotation would then skip its hook
    // although the box has been turned. The hook is therefore called directly.
    if (std::abs(angle - m_rotation) < 0.000001) {
        m_rotation = angle;
        OnRotationChanged();
        emit ValuesChanged();
    } else {
        SetCropRotation(angle);
    }
}

void CropStep::RotateCrop180() {
    if (m_shown) {
        // A half turn keeps width and height, so neither the box nor m_transposed changes.
        SetCropRotation(NormalizeCropAngle(m_rotation + 180));
    }
}

void CropStep::AutoTrimCrop() {
    if (!m_shown || !m_editable()) {
        return;
    }
    {
        // The flag's block must close before Save, which returns at once while m_loading is set.
        const ScopedFlag loading(m_loading);
        m_autoTrim = true;
        m_transposed = false;
        if (SizeKnown()) {
            m_box = m_autoTrimBounds ? CropOptions::Box{static_cast<double>(m_autoTrimBounds->X),
                                                            static_cast<double>(m_autoTrimBounds->Y),
                                                            static_cast<double>(m_autoTrimBounds->Width),
                                                            static_cast<double>(m_autoTrimBounds->Height)}
                                         : CropOptions::Box{0, 0, static_cast<double>(m_pictureWidth),
                                                            static_cast<double>(m_pictureHeight)};
            // The box serves as its own bounds, so a rotated selection stays within the clean
            // area, or within the whole picture when no clean area is known.
            m_selection = FitRotatedCropToBounds(RectOf(m_box), m_rotation, RectOf(m_box));
        }
    }
    Save();
}

void CropStep::ResetCropBox() {
    if (!m_shown || !m_editable()) {
        return;
    }
    {
        const ScopedFlag loading(m_loading);
        m_aspectIndex = 1;
        m_autoTrim = false;
        m_transposed = false;
        m_rotation = 0;
        if (SizeKnown()) {
            m_box = {0, 0, static_cast<double>(m_pictureWidth), static_cast<double>(m_pictureHeight)};
            m_selection = RectOf(m_box);
        } else {
            // The whole picture in Load's thousandths. With these values Save takes its full-frame
            // branch and stores 0, 0, 1, 1.
            m_box = {0, 0, 1000, 1000};
            m_selection = QRectF();
        }
    }
    Save();
}

QString CropStep::CropSummary() const {
    const QString angle = Format(m_culture, m_rotation, "+0.0;-0.0;0.0");
    const QString rotation = HasCropRotation() ? QStringLiteral(" · ") + angle + QStringLiteral("°") : QString();
    // The size is that of the fitted selection, so it can be smaller than the stored box when the
    // crop is rotated.
    const QString size = Whole(m_selection.width()) + QStringLiteral(" × ") + Whole(m_selection.height());
    const QString from = QStringLiteral(" (from ") + Whole(m_pictureWidth) + QStringLiteral(" × ") +
                         Whole(m_pictureHeight) + QStringLiteral(")");
    if (!SizeKnown() || !HasArea(m_selection)) {
        if (m_autoTrim) {
            return QStringLiteral("Auto-trim dark stacking borders") + rotation;
        }
        // The stored fractions, only while a crop step is the one chosen.
        if (m_shown && !m_options.IsFullFrame()) {
            return Format(m_culture, m_options.Width, "P0") + QStringLiteral(" × ") +
                   Format(m_culture, m_options.Height, "P0") + QStringLiteral(" of frame") + rotation;
        }
        return QStringLiteral("Full frame") + rotation;
    }
    if (m_autoTrim) {
        return QStringLiteral("Auto-trim borders: ") + size + QStringLiteral(" px") + rotation + from;
    }
    if (HasCropRotation()) {
        return size + QStringLiteral(" px") + rotation + from;
    }
    // The position is given only for an unrotated crop, for example "3000 × 2000 px at (600,
    // 400)".
    return size + QStringLiteral(" px at (") + Whole(m_selection.x()) + QStringLiteral(", ") +
           Whole(m_selection.y()) + QStringLiteral(")");
}

} // namespace halvorn::app
