#pragma once

#include <QImage>
#include <QRectF>

#include <vector>

namespace halvorn {
class SessionReport;
}

namespace halvorn::app {

class ReportInk;

// The night report as a picture for a post: the target, night and rig, the four figure tiles, the ribbon with its
// legend, what was kept and lost per filter, the sampling advice and the footer, laid out in code at 1200 card
// units wide and drawn at twice that, with the same painters as the window. Hidden parts take no room.
class ShareCard {
public:
    static constexpr double Width = 1200;
    static constexpr double PixelRatio = 2;

    // Where each part lies, in card units.
    struct Blocks {
        double Height = 0;
        QRectF Header;
        std::vector<QRectF> Tiles; // the shown ones
        QRectF Ribbon;
        QRectF Legend;
        QRectF Kept;
        QRectF Sampling;
        QRectF Footer;
    };

    static Blocks Lay(const SessionReport& report, const ReportInk& ink);
    // The card's picture, ceil(2 × width) by ceil(2 × laid-out height) pixels at a device pixel ratio of 2.
    static QImage Render(const SessionReport& report, const ReportInk& ink, Blocks* blocks = nullptr);
    // The picture's pixel height for a laid-out height.
    static int Pixels(double units);
};

} // namespace halvorn::app
