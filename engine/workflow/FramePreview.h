#pragma once

#include "display/Stretch.h"
#include "measure/Star.h"
#include "pictures/PreviewImage.h"

#include <span>

namespace halvorn {

class FitsImage;

// A frame drawn as the main viewer draws it: its stretch curve fitted at the display width, then the frame binned
// to that width, stretched through the curve (in colour when it carries colour) and its stars marked. The viewer,
// the pictures shown beside it and hvtool's preview all draw a frame through here.
struct FramePreview {
    struct Options {
        int Width = 1;         // the widest picture, pixels (at least 1)
        double Strength = 0.1; // where the sky lands, a fraction of white
        double Black = -2.8;   // the black point, noise sigmas from the sky
        double White = 1;      // the white point, a fraction of the brightest value
        double EllipLimit = 0; // the ellipticity above which a star's stick is red
        bool Marks = false;    // a ring around every measured star
        bool Sticks = false;   // a stick along every measured star's elongation
    };

    struct Drawn {
        PreviewImage Picture;
        Stretch::Curve Curve; // the curve the picture was stretched through
    };

    // The frame must hold its pixels (std::invalid_argument otherwise).
    static Drawn Draw(const FitsImage& frame, std::span<const Star> stars, const Options& options);
};

} // namespace halvorn
