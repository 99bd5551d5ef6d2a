#pragma once

#include "measure/Star.h"
#include "pictures/PreviewImage.h"

#include <span>
#include <string>

namespace halvorn {

class FitsImage;

// The stacked profile picture and how many stars went into it.
struct StarProfileStack {
    PreviewImage Picture{}; // grey, (2r + 1) x factor pixels square; 1 x 1 and all zero bytes when Count is 0
    int Count = 0;          // stars stacked

    bool operator==(const StarProfileStack&) const = default;
    std::string ToString() const;
};

// A small grey picture of a frame's typical star: cut-outs of its brightest well-measured stars (those the weighted
// shape pass kept: WEllip is a number), each less its median and scaled to its own peak, averaged and enlarged.
// The frame list shows it as a thumbnail, the preview at a larger size.
struct StarProfile {
    // Stacks up to starCount stars in cut-outs of (2 halfSize + 1) pixels square, each cut pixel drawn as a block
    // of factor x factor display pixels, rows from the top of the picture down. Cut-outs that would reach past the
    // picture's edge, or that hold a sample that is not a finite number, are left out. Throws
    // std::invalid_argument for a negative half size or star count, a factor below 1, or a picture too large to
    // hold in memory.
    static StarProfileStack Stack(const FitsImage& image, std::span<const Star> stars, int halfSize, int factor,
                                  int starCount);
};

} // namespace halvorn
