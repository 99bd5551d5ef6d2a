#pragma once

#include "window/CanvasGeometry.h"

#include <QPointF>
#include <QRectF>

namespace halvorn::app {

// One drag of the crop box: turning it about its centre, moving it, or resizing it from an edge or a corner. The
// box stays inside the picture (its turned outline's bounding box), keeps its aspect ratio when one is set and is
// never smaller than 32 pixels a side. Lengths are picture pixels; the pointer comes in control coordinates and
// goes through the view's zoom.
class CropDrag {
public:
    static constexpr double MinSide = 32.0;

    struct Box {
        QRectF Selection;
        double Rotation = 0;
    };
    struct Options {
        int ImageWidth = 0;
        int ImageHeight = 0;
        // Width / height that resizing keeps; 0 or less is free.
        double AspectRatio = 0;
        // Resizing keeps the box centred on the picture's centre (Alt switches it for one drag).
        bool Centred = false;
    };

    CropDrag(CropHandle handle, QPointF start, Box startBox) : m_handle(handle), m_start(start), m_box(startBox) {}

    CropHandle Handle() const { return m_handle; }
    const Box& StartBox() const { return m_box; }

    // The box's rotation for the pointer: Shift snaps to 15°, near a right angle it snaps to it, else one decimal.
    double Turn(const CanvasGeometry& view, QPointF pointer, bool shift) const;
    // The box for the pointer after a move or a resize, rounded to whole pixels.
    QRectF Reshape(const CanvasGeometry& view, QPointF pointer, const Options& options, bool alt) const;

private:
    QRectF Resized(double lx, double ly, const Options& options, bool centred) const;

    CropHandle m_handle;
    QPointF m_start;
    Box m_box;
};

} // namespace halvorn::app
