#pragma once

#include "edit/EditLayer.h"

#include <filesystem>
#include <string>

namespace halvorn::app {

// The editor's layer files: the linear picture layer (and the stars layer beside it) as 32-bit float FITS with
// ROWORDER and XKSCALE, or as 32-bit float TIFF, every sample divided by one scale so that they lie in 0..1.
class LayerFiles {
public:
    struct Paths {
        std::filesystem::path Picture;
        std::filesystem::path Stars; // beside the picture's file: its name without "_starless", then "_stars"
        bool Tiff = false;
    };
    // The files for the chosen path: a TIFF path stays TIFF; any other path that is not FITS gets ".fits".
    static Paths For(const std::filesystem::path& chosen);

    // The largest finite sample of both layers (stars may be none), or 1 when that is not above 1.
    static double ScaleOf(const EditLayer& picture, const EditLayer* stars);
    // The shortest text that reads back as the scale.
    static std::string ScaleText(double scale);

    // Writes one layer through "<path>.part" and a rename, its samples divided by the scale (non-finite ones 0).
    static void Write(const std::filesystem::path& path, const EditLayer& layer, double scale, bool tiff);
};

} // namespace halvorn::app
