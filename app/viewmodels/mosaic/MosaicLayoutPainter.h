#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <vector>

class QPainter;

namespace halvorn::app {

// The planned mosaic as the layout canvas draws it: the canvas as a dashed frame with a quarter grid, each panel's
// sky footprint in its palette colour with a numbered badge (and its position when its plate is solved), the
// selected panel on top with a halo and corner handles, and a summary of the canvas size, field and centre; a hint
// without panels. The layout is the mosaic model's footprints, one map per panel: Corners (four canvas points, rows
// from the top), Title, HasWcs, RaDeg, DecDeg, and the canvas's CanvasWidth, CanvasHeight, PixelScaleArcsec,
// CenterRaDeg, CenterDecDeg, FovWidthDeg and FovHeightDeg. One paint draws on any QPainter, so the window's item
// and hvvm draw the same; the colours are drawn as they are (night vision does not map them).
class MosaicLayoutPainter {
public:
    // Where the canvas sits in the control: a canvas point (x, y) is drawn at (OffsetX + Scale·x, OffsetY + Scale·y).
    struct Metrics {
        double OffsetX = 0;
        double OffsetY = 0;
        double Scale = 0;
    };
    static constexpr auto Hint =
        "Add two or more stacked FITS/XISF panel files on the left to preview their sky footprints and overlaps.";

    // The canvas centred with 42 pixels of margin on each side, the drawing room never below 32 pixels.
    static Metrics MetricsOf(QSizeF control, double canvasWidth, double canvasHeight);
    static Metrics MetricsOf(QSizeF control, const QVariantList& layout);
    // Even-odd rule over the edges; the small term keeps a horizontal edge from dividing by zero.
    static bool PointInQuad(double x, double y, const std::vector<QPointF>& points);
    // The panel whose footprint holds the canvas point, the one whose centre is nearest where footprints overlap
    // (the earliest on a tie); -1 when none holds it. Panels without four corners are never hit.
    static int PanelAtCanvasPoint(const QVariantList& layout, QPointF point);
    // A click at a control point: the panel under it, or -1 when there is none or it is the selected one (a second
    // click on the selected panel clears its outline).
    static int PanelAtControlPoint(const QVariantList& layout, QSizeF control, QPointF point, int selected);
    // "05h35m17s" and "-05°23′"; a second that rounds to 60 carries into the minutes and the hours.
    static QString FormatRa(double degrees);
    static QString FormatDec(double degrees);
    // "Sky Footprint: 9000 × 6000 px  (5.00° × 3.33° · 2.00″/px)  ·  Center RA 00h42m44s  Dec +41°16′"; empty
    // without panels.
    static QString Summary(const QVariantList& layout);
    // Draws the control; nothing at all when it is 10 pixels wide or high or less.
    static void Paint(QPainter& painter, QSizeF control, const QVariantList& layout, int selected);
};

} // namespace halvorn::app
