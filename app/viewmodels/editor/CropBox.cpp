/*
 * Keeps two boxes, m_base as wanted and m_selection as shown, and refits the second from the first
 * when the angle or the aspect changes. The picture size has to be set first, because
 * WholePicture, the fitting and the validity test read it. Two rules tie the state together:
 * switching the tool on may trim the box, and a new angle refits it and may switch the tool on.
 * The rules can lead back into SetCropping, so m_cropping and m_rotation are written before their
 * rule runs. Summary, CanApply and ApplyPlan only read the result.
 */
#include "viewmodels/editor/CropBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::app {

namespace {

// Picture pixels are rounded to the nearest, halves to even.
double Rounded(double value) {
    return std::nearbyint(value);
}

int RoundedInt(double value) {
    return static_cast<int>(Rounded(value));
}

// The same box with its width and height swapped about its centre.
CropBox::Box Swapped(const CropBox::Box& box) {
    return {Rounded(box.X + box.Width / 2 - box.Height / 2), Rounded(box.Y + box.Height / 2 - box.Width / 2),
            box.Height, box.Width};
}

CropBox::Box BoxOf(const AutoCropBounds& bounds) {
    return {static_cast<double>(bounds.X), static_cast<double>(bounds.Y), static_cast<double>(bounds.Width),
            static_cast<double>(bounds.Height)};
}

} // namespace

double CropBox::NormalizeAngle(double degrees) {
    // The inner remainder lies between -360 and 360, so adding 540 makes it positive and the outer
    // one falls in [0, 360). For 270 that gives 810, then 90, then -90.
    const double r = std::fmod(std::fmod(degrees, 360.0) + 540.0, 360.0) - 180.0;
    if (std::abs(r + 180.0) < NoTurn) {
        return 180.0;
    }
    return Rounded(r * 10) / 10;
}

bool CropBox::IsValid(const Box& box, double angleDeg, int width, int height) {
    if (!HasSize(box) || width <= 0 || height <= 0) {
        return false;
    }
    constexpr double Slack = 1.5;
    const double radians = angleDeg * std::numbers::pi / 180;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // Half the sides of the upright rectangle around the turned box: 400 × 200 at 90 degrees gives
    // 100 and 200, the least distances of the centre from the picture's edges, less the slack.
    const double halfX = (box.Width * c + box.Height * s) / 2;
    const double halfY = (box.Width * s + box.Height * c) / 2;
    const double centreX = box.X + box.Width / 2;
    const double centreY = box.Y + box.Height / 2;
    return centreX >= halfX - Slack && centreX <= width - halfX + Slack && centreY >= halfY - Slack &&
           centreY <= height - halfY + Slack;
}

void CropBox::SetPictureSize(int width, int height) {
    m_width = width;
    m_height = height;
}

void CropBox::SetCropping(bool cropping) {
    if (cropping == m_cropping) {
        return;
    }
    // Set before the rule runs, because AutoTrim ends by calling SetCropping(true), which then
    // returns at once.
    m_cropping = cropping;
    if (cropping) {
        RunCroppingRule();
    }
}

void CropBox::RunCroppingRule() {
    if (!IsValid(m_selection, m_rotation, m_width, m_height)) {
        AutoTrim();
    }
}

void CropBox::SetSelection(const Box& box) {
    // Handing back the box already shown changes nothing, so a selection shrunk by the angle does
    // not overwrite the larger base.
    if (box == m_selection) {
        return;
    }
    m_selection = box;
    if (HasSize(box)) {
        m_base = box;
        m_turned = false;
    }
}

void CropBox::SetRotation(double degrees) {
    if (degrees == m_rotation) {
        return;
    }
    m_rotation = degrees;
    RunRotationRule();
}

bool CropBox::HasRotation() const {
    return std::abs(m_rotation) > ShownTurn;
}

void CropBox::RunRotationRule() {
    if (m_width <= 0 || m_height <= 0) {
        return;
    }
    const bool unturned = std::abs(m_rotation) < NoTurn;
    // A quarter turn left the base's sides swapped to suit its angle. Back at zero they are
    // swapped again, so a 400 × 200 area held as 200 × 400 at 90 degrees keeps its footprint.
    if (unturned && m_turned && HasSize(m_base)) {
        m_base = Swapped(m_base);
        m_turned = false;
    }
    if (!m_cropping && !unturned) {
        // An angle given without a box starts from the whole picture. Except at tiny angles its
        // corners then leave the picture, and the cropping rule replaces it by a trim.
        if (!HasSize(m_selection)) {
            m_base = m_selection = WholePicture();
        }
        m_cropping = true;
        RunCroppingRule();
    }
    // Refitting from the shown box instead would shrink an already shrunk box at each new angle.
    const Box box = HasSize(m_base) ? m_base : HasSize(m_selection) ? m_selection : WholePicture();
    FitSelection(box, WholePicture());
}

void CropBox::FitSelection(const Box& box, const Box& bounds) {
    // Written here rather than through SetSelection: a fitted box shows the wanted one, it does not replace it.
    m_selection = CropOptions::FitRotatedBounds(box, m_rotation, bounds);
}

double CropBox::AspectRatio() const {
    return CropOptions::AspectRatioOf(m_aspectIndex, m_width, m_height);
}

void CropBox::SetAspectIndex(int index) {
    if (index == m_aspectIndex) {
        return;
    }
    m_aspectIndex = index;
    const double k = AspectRatio();
    if (k <= 0 || m_width <= 0 || m_height <= 0) {
        return;
    }
    SetCropping(true);
    const Box reference = HasSize(m_selection) ? m_selection : WholePicture();
    double width = reference.Width;
    double height = reference.Height;
    if (k < width / height) {
        width = height * k;
    } else {
        height = width / k;
    }
    const double fitWidth = width;
    // The reference can be larger than the picture, so the sides are limited in turn with the
    // ratio kept. In a 1000 × 800 picture, 2000 × 2000 at ratio 1 first gets height 1000, which
    // exceeds 800, and ends as 800 × 800.
    if (m_width < width) {
        height = m_width / k;
    }
    if (height > m_height) {
        width = m_height * k;
        height = m_height;
    } else {
        width = std::min<double>(m_width, fitWidth);
    }
    const double centreX = reference.X + reference.Width / 2;
    const double centreY = reference.Y + reference.Height / 2;
    m_base = {Rounded(centreX - width / 2), Rounded(centreY - height / 2),
              std::max<double>(SmallestSide, Rounded(width)), std::max<double>(SmallestSide, Rounded(height))};
    m_turned = false;
    FitSelection(m_base, WholePicture());
}

void CropBox::AutoTrim() {
    const AutoCropBounds clean =
        m_cleanArea ? m_cleanArea() : AutoCropBounds{.X = 0, .Y = 0, .Width = m_width, .Height = m_height};
    // The clean area keeps a least side that a small picture does not have: it is held inside the picture.
    Box area = BoxOf(clean);
    const double left = std::clamp(area.X, 0.0, static_cast<double>(m_width));
    const double top = std::clamp(area.Y, 0.0, static_cast<double>(m_height));
    // The far edges are clamped before the size is taken, so it cannot be negative: 32 pixels from
    // 0 in a picture 20 wide become 20.
    area = {left, top, std::clamp(area.X + area.Width, left, static_cast<double>(m_width)) - left,
            std::clamp(area.Y + area.Height, top, static_cast<double>(m_height)) - top};
    if (area == WholePicture() && std::abs(m_rotation) < NoTurn) {
        // No border to trim: a default inset of a thirty-second each side shows what the box is.
        constexpr int LeastInset = 8;
        constexpr int LeastSide = 32;
        const int insetX = std::max(LeastInset, m_width / 32);
        const int insetY = std::max(LeastInset, m_height / 32);
        area = {static_cast<double>(insetX), static_cast<double>(insetY),
                static_cast<double>(std::max(LeastSide, m_width - 2 * insetX)),
                static_cast<double>(std::max(LeastSide, m_height - 2 * insetY))};
    }
    m_base = area;
    m_turned = false;
    // The area is its own bounds, so the turned box is fitted into the clean area and not merely
    // into the picture.
    FitSelection(area, area);
    SetCropping(true);
}

void CropBox::FullFrame() {
    SetAspectIndex(1);
    m_base = WholePicture();
    // Cleared before SetRotation, whose rule would otherwise swap the sides of the new base at
    // angle zero.
    m_turned = false;
    SetRotation(0);
    // SetRotation returns early when the angle was already zero, so the selection is set here in
    // either case.
    m_selection = m_base;
}

void CropBox::Inset(double percent) {
    if (m_width <= 0 || m_height <= 0) {
        return;
    }
    SetAspectIndex(1);
    m_turned = false;
    SetRotation(0);
    const double insetX = Rounded(m_width * percent / 100);
    const double insetY = Rounded(m_height * percent / 100);
    // Written after SetRotation, which refits from the earlier base. Five percent of 4000 × 2500
    // gives {200, 125, 3600, 2250}; at 50 percent nothing is left and SmallestSide takes over.
    m_base = {insetX, insetY, std::max<double>(SmallestSide, m_width - 2 * insetX),
              std::max<double>(SmallestSide, m_height - 2 * insetY)};
    m_selection = m_base;
    SetCropping(true);
}

void CropBox::TurnBy90(double degrees) {
    if (!m_cropping || !HasSize(m_selection)) {
        m_base = m_selection = WholePicture();
        SetCropping(true);
    }
    m_base = Swapped(HasSize(m_base) ? m_base : m_selection);
    // A second quarter turn brings the sides back, so the flag flips.
    m_turned = !m_turned;
    const double angle = NormalizeAngle(degrees + m_rotation);
    // SetRotation ignores an equal angle and would leave the swapped base unfitted, so the rule is
    // run directly.
    if (std::abs(angle - m_rotation) < 1e-6) {
        m_rotation = angle;
        RunRotationRule();
    } else {
        SetRotation(angle);
    }
}

std::string CropBox::Summary(const NumberCulture& culture) const {
    const auto whole = [&](double value) { return culture.Format(Rounded(value), "0"); };
    if (!HasSize(m_selection)) {
        return whole(m_width) + " × " + whole(m_height) + " px";
    }
    const std::string size = whole(m_selection.Width) + " × " + whole(m_selection.Height) + " px";
    if (HasRotation()) {
        return size + " · " + culture.Format(m_rotation, "+0.0;-0.0;0.0") + "°";
    }
    return size + "  at (" + whole(m_selection.X) + ", " + whole(m_selection.Y) + ")";
}

bool CropBox::CanApply() const {
    if (!m_cropping || m_selection.Width < SmallestSide || m_selection.Height < SmallestSide) {
        return false;
    }
    if (std::abs(m_rotation) > AppliedTurn) {
        return true;
    }
    // Rounded first, so that a fraction of a pixel is no crop: {0.3, 0, 3999.8, 2500} equals a
    // whole 4000 × 2500 picture.
    const Box rounded{Rounded(m_selection.X), Rounded(m_selection.Y), Rounded(m_selection.Width),
                      Rounded(m_selection.Height)};
    return rounded != WholePicture();
}

std::optional<CropBox::Plan> CropBox::ApplyPlan() const {
    Plan plan;
    // The angle goes out in tenths, so 0.04 degrees becomes 0 and is planned as unturned.
    plan.Angle = NormalizeAngle(m_rotation);
    plan.Turned = std::abs(plan.Angle) >= AppliedTurn;
    plan.Width = std::max(SmallestSide, RoundedInt(m_selection.Width));
    plan.Height = std::max(SmallestSide, RoundedInt(m_selection.Height));
    plan.CentreX = m_selection.X + m_selection.Width / 2;
    plan.CentreY = m_selection.Y + m_selection.Height / 2;
    if (plan.Turned) {
        return plan;
    }
    // Unturned, the box is held inside the picture; a picture under the smallest side is left for the engine to
    // refuse with its own message.
    const int x = std::clamp(RoundedInt(m_selection.X), 0, std::max(0, m_width - SmallestSide));
    const int y = std::clamp(RoundedInt(m_selection.Y), 0, std::max(0, m_height - SmallestSide));
    plan.Width = std::max(SmallestSide, std::min(plan.Width, m_width - x));
    plan.Height = std::max(SmallestSide, std::min(plan.Height, m_height - y));
    if (x == 0 && y == 0 && plan.Width == m_width && plan.Height == m_height) {
        return std::nullopt;
    }
    // Taken again from the whole-pixel box; dividing by 2.0 keeps the half, so x 10 with width 101
    // gives 60.5.
    plan.CentreX = x + plan.Width / 2.0;
    plan.CentreY = y + plan.Height / 2.0;
    return plan;
}

void CropBox::Cropped(int width, int height) {
    // The size comes first, because WholePicture below reads it. The flag and the angle are
    // written directly, so neither rule runs.
    SetPictureSize(width, height);
    m_cropping = false;
    m_turned = false;
    m_rotation = 0;
    m_base = m_selection = WholePicture();
}

void CropBox::Reoriented(int width, int height) {
    Cropped(width, height);
    m_aspectIndex = 0;
}

} // namespace halvorn::app
