#pragma once

#include "display/StretchedImage.h"

#include <span>
#include <vector>

namespace halvorn {

class FitsImage;

// A saved stack rendered at full size for export: 16 bits per channel, with the colour gains stored in its header
// ("XKGAINR", "XKGAING", "XKGAINB") and the display curve of its on-screen preview, so that the exported picture
// looks like the preview the user chose it from.
class StackExport {
public:
    StackExport() = delete;

    // The picture's colour planes (or its one data plane) rendered top row first at the stretch level (0..2), the
    // curve fitted on the preview binned to the side. Samples that are 0 or NaN hold no data and render as their
    // plane's sky; the picture itself is left as it is. Runs in parallel over rows; the words do not depend on the
    // thread count. A picture without samples is refused (InvalidDataException); a side below 1 is a caller error.
    static StretchedImage Render(const FitsImage& image, int level, int side);

    // The planes a stack picture is rendered from: its red, green and blue planes, or its one data plane.
    static std::vector<std::span<const float>> PlanesOf(const FitsImage& image);

    // The colour gains stored in a stack's header, red, green and blue from "XKGAINR", "XKGAING" and "XKGAINB"
    // (invariant numbers; a missing, unreadable or non-positive card gives 1); a single 1 for a mono picture.
    static std::vector<double> GainsOf(const FitsImage& image);

    // The sky level of a plane: the median of at most about 200,000 evenly strided samples that are finite and not
    // 0; 0 when there are none.
    static double SkyOf(std::span<const float> plane);
};

} // namespace halvorn
