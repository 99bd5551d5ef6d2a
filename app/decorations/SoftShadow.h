#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace halvorn::app {

// A soft shadow of a shape, for the frame's drop shadows and blurred masks. A Gaussian blur of a wide radius on a
// full-size picture would cost seconds, so the shape is drawn into a small alpha mask (a few mask pixels per sigma),
// blurred there by three box passes each way (which come within a few per cent of the Gaussian) and drawn back
// scaled up beneath what follows.
class SoftShadow {
public:
    // Every picture the decorations draw on has 96 dots per inch, so a font's size in points maps to pixels alike.
    static constexpr int PictureDotsPerMeter = 3780;

    SoftShadow() = delete;

    // Draws the shape (painted in opaque white by shape, in the painter's coordinates, inside area) blurred by sigma
    // (in the painter's units), in colour, moved by offset.
    static void Draw(QPainter& painter, const QRectF& area, double sigma, const QColor& colour, QPointF offset,
                     const std::function<void(QPainter&)>& shape);

    // Blurs an 8-bit alpha picture in place by three box passes each way that together approach a Gaussian of sigma
    // pixels; outside the picture counts as transparent.
    static void Blur(QImage& mask, double sigma);
};

} // namespace halvorn::app
