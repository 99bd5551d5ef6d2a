/*
 * Works out when a full-resolution render is wanted and which pixels it covers, with three
 * functions that share no state: Needed decides, Of picks the window and Rendered places it.
 */
#include "viewmodels/editor/DetailWindow.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

bool DetailWindow::Needed(const QRectF& view, double zoom, int bin) {
    // One preview pixel spans bin picture pixels: at zoom 0.5 and bin 4 it takes 2 units, which is
    // above 1.6.
    return view.width() > 0 && zoom * bin > SoftMagnification && view.width() * view.height() <= LargestView;
}

QRect DetailWindow::Of(const QRectF& view, int imageWidth, int imageHeight, double largestWindow) {
    const double w = view.width();
    const double h = view.height();
    QRectF window(view.x() - Margin * w, view.y() - Margin * h, (1 + 2 * Margin) * w, (1 + 2 * Margin) * h);
    window = window.intersected(QRectF(0, 0, imageWidth, imageHeight));
    const double area = window.width() * window.height();
    if (area > largestWindow) {
        // The root spreads the cut over both sides: 20,000,000 pixels against 5,000,000 gives 0.5
        // for each.
        const double s = std::sqrt(largestWindow / area);
        window = QRectF(window.x() + window.width() * (1 - s) / 2, window.y() + window.height() * (1 - s) / 2,
                        window.width() * s, window.height() * s);
    }
    const int width = std::max(SmallestSide, static_cast<int>(std::floor(window.width())));
    const int height = std::max(SmallestSide, static_cast<int>(std::floor(window.height())));
    return QRect(static_cast<int>(std::floor(window.x())), static_cast<int>(std::floor(window.y())), width, height);
}

QRect DetailWindow::Rendered(const QRect& window, int imageWidth, int imageHeight) {
    const int width = std::clamp(window.width(), 1, std::max(1, imageWidth));
    const int height = std::clamp(window.height(), 1, std::max(1, imageHeight));
    // In a picture 1000 wide, a 16 pixel window at 990 moves to 984.
    return QRect(std::clamp(window.x(), 0, std::max(0, imageWidth - width)),
                 std::clamp(window.y(), 0, std::max(0, imageHeight - height)), width, height);
}

} // namespace halvorn::app
