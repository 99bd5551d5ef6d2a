#pragma once

#include "catalog/SkyAnnotations.h"
#include "decorations/SkyLook.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace halvorn::app {

// The viewer's sky overlay drawn with QPainter on any surface: the RA/Dec grid, the constellation figures, the
// detected stars, the catalogue objects and the named stars with labels that keep apart, and a compass, in screen
// units over a picture that is zoomed and moved, in the colours and typefaces of a SkyLook. With the horizon on
// (a landscape picture) the annotations fade out above the horizon and vanish below it. The on-screen layer and
// a render of the picture alike paint through it, so both show the same.
class SkyOverlayDrawing {
public:
    struct View {
        const SkyAnnotations* Annotations = nullptr;
        int Bin = 1; // sensor pixels per pixel of the shown picture's source; below 1 counts as 1
        double BitmapWidth = 0;
        double BitmapHeight = 0;
        double Zoom = 1; // layer pixels per bitmap pixel
        double OffsetX = 0;
        double OffsetY = 0; // where the bitmap's top-left corner lies on the layer
        QSizeF Layer{};     // the surface's size
        bool ShowGrid = true;
        bool ShowConstellations = true;
        bool ShowDetected = false;
        bool ShowObjects = true;
        bool ShowNamedStars = true;
        bool ShowCompass = true;
        double Density = 1; // share of the objects and named stars shown, 0 to 1
        const SkyLook* Look = nullptr; // none: SkyLook::Default()
        bool HorizonOn = false;        // no annotations below the horizon
        double Horizon = 0.6;          // the horizon's height from the picture's top, a fraction of its height
        bool HorizonGuide = false;     // a dashed line at the horizon while it is on
        // The layer's y down to which the viewer's own controls cover the compass's corner (0: nothing does); the
        // compass goes below it.
        double TopClear = 0;
        // The pointer on the layer: the card of the object or star under it and the sky position there.
        std::optional<QPointF> Hover{};
    };

    // What the pointer is over: the card's title and detail (both empty over nothing) and the coordinate strip's
    // text (empty off the picture or without a sky projection).
    struct HoverFound {
        QString Title;
        QString Detail;
        QString Strip;
        QPointF At;
    };
    static HoverFound FindHover(const View& view, const QPointF& hover);

    // "RA 05h 34m 31.9s" and "Dec −05° 23′ 28.0″", carried so that they never read 60.
    static QString Hms(double degrees);
    static QString Dms(double degrees);

    // Bitmap pixels per sensor pixel: the binning and the reduction from the binned source to the bitmap.
    static double Scale(const View& view);
    // A sensor position (x to the right, y up from the bottom row) on the layer.
    static QPointF Map(const View& view, double x, double y);
    // How many of `count` entries a density shows: ceiling(f × count), f the density squared for objects and to
    // the power 1.2 for named stars.
    static int Shown(std::size_t count, double fraction, bool squared);

    // A label placed by the last Paint, for the tests and the driver.
    struct Placed {
        QString Text;
        QRectF Box;
    };
    // Draws the overlay; nothing without annotations, a sensor or bitmap size, or with the picture off the layer.
    static std::vector<Placed> Paint(QPainter& painter, const View& view);
    // The hover card and the coordinate strip; what they show.
    static HoverFound PaintHover(QPainter& painter, const View& view, const QRectF& visible);
    // The view's look, or the default one.
    static const SkyLook& LookOf(const View& view);
};

} // namespace halvorn::app
