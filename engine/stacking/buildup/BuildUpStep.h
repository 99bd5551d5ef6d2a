#pragma once

#include "display/Stretch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// One snapshot of a running stack, handed out after each integrated frame and once after the last pass, for the
// user to watch the stack build up. Immutable once made; steps of one stack share their CropCurves.
//
// Preview and Crop hold half-precision samples (HalfFloat) of a quarter of the linear value, channel after channel,
// each in display rows from the top; BuildUpStretch::Unpack reads them back.
struct BuildUpStep {
    int Added = 0;           // frames integrated so far (final step: frames used)
    int Total = 0;           // frames handed to the stack
    std::string FramePath{}; // the frame this step added (final step: the last frame used)
    double Weight = 0;       // that frame's weight
    double Scale = 0;        // that frame's normalisation scale
    double Noise = 0;        // background noise of the running stack (green plane of a colour stack); NaN: unmeasured
    double SingleNoise = 0;  // the reference frame's noise, data units
    double IdealNoise = 0; // SingleNoise / sqrt(sum of the weights so far); SingleNoise while that sum is not positive
    bool Final = false;    // the step made after the last pass
    int Width = 0;         // preview width, pixels
    int Height = 0;        // preview height, pixels
    std::shared_ptr<const std::vector<std::uint16_t>> Preview{}; // binned whole picture, Width x Height x Channels
    int CropWidth = 0;                                           // detail crop width, pixels
    int CropHeight = 0;                                          // detail crop height, pixels
    std::shared_ptr<const std::vector<std::uint16_t>>
        Crop{}; // full-resolution detail, CropWidth x CropHeight x Channels
    std::shared_ptr<const std::vector<Stretch::Curve>> CropCurves{}; // the crop's curve per stretch level
    int SensorWidth = 0;                                             // stack width, pixels
    int SensorHeight = 0;                                            // stack height, pixels
    int CropX = 0;                                                   // left edge of the crop in the stack, pixels
    int CropY = 0;                                                   // top edge of the crop, display rows from the top
    int Channels = 1;                                                // 1 (mono) or 3 (red, green, blue)
    std::optional<std::vector<double>> Gains{};                      // colour gain per channel; none: all 1
    std::optional<std::vector<double>> Skies{};        // sky level per channel added back to the running mean; none: 0
    double ShiftX = 0;                                 // the added frame's centre shift, pixels to the right
    double ShiftY = 0;                                 // the same in display rows, downwards positive
    double Rotation = 0;                               // the added frame's rotation, degrees
    double Exposure = 0;                               // exposure of the frames integrated so far, seconds
    int Stars = 0;                                     // stars found on the preview; -1 for an empty or short preview
    std::optional<std::vector<double>> ChannelNoise{}; // background noise per channel of a colour stack; none for mono

    // Arrays of samples and curves compare as the same objects; numbers by value, NaN equal to NaN.
    bool operator==(const BuildUpStep& other) const;
    std::string ToString() const;
};

} // namespace halvorn
