/*
 * Works out a new crop rotation or rectangle from the pointer, measuring from the box and pointer
 * of the drag's start, so calls don't build on one another and rounding doesn't add up. Turn
 * compares two pointer angles around the box's centre. Reshape scales the pointer's shift to
 * picture pixels, then either moves the box itself or turns the shift into the box's own axes for
 * Resized. Resized sets the sides first, then the ratio, the fit to the picture, the position and
 * the rounding; each step relies on the one before.
 */
#include "window/CropDrag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::app {

namespace {

// In degrees: 89.6 becomes 90, while 89.5 is too far off and stays.
constexpr double RightAngleSnap = 0.45;
constexpr double ShiftStep = 15.0;
constexpr double TinySize = 1e-6;
// In degrees; a smaller turn counts as upright when an oversized box is cut to the picture.
constexpr double TinyTurn = 1e-4;

// Halves go to the even neighbour, as the box's pixels and the readout's decimals do.
double Even(double value) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

bool OnLeft(CropHandle h) {
    return h == CropHandle::TopLeft || h == CropHandle::Left || h == CropHandle::BottomLeft;
}
bool OnRight(CropHandle h) {
    return h == CropHandle::TopRight || h == CropHandle::Right || h == CropHandle::BottomRight;
}
bool OnTop(CropHandle h) {
    return h == CropHandle::TopLeft || h == CropHandle::Top || h == CropHandle::TopRight;
}
bool OnBottom(CropHandle h) {
    return h == CropHandle::BottomLeft || h == CropHandle::Bottom || h == CropHandle::BottomRight;
}
bool IsCorner(CropHandle h) {
    return (OnLeft(h) || OnRight(h)) && (OnTop(h) || OnBottom(h));
}

// The half sizes of the bounding box of a w × h box turned by the angle whose cosine and sine are given.
struct Turning {
    double Cos = 1;
    double Sin = 0;
    // A 200 × 100 box turned by 90° gives 50 here and 100 in HalfHeight. The absolute values make
    // negative angles give the same sizes.
    double HalfWidth(double w, double h) const { return (w * std::abs(Cos) + h * std::abs(Sin)) / 2; }
    double HalfHeight(double w, double h) const { return (w * std::abs(Sin) + h * std::abs(Cos)) / 2; }
};

Turning TurningOf(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {std::cos(a), std::sin(a)};
}

// Holds a turned box's centre where its bounding box stays inside the picture (against the left or top edge when
// it is larger than the picture).
QPointF Held(QPointF centre, double w, double h, const Turning& turning, int width, int height) {
    const double hw = turning.HalfWidth(w, h);
    const double hh = turning.HalfHeight(w, h);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // doesn't allow. With a picture 100 wide and hw 80, both limits are 80, so the outline starts
    // at 0.
    return {std::clamp(centre.x(), hw, std::max(width - hw, hw)), std::clamp(centre.y(), hh, std::max(height - hh, hh))};
}

} // namespace

double CropDrag::Turn(const CanvasGeometry& view, QPointF pointer, bool shift) const {
    const QRectF& s = m_box.Selection;
    const QPointF pivot = view.ToControl(s.center());
    const double a0 = Degrees(std::atan2(m_start.y() - pivot.y(), m_start.x() - pivot.x()));
    const double a1 = Degrees(std::atan2(pointer.y() - pivot.y(), pointer.x() - pivot.x()));
    // The difference jumps where atan2 wraps: a pointer going from 170° to -170° gives -340 for a
    // turn of 20, so the sum is normalized before it is rounded.
    double u = CanvasGeometry::NormalizeAngle(a1 - a0 + m_box.Rotation);
    if (shift) {
        // Snaps the resulting rotation, not the amount turned: a box at 7° turned by 10° reaches
        // 17° and goes to 15°.
        u = Even(u / ShiftStep) * ShiftStep;
    } else {
        const double rightAngle = Even(u / 90.0) * 90.0;
        u = std::abs(u - rightAngle) <= RightAngleSnap ? rightAngle : Even(u * 10.0) / 10.0;
    }
    return CanvasGeometry::NormalizeAngle(u);
}

QRectF CropDrag::Reshape(const CanvasGeometry& view, QPointF pointer, const Options& options, bool alt) const {
    // The shift is divided by the zoom below, so without a positive zoom the start box comes back
    // as it was.
    if (view.Zoom() <= 0) {
        return m_box.Selection;
    }
    const Turning turning = TurningOf(m_box.Rotation);
    const QPointF d = (pointer - m_start) / view.Zoom();
    const QRectF& s = m_box.Selection;
    if (m_handle == CropHandle::Move) {
        // Selection is the box before turning and shares its centre with the turned outline, so
        // the limits apply to the centre and the corner is derived from it.
        const QPointF centre =
            Held(s.center() + d, s.width(), s.height(), turning, options.ImageWidth, options.ImageHeight);
        const double w = std::max(MinSide, Even(s.width()));
        const double h = std::max(MinSide, Even(s.height()));
        return {Even(centre.x() - w / 2), Even(centre.y() - h / 2), w, h};
    }
    // Turns the shift back by the box's rotation. At 90° a pointer moved down by 10 gives lx 10
    // and ly 0, so it drags the box's right side outward.
    const double lx = d.x() * turning.Cos + d.y() * turning.Sin;
    const double ly = -d.x() * turning.Sin + d.y() * turning.Cos;
    return Resized(lx, ly, options, options.Centred != alt);
}

QRectF CropDrag::Resized(double lx, double ly, const Options& options, bool centred) const {
    const Turning turning = TurningOf(m_box.Rotation);
    const QRectF& s = m_box.Selection;
    const double k = options.AspectRatio;
    const int imageWidth = options.ImageWidth;
    const int imageHeight = options.ImageHeight;

    // Sides are measured from the start box's centre, along the box's own axes.
    double left = -s.width() / 2;
    double right = s.width() / 2;
    double top = -s.height() / 2;
    double bottom = s.height() / 2;
    double width = 0;
    double height = 0;
    if (centred) {
        const double halfWidth = OnLeft(m_handle) ? s.width() / 2 - lx : OnRight(m_handle) ? s.width() / 2 + lx
                                                                                              : s.width() / 2;
        const double halfHeight = OnTop(m_handle) ? s.height() / 2 - ly : OnBottom(m_handle) ? s.height() / 2 + ly
                                                                                               : s.height() / 2;
        // Both sides move together, so the size changes by twice the shift: 200 wide with lx 10 on
        // the right handle gives 220.
        width = std::max(MinSide, 2 * halfWidth);
        height = std::max(MinSide, 2 * halfHeight);
    } else {
        if (OnLeft(m_handle)) {
            // The dragged side stops MinSide short of the opposite one, so the box can't flip
            // over: from -100..100, lx 190 leaves left at 68.
            left = std::min(left + lx, right - MinSide);
        }
        if (OnRight(m_handle)) {
            right = std::max(right + lx, left + MinSide);
        }
        if (OnTop(m_handle)) {
            top = std::min(top + ly, bottom - MinSide);
        }
        if (OnBottom(m_handle)) {
            bottom = std::max(bottom + ly, top + MinSide);
        }
        width = std::max(MinSide, right - left);
        height = std::max(MinSide, bottom - top);
    }

    if (k > 0) {
        if (m_handle == CropHandle::Top || m_handle == CropHandle::Bottom) {
            width = std::max(MinSide, height * k);
        } else if (m_handle == CropHandle::Left || m_handle == CropHandle::Right) {
            height = std::max(MinSide, width / k);
        } else if (IsCorner(m_handle)) {
            // A corner shortens whichever side is too long for the ratio: at ratio 2, 300 × 100
            // becomes 200 × 100 and 150 × 100 becomes 150 × 75.
            if (k < width / height) {
                width = height * k;
            } else {
                height = width / k;
            }
        }
    }

    const double boundWidth = 2 * turning.HalfWidth(width, height);
    const double boundHeight = 2 * turning.HalfHeight(width, height);
    const double f = std::min({1.0, boundWidth <= TinySize ? 1.0 : imageWidth / boundWidth,
                               boundHeight <= TinySize ? 1.0 : imageHeight / boundHeight});
    if (f < 1) {
        // A fixed ratio or a turned outline needs both sides scaled alike. A free upright box
        // loses only the excess: 400 × 100 in a 300 × 200 picture becomes 300 × 100, not 300 × 75.
        if (k > 0 || std::abs(m_box.Rotation) > TinyTurn) {
            width = std::max(MinSide, width * f);
            height = std::max(MinSide, height * f);
        } else {
            width = std::min(width, static_cast<double>(imageWidth));
            height = std::min(height, static_cast<double>(imageHeight));
        }
    }

    QPointF centre(imageWidth / 2.0, imageHeight / 2.0);
    if (!centred) {
        // The ratio and the fit may have changed the size, so the sides are set again: the one
        // opposite the handle stays put, and an axis without a handle grows evenly about its
        // middle.
        if (OnLeft(m_handle)) {
            left = right - width;
        } else if (OnRight(m_handle)) {
            right = left + width;
        } else {
            const double middle = (left + right) / 2;
            left = middle - width / 2;
            right = middle + width / 2;
        }
        if (OnTop(m_handle)) {
            top = bottom - height;
        } else if (OnBottom(m_handle)) {
            bottom = top + height;
        } else {
            const double middle = (top + bottom) / 2;
            top = middle - height / 2;
            bottom = middle + height / 2;
        }
        const double mx = (left + right) / 2;
        const double my = (top + bottom) / 2;
        // Turns the new centre's offset back into picture axes before holding it inside the
        // picture.
        centre = Held(s.center() + QPointF(mx * turning.Cos - my * turning.Sin, mx * turning.Sin + my * turning.Cos),
                      width, height, turning, imageWidth, imageHeight);
    }
    const double w = std::max(MinSide, Even(width));
    const double h = std::max(MinSide, Even(height));
    return {Even(centre.x() - w / 2), Even(centre.y() - h / 2), w, h};
}

} // namespace halvorn::app
