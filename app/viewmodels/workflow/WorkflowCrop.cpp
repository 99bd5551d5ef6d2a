// The crop step's side of the workflow window's model: the crop values read from and stored into the step's
// record, the box the canvas draws, the aspect, the rotation, the quick turns, auto-trim and full frame, and the
// summary line.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "viewmodels/common/ScopedFlag.h"

#include "common/NumberCulture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

// Has to equal the number of names in CropAspectNames: indexes are clamped to 0 to 8 with it
// before they are stored.
constexpr int AspectCount = 9;

double Round(double value) { return std::nearbyint(value); } // halves to even

// A NaN size compares false here, so such a box counts as having no area.
bool HasArea(const CropOptions::Box& box) { return box.Width > 0 && box.Height > 0; }
bool HasArea(const QRectF& rect) { return rect.width() > 0 && rect.height() > 0; }

CropOptions::Box BoxOf(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
QRectF RectOf(const CropOptions::Box& box) { return {box.X, box.Y, box.Width, box.Height}; }

// The box with its width and height swapped about its centre.
CropOptions::Box Turned(const CropOptions::Box& box) {
    // The centre stays put while the sides swap: {100, 50, 200, 100} has its centre at (200, 100)
    // and becomes {150, 0, 100, 200}. The corner alone is rounded, so the sides survive any number
    // of turns unchanged.
    const double cx = box.X + box.Width / 2;
    const double cy = box.Y + box.Height / 2;
    return {Round(cx - box.Height / 2), Round(cy - box.Width / 2), box.Height, box.Width};
}

QString Whole(double value) { return QString::number(static_cast<long long>(Round(value))); }

} // namespace

// The position in this list is what the step's record stores as AspectIndex, and ResetCropBox
// relies on "Original" being 1. Moving a name would change the meaning of stored crops.
QStringList WorkflowViewModel::CropAspectNames() {
    return {QStringLiteral("Free"),  QStringLiteral("Original"), QStringLiteral("1 : 1"),
            QStringLiteral("4 : 3"), QStringLiteral("3 : 2"),    QStringLiteral("16 : 9"),
            QStringLiteral("3 : 4"), QStringLiteral("2 : 3"),    QStringLiteral("9 : 16")};
}

// Wraps an angle to within half a turn either side of zero and rounds it to a tenth of a degree;
// an angle that is no number becomes 0. For 270: 270 + 540 = 810, which leaves 90, less 180 gives
// -90.
double WorkflowViewModel::NormalizeCropAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return 0;
    }
    const double turned = std::fmod(std::fmod(degrees, 360) + 540, 360) - 180;
    // -180 and 180 are the same half turn. The tolerance catches sums that miss -180 by a rounding
    // error, so the half turn reads as 180.
    if (std::abs(turned + 180) < 0.0001) {
        return 180;
    }
    return std::abs(turned) < 1e16 ? Round(turned * 10) / 10 : turned;
}

QRectF WorkflowViewModel::FitRotatedCropToBounds(const QRectF& box, double degrees, const QRectF& bounds) {
    return RectOf(CropOptions::FitRotatedBounds(BoxOf(box), degrees, BoxOf(bounds)));
}

// While the size is unknown, 1000 by 1000 stands in for the picture, so the ratio is worked out
// from a square instead of from zeros. OnCropAspectIndexChanged takes a ratio of zero or less as
// no fixed shape.
double WorkflowViewModel::CropAspectRatio() const {
    return CropOptions::AspectRatioOf(m_cropAspectIndex, m_pictureWidth > 0 ? m_pictureWidth : 1000,
                                      m_pictureHeight > 0 ? m_pictureHeight : 1000);
}

CropOptions::Box WorkflowViewModel::CropBoxOrSelection() const {
    // The box as asked for comes before the selection, which is already fitted to the rotation.
    // Starting from the selection would fit a fitted box again on every change of angle.
    if (HasArea(m_cropBox)) return m_cropBox;
    if (HasArea(m_cropSelection)) return BoxOf(m_cropSelection);
    return {0, 0, static_cast<double>(m_pictureWidth), static_cast<double>(m_pictureHeight)};
}

void WorkflowViewModel::LoadCropOptionsIntoPanel(const WorkNode& step, const CropOptions& options) {
    // Held to the end of the load: the values written below come from the record and are not edits
    // to be stored.
    const ScopedFlag loading(m_cropLoading);
    // Zero stands for an unknown size. A crop review's size is taken first, then that of the
    // picture the step before gave out at the connected port; if neither is there, the size stays
    // zero.
    m_pictureWidth = m_pictureHeight = 0;
    const Edge* in = step.InputOf("in");
    const StepView* from = in ? ViewOf(in->From) : nullptr;
    if (m_cropReview.Width > 0 && m_cropReview.Height > 0) {
        m_pictureWidth = m_cropReview.Width;
        m_pictureHeight = m_cropReview.Height;
        m_autoTrimBounds = m_cropReview.Bounds;
    } else if (from && from->Outputs) {
        if (const auto picture = from->Outputs->find(in->Port); picture != from->Outputs->end() && picture->second) {
            m_pictureWidth = picture->second->Width();
            m_pictureHeight = picture->second->Height();
        }
    } else {
        m_autoTrimBounds.reset();
    }
    m_cropAutoTrim = options.AutoTrim;
    m_cropAspectIndex = options.AspectIndex;
    m_transposed = options.Transposed90;
    m_cropRotation = options.RotationDegrees;
    std::optional<ResolvedCrop> resolved;
    if (SizeKnown()) {
        try {
            resolved = options.Resolve(m_pictureWidth, m_pictureHeight, m_autoTrimBounds);
        } catch (const std::invalid_argument&) {
            // A picture too small to crop: the values are edited as fractions, as before the size is known.
            m_pictureWidth = m_pictureHeight = 0;
        }
    }
    // Without a size the box is kept in thousandths of the frame, so a stored X of 0.1 becomes
    // 100. The selection stays empty, which keeps SaveCropOptionsFromPanel from dividing such a
    // box by a picture size.
    if (!resolved) {
        m_cropBox = {1000 * options.X, 1000 * options.Y, 1000 * options.Width, 1000 * options.Height};
        m_cropSelection = QRectF();
        return;
    }
    m_cropSelection = QRectF(resolved->X, resolved->Y, resolved->Width, resolved->Height);
    // With auto-trim the resolved crop is the box itself. Otherwise the box comes from the stored
    // fractions and may differ from the fitted selection. Each side is at least 16 pixels: 0.25 of
    // 4000 gives 1000, but 0.001 gives 4 and is raised to 16.
    m_cropBox = options.AutoTrim ? BoxOf(m_cropSelection)
                                 : CropOptions::Box{Round(m_pictureWidth * options.X), Round(m_pictureHeight * options.Y),
                                                    std::max(16.0, Round(m_pictureWidth * options.Width)),
                                                    std::max(16.0, Round(m_pictureHeight * options.Height))};
}

void WorkflowViewModel::SaveCropOptionsFromPanel(bool refresh) {
    if (CropGuarded()) {
        return;
    }
    WorkNode* node = EditableNode();
    // The shown step may not be editable or may hold another kind of record; that record must not
    // be replaced by a crop.
    const CropOptions* present = node ? node->Options.As<CropOptions>() : nullptr;
    if (!present) {
        return;
    }
    // The stored fractions are the starting point, so a change of angle or aspect made before the
    // size is known leaves the stored box in place unless the reset case below applies.
    double x = present->X, y = present->Y, width = present->Width, height = present->Height;
    if (SizeKnown() && HasArea(m_cropSelection)) {
        // The box as asked for is stored, not the fitted selection, because the angle is stored
        // beside it and the fit is made again on loading. Fractions are stored, so x = 1000 in a
        // picture 4000 wide becomes 0.25.
        const CropOptions::Box box = HasArea(m_cropBox) ? m_cropBox : BoxOf(m_cropSelection);
        x = box.X / m_pictureWidth;
        width = box.Width / m_pictureWidth;
        y = box.Y / m_pictureHeight;
        height = box.Height / m_pictureHeight;
    } else if (!m_cropAutoTrim && m_cropAspectIndex <= 1 && m_cropAspectIndex >= 0 &&
               std::abs(m_cropRotation) < 0.0001) {
        // With no trim, no rotation and "Free" or "Original" chosen, the whole frame is stored.
        // This is how ResetCropBox reaches the record before the size is known.
        x = y = 0;
        width = height = 1;
    }
    const CropOptions stored{.X = x,
                             .Y = y,
                             .Width = width,
                             .Height = height,
                             .RotationDegrees = NormalizeCropAngle(m_cropRotation),
                             .AspectIndex = std::clamp(m_cropAspectIndex, 0, AspectCount - 1),
                             .AutoTrim = m_cropAutoTrim,
                             .Transposed90 = m_transposed};
    // The new record takes the place of the one that present was read from, so present must not be
    // used from here on.
    node->Options = StepOptions::Of(stored);
    ++m_writes;
    emit NodePanelChanged();
    // The handlers pass false at a pause: the values are stored and the panel is told, but Changed
    // is not called.
    if (refresh) {
        Changed();
    }
}

void WorkflowViewModel::SetIsReviewCropping(bool on) {
    // No handler goes with this flag, so switching it stores nothing in the step.
    SetPanelValue(m_isReviewCropping, on, nullptr);
}

void WorkflowViewModel::SetCropSelection(const QRectF& selection) {
    // The canvas may hand over a box that is no number; it is ignored like an empty one.
    const bool finite = std::isfinite(selection.x()) && std::isfinite(selection.y()) &&
                        std::isfinite(selection.width()) && std::isfinite(selection.height());
    SetPanelValue(m_cropSelection, finite ? selection : QRectF(), &WorkflowViewModel::OnCropSelectionChanged);
}

void WorkflowViewModel::SetCropAspectIndex(int index) {
    SetPanelValue(m_cropAspectIndex, std::clamp(index, 0, AspectCount - 1), &WorkflowViewModel::OnCropAspectIndexChanged);
}

void WorkflowViewModel::SetCropRotation(double degrees) {
    SetPanelValue(m_cropRotation, std::isfinite(degrees) ? degrees : 0.0, &WorkflowViewModel::OnCropRotationChanged);
}

// An empty selection is dropped here, so clearing the box on the canvas leaves the stored crop as
// it was.
void WorkflowViewModel::OnCropSelectionChanged() {
    if (CropGuarded() || !ShowsKind("Crop") || !HasArea(m_cropSelection)) {
        return;
    }
    // A box drawn on the canvas becomes the new wanted box and ends auto-trim and the quarter
    // turn. While m_cropAdjusting is set, the selection is just the fitted form of m_cropBox,
    // which must not be overwritten by it.
    if (!m_cropAdjusting) {
        m_cropBox = BoxOf(m_cropSelection);
        m_transposed = false;
        m_cropAutoTrim = false;
    }
    SaveCropOptionsFromPanel(!m_paused);
}

void WorkflowViewModel::OnCropAspectIndexChanged() {
    if (CropGuarded() || !ShowsKind("Crop")) {
        return;
    }
    const double ratio = CropAspectRatio();
    // No box can be worked out without a size, so this just ends auto-trim; the save below stores
    // the chosen index.
    if (ratio > 0 && !SizeKnown()) {
        m_cropAutoTrim = false;
    } else if (ratio > 0) {
        const CropOptions::Box from = HasArea(m_cropSelection)
                                          ? BoxOf(m_cropSelection)
                                          : CropOptions::Box{0, 0, static_cast<double>(m_pictureWidth),
                                                             static_cast<double>(m_pictureHeight)};
        const double cx = from.X + from.Width / 2;
        const double cy = from.Y + from.Height / 2;
        double width = from.Width;
        double height = from.Height;
        // The longer side is cut to reach the ratio and the other is kept. A full 6000 × 4000
        // selection at "1 : 1" has 1.5 > 1, so the width drops to 4000 and the centred box is
        // {1000, 0, 4000, 4000}.
        if (width / height > ratio) {
            width = height * ratio;
        } else {
            height = width / ratio;
        }
        // The step above can only shrink a side, so these two limits matter when the selection
        // itself was larger than the picture. Each recomputes the other side to keep the ratio.
        if (width > m_pictureWidth) {
            width = m_pictureWidth;
            height = m_pictureWidth / ratio;
        }
        if (height > m_pictureHeight) {
            height = m_pictureHeight;
            width = m_pictureHeight * ratio;
        }
        m_cropBox = {Round(cx - width / 2), Round(cy - height / 2), std::max(16.0, Round(width)),
                     std::max(16.0, Round(height))};
        m_transposed = false;
        m_cropAutoTrim = false;
        // Must be set before the selection is: its handler would otherwise take the fitted
        // selection for a box drawn by hand and replace m_cropBox.
        const ScopedFlag adjusting(m_cropAdjusting);
        SetCropSelection(FitRotatedCropToBounds(RectOf(m_cropBox), m_cropRotation,
                                                QRectF(0, 0, m_pictureWidth, m_pictureHeight)));
    }
    // Reached for a ratio of zero or less too, where no box changes but the new index still has to
    // be stored.
    SaveCropOptionsFromPanel(!m_paused);
}

void WorkflowViewModel::OnCropRotationChanged() {
    if (CropGuarded() || !ShowsKind("Crop")) {
        return;
    }
    const double angle = m_cropRotation;
    // This happens when the angle is set to 0 by hand after a single quarter turn; four quarter
    // turns in a row have already cleared the flag.
    if (std::abs(angle) < 0.0001 && m_transposed && HasArea(m_cropBox)) {
        // Back at 0 degrees a quarter-turned box takes back its own shape.
        m_cropBox = Turned(m_cropBox);
        m_transposed = false;
    }
    if (SizeKnown()) {
        // Fitting starts from the wanted box each time, so going to 10 degrees and back to 0 does
        // not leave the crop smaller.
        const CropOptions::Box box = CropBoxOrSelection();
        // With auto-trim the turned crop has to stay inside the trimmed area; fitting it to the
        // whole picture could bring the cut borders back in.
        const QRectF bounds = m_cropAutoTrim && m_autoTrimBounds
                                  ? QRectF(m_autoTrimBounds->X, m_autoTrimBounds->Y, m_autoTrimBounds->Width,
                                           m_autoTrimBounds->Height)
                                  : QRectF(0, 0, m_pictureWidth, m_pictureHeight);
        const ScopedFlag adjusting(m_cropAdjusting);
        SetCropSelection(FitRotatedCropToBounds(RectOf(box), angle, bounds));
    }
    SaveCropOptionsFromPanel(!m_paused);
}

void WorkflowViewModel::RotateCropBy90(double degrees) {
    if (!ShowsKind("Crop") || !EditableNode()) {
        return;
    }
    if (SizeKnown()) {
        // Box and flag have to be changed before the angle, because OnCropRotationChanged reads
        // both. Two quarter turns give the box its own shape again and clear the flag.
        m_cropBox = Turned(CropBoxOrSelection());
    }
    m_transposed = !m_transposed;
    const double angle = NormalizeCropAngle(m_cropRotation + degrees);
    // A turn by 360, for one, leaves the angle as it was although the box has been swapped, so the
    // handler and the signal are called directly instead of relying on a change of value.
    if (std::abs(angle - m_cropRotation) < 0.000001) {
        m_cropRotation = angle;
        OnCropRotationChanged();
        emit NodePanelChanged();
    } else {
        SetCropRotation(angle);
    }
}

void WorkflowViewModel::RotateCrop180() {
    if (ShowsKind("Crop")) {
        // A half turn keeps the box's shape, so neither the box nor the flag is touched: 90
        // becomes 270, normalised to -90.
        SetCropRotation(NormalizeCropAngle(m_cropRotation + 180));
    }
}

void WorkflowViewModel::AutoTrimCrop() {
    if (!ShowsKind("Crop") || !EditableNode()) {
        return;
    }
    {
        // The scope closes before the save below, which returns at once while the crop is guarded.
        const ScopedFlag loading(m_cropLoading);
        m_cropAutoTrim = true;
        m_transposed = false;
        if (SizeKnown()) {
            m_cropBox = m_autoTrimBounds ? CropOptions::Box{static_cast<double>(m_autoTrimBounds->X),
                                                            static_cast<double>(m_autoTrimBounds->Y),
                                                            static_cast<double>(m_autoTrimBounds->Width),
                                                            static_cast<double>(m_autoTrimBounds->Height)}
                                         : CropOptions::Box{0, 0, static_cast<double>(m_pictureWidth),
                                                            static_cast<double>(m_pictureHeight)};
            // The box serves as its own bounds, so a rotated crop stays within the trimmed area,
            // or within the picture when no trim bounds are known.
            m_cropSelection = FitRotatedCropToBounds(RectOf(m_cropBox), m_cropRotation, RectOf(m_cropBox));
        }
    }
    SaveCropOptionsFromPanel(!m_paused);
}

void WorkflowViewModel::ResetCropBox() {
    if (!ShowsKind("Crop") || !EditableNode()) {
        return;
    }
    {
        // The fields are written directly, not through the setters, so no handler works with
        // half-reset values and the step is stored once, after the guard is gone.
        const ScopedFlag loading(m_cropLoading);
        m_cropAspectIndex = 1;
        m_cropAutoTrim = false;
        m_transposed = false;
        m_cropRotation = 0;
        if (SizeKnown()) {
            m_cropBox = {0, 0, static_cast<double>(m_pictureWidth), static_cast<double>(m_pictureHeight)};
            m_cropSelection = RectOf(m_cropBox);
        } else {
            // The whole frame in thousandths, the unit LoadCropOptionsIntoPanel uses while the
            // size is unknown.
            m_cropBox = {0, 0, 1000, 1000};
            m_cropSelection = QRectF();
        }
    }
    SaveCropOptionsFromPanel(!m_paused);
}

void WorkflowViewModel::AdjustCropStep() {
    const WorkNode* node = Node();
    if (node && node->Options.As<CropOptions>()) {
        Run(node->Id, true);
    }
}

QString WorkflowViewModel::CropSummary() const {
    const QString rotation = HasCropRotation() ? QStringLiteral(" · ") + FormatLike(m_cropRotation, "+0.0;-0.0;0.0") +
                                                     QStringLiteral("°")
                                               : QString();
    const QString size = Whole(m_cropSelection.width()) + QStringLiteral(" × ") + Whole(m_cropSelection.height());
    const QString from = QStringLiteral(" (from ") + Whole(m_pictureWidth) + QStringLiteral(" × ") +
                         Whole(m_pictureHeight) + QStringLiteral(")");
    // Pixels mean nothing without a size and a selection. The text then comes from the record's
    // fractions, where 0.5 by 0.25 reads as percentages of the frame.
    if (!SizeKnown() || !HasArea(m_cropSelection)) {
        if (m_cropAutoTrim) {
            return QStringLiteral("Auto-trim dark stacking borders") + rotation;
        }
        const WorkNode* node = Node();
        const CropOptions* options = node ? node->Options.As<CropOptions>() : nullptr;
        if (options && !options->IsFullFrame()) {
            return FormatLike(options->Width, "P0") + QStringLiteral(" × ") + FormatLike(options->Height, "P0") +
                   QStringLiteral(" of frame") + rotation;
        }
        return QStringLiteral("Full frame") + rotation;
    }
    if (m_cropAutoTrim) {
        return QStringLiteral("Auto-trim borders: ") + size + QStringLiteral(" px") + rotation + from;
    }
    // For a rotated crop the picture's size is given in place of the corner; an upright one reads
    // like "3000 × 2000 px at (500, 250)".
    if (HasCropRotation()) {
        return size + QStringLiteral(" px") + rotation + from;
    }
    return size + QStringLiteral(" px at (") + Whole(m_cropSelection.x()) + QStringLiteral(", ") +
           Whole(m_cropSelection.y()) + QStringLiteral(")");
}

} // namespace halvorn::app
