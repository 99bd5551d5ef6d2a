#pragma once

#include <QRect>
#include <QRectF>

namespace halvorn::app {

// When the editor renders the visible part of the picture at full resolution over its binned preview, and which
// part. Picture pixels throughout.
struct DetailWindow {
    // Magnified past this many layout units per preview pixel, the binned preview looks soft.
    static constexpr double SoftMagnification = 1.6;
    // A view larger than this is not rendered at full resolution however far it is magnified.
    static constexpr double LargestView = 5'800'000;
    // The detail render itself is held to this many pixels.
    static constexpr double LargestWindow = 5'000'000;
    static constexpr double Margin = 0.15;
    static constexpr int SmallestSide = 16;

    // Whether the view, seen at zoom layout units per picture pixel over a preview binned by bin, needs a detail
    // render.
    static bool Needed(const QRectF& view, double zoom, int bin);

    // The part to render for the view: the view with a margin of 15 % of its size all round (so that small pans
    // need no new render), clipped to the picture, shrunk about its centre to at most largestWindow pixels (the
    // editor's 5,000,000), rounded down to whole pixels and at least 16 pixels each way.
    static QRect Of(const QRectF& view, int imageWidth, int imageHeight, double largestWindow = LargestWindow);

    // The part of the picture a detail render of the window covers: the engine holds the window inside the
    // picture, shifting it rather than cutting it. Near an edge the window grown to 16 pixels reaches past the
    // picture, so this, not the window, is where the render belongs on screen.
    static QRect Rendered(const QRect& window, int imageWidth, int imageHeight);
};

} // namespace halvorn::app
