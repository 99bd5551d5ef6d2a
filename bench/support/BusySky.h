#pragma once

// The frame most benchmarks time: a busy night sky over a sloping background, as a 16-bit camera writes it.
#include "support/SyntheticFrame.h"

#include <cstdint>

namespace halvorn::bench {

struct BusySky {
    int Width = 6000;
    int Height = 4000;
    int StarCount = 3000;
    double Fwhm = 3.5; // pixels
    testing::StarShape Shape = testing::StarShape::Gaussian;
    double Beta = 3; // Moffat stars only
    std::uint64_t Seed = 2024;
};

// Settings for the generator: about StarCount slightly elongated stars with fluxes from 3,000 to 3 million counts
// on a sky of 1,200 counts with read and shot noise, clipped at 65535 and rounded to integers.
inline testing::SyntheticFrameSettings BusySkySettings(const BusySky& sky) {
    testing::SyntheticFrameSettings settings{.Width = sky.Width,
                                             .Height = sky.Height,
                                             .Seed = sky.Seed,
                                             .SkyLevel = 1200,
                                             .SkyGradientX = 0.04,
                                             .SkyGradientY = -0.03,
                                             .ReadNoise = 12,
                                             .ShotNoise = true,
                                             .ClipLevel = 65535,
                                             .RoundToIntegers = true};
    settings.Stars = testing::RandomStarField({.Count = sky.StarCount,
                                               .Width = sky.Width,
                                               .Height = sky.Height,
                                               .Margin = 8,
                                               .MinFlux = 3000,
                                               .MaxFlux = 3e6,
                                               .Fwhm = sky.Fwhm,
                                               .Elongation = 1.1,
                                               .Shape = sky.Shape,
                                               .Beta = sky.Beta,
                                               .Seed = sky.Seed});
    return settings;
}

} // namespace halvorn::bench
