/*
 * Builds one noisy star field in memory, a little larger than a frame, then copies a window out of
 * it at a random offset for every frame and writes each as a FITS file. Noise and stars are both
 * part of that sky, so they move together from frame to frame. One generator, seeded once, draws
 * the noise first and the offsets after it, so equal settings repeat the same offsets.
 */
#pragma once

#include "support/GaussianStars.h"
#include "support/SyntheticFits.h"

#include "pictures/FitsImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace halvorn::bench {

// Frames of a night cut from one generated sky at shifted places, so that each registers onto the first: 16-bit
// FITS files "light_00.fits"... with the filter and target given; the seed makes the sky and the shifts.
struct ShiftedNight {
    int Frames = 12;
    int Width = 2000;
    int Height = 1500;
    std::string Filter = "L";
    std::string Object = "Generated";
    std::uint32_t Seed = 5;
};

inline void WriteShiftedNight(const std::filesystem::path& folder, const ShiftedNight& night) {
    constexpr int Margin = 16;
    // Room for the largest shift, 2 * 16 = 32 pixels: at dy = 32 the last of 1500 rows reads sky
    // row 1531 of 1532.
    const int skyWidth = night.Width + 2 * Margin, skyHeight = night.Height + 2 * Margin;
    std::vector<std::vector<float>> sky(1, std::vector<float>(static_cast<std::size_t>(skyWidth) * skyHeight));
    std::mt19937 random(night.Seed);
    std::normal_distribution<float> noise(1000.0f, 20.0f);
    for (float& sample : sky[0]) {
        sample = std::round(noise(random));
    }
    // Star places come from a fixed generator of their own, so Seed changes the noise and shifts
    // but not the stars.
    AddGaussianStars(sky, skyWidth, skyHeight, 600, 300, 30000);
    std::uniform_int_distribution<int> shift(0, Margin);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < night.Frames; ++i) {
        // Even offsets from 0 to 32; the first frame is shifted too.
        const int dx = 2 * shift(random), dy = 2 * shift(random);
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        image.Header["EXPTIME"] = "60";
        image.Header["OBJECT"] = night.Object;
        image.Header["FILTER"] = night.Filter;
        image.Header["DATE-OBS"] = "2025-01-10T22:00:00";
        image.Width = night.Width;
        image.Height = night.Height;
        image.Data.resize(static_cast<std::size_t>(night.Width) * night.Height);
        for (int y = 0; y < night.Height; ++y) {
            std::copy_n(sky[0].begin() + static_cast<std::ptrdiff_t>(y + dy) * skyWidth + dx, night.Width,
                        image.Data.begin() + static_cast<std::ptrdiff_t>(y) * night.Width);
        }
        testing::WriteSyntheticFits(folder / fmt::format("light_{:02d}.fits", i), image,
                                    testing::FitsSamples::UnsignedShort);
    }
}

} // namespace halvorn::bench
