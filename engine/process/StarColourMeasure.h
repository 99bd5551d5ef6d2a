#pragma once

#include "process/SpccGainFits.h"

#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn {

// The measurements behind the star colour calibration: the sky of the luminance, the level where a channel
// saturates, a channel's sky from the darkest parts of the frame, and the colours of the unsaturated stars.
namespace StarColorCalibration {

inline constexpr std::size_t FewestStars = 20;

struct SkyNoise {
    double Sky = 0;
    double Noise = 0;
};

// Median and 1.4826 MAD of the luminance of three planes (or the one plane) on a grid of about 200,000 pixels,
// no-data pixels passed over; NaN for both with fewer than 100 samples.
SkyNoise SkyOf(const std::vector<std::vector<float>>& planes, int width, int height);

// 85 % of the level where the plane's brightest pixels begin, from about 250,000 samples, kept between 65 % and
// all of its largest value.
double SaturationCeiling(std::span<const float> plane, int width, int height, double max);

// The sky level of one channel (0 red, 1 green, 2 blue) in the darkest cells of an 8 x 8 grid inside a 5 % margin;
// the channel's median when too few cells have data.
double ChannelSky(const std::vector<std::vector<float>>& planes, int channel, int width, int height);

// The colours of up to 1,500 of the brightest unsaturated stars, which must number at least 20; none otherwise,
// for a layer under 32 pixels either way, or without a usable noise. A stars layer (isStars) has its sky at 0.
// Throws Cancelled when stop is requested.
std::optional<std::vector<StarColorSample>> MeasureStarList(const std::vector<std::vector<float>>& planes,
                                                            int width, int height, bool isStars, double sky,
                                                            double noise, std::stop_token stop);

} // namespace StarColorCalibration
} // namespace halvorn
