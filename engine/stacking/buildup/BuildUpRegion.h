#pragma once

#include "pictures/BayerLayout.h"
#include "stacking/buildup/RegionFrame.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn {

struct CalibrationMasters;

// The build-up crops of a finished stack remade for a new detail point: each frame read again, calibrated and
// debayered as the stacker does, normalised, and only the window resampled onto the reference; crop i is the
// running weighted mean of the first i + 1 frames plus the stack's skies, in the encoding of a build-up step's crop
// (half-precision quarters of the linear values, channel after channel, rows top-down). It leaves out the
// rejection, sky-gradient and second pass of the full combine: it shows the noise falling frame by frame.
class BuildUpRegion {
public:
    BuildUpRegion() = delete;

    using Progress = std::function<void(int framesDone)>;

    // What the crops are made with. The window (X, Y, Width, Height) is in display coordinates (rows from the top) of
    // a stack StackHeight rows high; Skies has one entry per channel, which every frame must have. Masters may be
    // null; a layout of none is taken from the first colour mosaic.
    struct Window {
        const CalibrationMasters* Masters = nullptr;
        std::optional<BayerLayout> Layout{};
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        int StackHeight = 0;
        std::span<const double> Skies{};
        bool Bilinear = false;
    };

    // Throws StackCancelled when stopped (between frames; nothing is returned), std::invalid_argument "The frames
    // are not all color or all mono." for a frame of the other kind, and what reading or calibrating a frame throws.
    static std::vector<std::vector<std::uint16_t>> Crops(const std::vector<RegionFrame>& frames, const Window& window,
                                                         const Progress& progress, std::stop_token stop);
};

} // namespace halvorn
