/*
 * Keeps one zoom and one offset that map picture points to control points, and answers hit tests
 * and cursor choices from them. Size, margin and crop changes go through the fit or through
 * Constrain, so the content stays within reach whichever setter ran last. Zooming and panning pass
 * through Constrain too, and decide whether later resizes fit again. The crop functions turn
 * pointer positions back into the unturned box's frame, where plain comparisons with its sides are
 * enough.
 */
#include "window/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::app {

namespace {

// Distances here are in control units, so the handles keep their reach at any zoom. CanvasOverlay
// draws the knob at the same 26 from its own constant; change both together. CropPadding's 34
// leaves room for that plus the drawn radius of 5.5.
constexpr double KnobDistance = 26.0;
constexpr double KnobReach = 12.0;
constexpr double EdgeBand = 10.0;
constexpr double CornerTurnReach = 24.0;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double SquaredDistance(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// Turns a point about a centre by the angle, clockwise on screen (y points down).
QPointF Turned(QPointF point, QPointF centre, double degrees) {
    const double a = Radians(degrees);
    const double c = std::cos(a);
    const double s = std::sin(a);
    const QPointF d = point - centre;
    // With y pointing down this turns clockwise: (1, 0) about the origin by 90 degrees gives (0,
    // 1), which is below it.
    return {centre.x() + d.x() * c - d.y() * s, centre.y() + d.x() * s + d.y() * c};
}

} // namespace

void CanvasGeometry::SetControlSize(QSizeF size) {
    m_control = size;
    Refit();
}

void CanvasGeometry::SetImageSize(int width, int height) {
    m_imageWidth = width;
    m_imageHeight = height;
    m_fitMode = true;
    ApplyFit();
}

void CanvasGeometry::SetFrameMargin(CanvasMargins margin) {
    m_margin = margin;
    Refit();
}

void CanvasGeometry::SetCropping(bool cropping) {
    m_cropping = cropping;
    Refit();
}

// The smaller of the two ratios, so that both sides fit. A 4000 x 2000 picture without margins in
// a 1000 x 800 control gives min(0.25, 0.4) = 0.25; while cropping the width leaves 932 and the
// scale is 0.233. Without a picture or a control size it is 1, which keeps later divisions by the
// zoom valid.
double CanvasGeometry::FitScale() const {
    if (!HasPicture() || m_control.width() <= 0 || m_control.height() <= 0) {
        return 1.0;
    }
    const double p = Padding();
    const double across = std::max(MinFitRoom, m_control.width() - 2 * p) / ContentWidth();
    const double down = std::max(MinFitRoom, m_control.height() - 2 * p) / ContentHeight();
    return std::min(across, down);
}

void CanvasGeometry::ApplyFit() {
    m_zoom = FitScale();
    // The offset is the picture's corner, not the content's, so the scaled left and top margins
    // are added after centring the whole content.
    m_offset = {(m_control.width() - ContentWidth() * m_zoom) / 2 + m_margin.Left * m_zoom,
                (m_control.height() - ContentHeight() * m_zoom) / 2 + m_margin.Top * m_zoom};
}

void CanvasGeometry::ZoomTo(double zoom, QPointF anchor) {
    const double fit = FitScale();
    // A tiny picture can fit at more than MaxZoom, for example 20 x 20 in 800 x 800 at 40. The
    // clamp's bounds would then be reversed, which std::clamp does not allow, so the view stays at
    // the fit.
    const double next = fit > MaxZoom ? fit : std::clamp(zoom, fit, MaxZoom);
    // Needs the old m_zoom, so it comes before the assignment. With offset 100, anchor 300 and
    // zoom 0.5 the picture point is 400; at zoom 1 the offset becomes -100 and 400 is still under
    // 300. Constrain may shift it afterwards near the edges.
    m_offset = anchor - (anchor - m_offset) / m_zoom * next;
    m_zoom = next;
    // Zooming out as far as the fit restores the fitted state, so a later resize fits again.
    m_fitMode = std::abs(next - fit) < 1e-9;
    Constrain();
}

bool CanvasGeometry::Wheel(double notches, QPointF pointer) {
    if (m_imageWidth < 1) {
        return false;
    }
    // Powers make steps reversible and allow part notches: 2 notches multiply by 1.5625, -2 divide
    // by the same.
    ZoomTo(m_zoom * std::pow(WheelStep, notches), pointer);
    return true;
}

void CanvasGeometry::ZoomActual(double zoom, double renderScale) {
    const double scale = renderScale > 0 ? renderScale : 1.0;
    // At a render scale of 2, zoom 1 becomes 0.5 control units per picture pixel.
    ZoomTo(zoom / scale, {m_control.width() / 2, m_control.height() / 2});
}

void CanvasGeometry::ToggleZoom(QPointF pointer, double renderScale) {
    const double scale = renderScale > 0 ? renderScale : 1.0;
    // The one percent of slack makes a zoom just under actual size count as actual, so the toggle
    // goes back to the fit instead of making an invisible step.
    if (0.99 / scale > m_zoom) {
        ZoomTo(1.0 / scale, pointer);
        return;
    }
    m_fitMode = true;
    ApplyFit();
}

void CanvasGeometry::PanTo(QPointF offset) {
    m_offset = offset;
    m_fitMode = false;
    Constrain();
}

double CanvasGeometry::Centred(double controlLength, double contentLength, double padding, double edge) {
    if (controlLength >= 2 * padding + contentLength) {
        return (controlLength - contentLength) / 2;
    }
    // Reached only when the content is longer than the room between the paddings, so the lower
    // bound is below the upper. For a control of 800, content of 1000 and padding of 34, the edge
    // may lie from -234 to 34.
    return std::clamp(edge, controlLength - padding - contentLength, padding);
}

void CanvasGeometry::Constrain() {
    const double p = Padding();
    const double left = m_margin.Left * m_zoom;
    const double top = m_margin.Top * m_zoom;
    // Centred works on the content's edge, so the margin is taken off the picture's offset before
    // and put back after.
    m_offset = {Centred(m_control.width(), ContentWidth() * m_zoom, p, m_offset.x() - left) + left,
                Centred(m_control.height(), ContentHeight() * m_zoom, p, m_offset.y() - top) + top};
}

void CanvasGeometry::Refit() {
    if (m_fitMode) {
        ApplyFit();
    } else {
        Constrain();
    }
}

QPointF CanvasGeometry::ToImage(QPointF control) const {
    return (control - m_offset) / m_zoom;
}

QPointF CanvasGeometry::ToControl(QPointF image) const {
    return m_offset + image * m_zoom;
}

std::optional<QPointF> CanvasGeometry::ImageAt(QPointF control) const {
    if (m_zoom <= 0 || !HasPicture()) {
        return std::nullopt;
    }
    const QPointF p = ToImage(control);
    // The far sides are excluded: a picture 100 wide accepts x from 0 to just under 100, so
    // rounding down gives a valid pixel column.
    if (p.x() < 0 || p.y() < 0 || p.x() >= m_imageWidth || p.y() >= m_imageHeight) {
        return std::nullopt;
    }
    return p;
}

QRectF CanvasGeometry::PictureRect() const {
    return {m_offset.x(), m_offset.y(), m_imageWidth * m_zoom, m_imageHeight * m_zoom};
}

QRectF CanvasGeometry::ContentRect() const {
    return {m_offset.x() - m_margin.Left * m_zoom, m_offset.y() - m_margin.Top * m_zoom, ContentWidth() * m_zoom,
            ContentHeight() * m_zoom};
}

QRectF CanvasGeometry::VisibleImageRect() const {
    if (!HasPicture() || m_zoom <= 0) {
        return {};
    }
    const QRectF view(-m_offset.x() / m_zoom, -m_offset.y() / m_zoom, m_control.width() / m_zoom,
                      m_control.height() / m_zoom);
    const QRectF visible = view.intersected(QRectF(0, 0, m_imageWidth, m_imageHeight));
    return visible.isValid() ? visible : QRectF();
}

bool CanvasGeometry::IsClick(QPointF press, QPointF release) {
    return std::abs(release.x() - press.x()) < ClickTravel && std::abs(release.y() - press.y()) < ClickTravel;
}

QRectF CanvasGeometry::CropScreenRect(const QRectF& selection) const {
    return {m_offset.x() + selection.x() * m_zoom, m_offset.y() + selection.y() * m_zoom, selection.width() * m_zoom,
            selection.height() * m_zoom};
}

QPointF CanvasGeometry::ToCropLocal(QPointF point, const QRectF& selection, double rotation) const {
    // The opposite turn about the same centre, so this and FromCropLocal undo each other. The
    // result is still in control coordinates.
    return Turned(point, CropScreenRect(selection).center(), -rotation);
}

QPointF CanvasGeometry::FromCropLocal(QPointF point, const QRectF& selection, double rotation) const {
    return Turned(point, CropScreenRect(selection).center(), rotation);
}

// The order of the tests decides where zones overlap: knob, corners, sides, inside, then the
// turning zone around the corners. A corner satisfies two side tests, so corners must come before
// sides.
CropHandle CanvasGeometry::HitTestCropHandle(QPointF point, const QRectF& selection, double rotation) const {
    const QRectF r = CropScreenRect(selection);
    const QPointF q = ToCropLocal(point, selection, rotation);
    const double cx = r.x() + r.width() / 2;
    if (SquaredDistance(q, {cx, r.y() - KnobDistance}) <= KnobReach * KnobReach) {
        return CropHandle::Rotate;
    }
    // The bands run on past the ends of each side, so a press slightly outside a corner in both
    // directions still takes that corner.
    const bool withinY = q.y() >= r.y() - EdgeBand && q.y() <= r.bottom() + EdgeBand;
    const bool withinX = q.x() >= r.x() - EdgeBand && q.x() <= r.right() + EdgeBand;
    const bool left = std::abs(q.x() - r.x()) <= EdgeBand && withinY;
    const bool right = std::abs(q.x() - r.right()) <= EdgeBand && withinY;
    const bool top = std::abs(q.y() - r.y()) <= EdgeBand && withinX;
    const bool bottom = std::abs(q.y() - r.bottom()) <= EdgeBand && withinX;
    if (left && top) {
        return CropHandle::TopLeft;
    }
    if (right && top) {
        return CropHandle::TopRight;
    }
    if (right && bottom) {
        return CropHandle::BottomRight;
    }
    if (left && bottom) {
        return CropHandle::BottomLeft;
    }
    if (top) {
        return CropHandle::Top;
    }
    if (right) {
        return CropHandle::Right;
    }
    if (bottom) {
        return CropHandle::Bottom;
    }
    if (left) {
        return CropHandle::Left;
    }
    if (q.x() >= r.x() && q.x() <= r.right() && q.y() >= r.y() && q.y() <= r.bottom()) {
        return CropHandle::Move;
    }
    // Only points outside the box and its bands get here. A press 15 left of and 15 above the top
    // left corner misses the bands of 10, but its squared distance of 450 is within 576, so it
    // turns the box.
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
        if (SquaredDistance(q, corner) <= CornerTurnReach * CornerTurnReach) {
            return CropHandle::Rotate;
        }
    }
    return CropHandle::None;
}

CanvasCursor CanvasGeometry::CursorForHandle(CropHandle handle, double rotation) {
    double base = 0;
    switch (handle) {
    case CropHandle::None:
        return CanvasCursor::Hand;
    case CropHandle::Move:
        return CanvasCursor::Move;
    case CropHandle::Rotate:
        return CanvasCursor::Cross;
    case CropHandle::TopLeft:
    case CropHandle::BottomRight:
        base = 45;
        break;
    case CropHandle::Top:
    case CropHandle::Bottom:
        base = 90;
        break;
    case CropHandle::TopRight:
    case CropHandle::BottomLeft:
        base = 135;
        break;
    case CropHandle::Right:
    case CropHandle::Left:
        base = 0;
        break;
    }
    // Opposite handles share a direction, hence the half turn. fmod keeps the sign of its input,
    // so 180 is added and reduced again: Right at -30 gives 150, the north-east to south-west
    // cursor.
    const double b = std::fmod(std::fmod(rotation + base, 180.0) + 180.0, 180.0);
    if (b < 22.5 || b >= 157.5) {
        return CanvasCursor::SizeWestEast;
    }
    if (b < 67.5) {
        return CanvasCursor::SizeNorthWestSouthEast;
    }
    if (b < 112.5) {
        return CanvasCursor::SizeNorthSouth;
    }
    return CanvasCursor::SizeNorthEastSouthWest;
}

double CanvasGeometry::NormalizeAngle(double degrees) {
    // 190 becomes 730, then 10, then -170.
    const double result = std::fmod(std::fmod(degrees, 360.0) + 540.0, 360.0) - 180.0;
    // -180 and 180 both come out as -180 above; that end, with a little rounding slack, is
    // reported as 180.
    return std::abs(result + 180.0) < 1e-4 ? 180.0 : result;
}

} // namespace halvorn::app
