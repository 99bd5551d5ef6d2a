#pragma once

#include "pictures/FitsHeader.h"
#include "pictures/FloatBuffer.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// The one in-memory picture every reader returns. Planes hold rows bottom row first, as FITS stores them.
//
// Invariants: Data holds Width x Height samples, except in a header-only picture (empty Data). When Raw is set
// (a one-plane Bayer frame), Width = RawWidth / 2, Height = mosaic rows / 2 and Data is the 2x2-binned mosaic.
// When Planes is set it holds red, green and blue, each Width x Height, and Data is their luminance.
class FitsImage {
public:
    FitsImage() = default;
    FitsImage(FitsImage&&) noexcept = default;
    FitsImage& operator=(FitsImage&&) noexcept = default;
    // A copy would duplicate the release action and give one pooled buffer back twice.
    FitsImage(const FitsImage&) = delete;
    FitsImage& operator=(const FitsImage&) = delete;

    FloatBuffer Data;                  // mono samples, the binned mosaic, or the luminance of a colour picture
    FitsHeader Header;                 // keyword -> cleaned value text
    FloatBuffer Raw;                   // the full colour-filter mosaic of a Bayer frame; empty for others
    std::vector<FloatBuffer> Planes;   // red, green, blue of a colour picture; empty for mono and Bayer
    std::function<void(FitsImage&)> ReleaseAction; // gives a pooled buffer of this picture back to the pool
    int Width = 0;                     // columns of Data and of each plane
    int Height = 0;                    // rows of Data
    int RawWidth = 0;                  // columns of Raw; 0 without a mosaic

    // The first value of the given keywords (aliases of one quantity) that exists and is not empty.
    std::optional<std::string> Get(std::initializer_list<std::string_view> keywords) const;

    // Get, parsed as an invariant number. An unparsable first value gives none: later aliases are not tried.
    std::optional<double> GetDouble(std::initializer_list<std::string_view> keywords) const;

    // Runs the release action once; afterwards the pooled buffer is no longer reachable through this picture.
    void Release();
};

} // namespace halvorn
