#pragma once

#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace halvorn::testing {

struct SmallLightSize {
    int Width = 128;
    int Height = 128;
    int Stars = 12;
};

// A small light frame of well separated stars on a noisy sky, 16-bit like a camera's: quick to write and to
// measure, for tests that scan frames by the folder; the cards given are written into its header.
inline void WriteSmallLight(const std::filesystem::path& path, std::uint64_t seed, SmallLightSize size = {},
                            const FitsHeader& cards = {}) {
    SyntheticFrameSettings settings{.Width = size.Width,
                                    .Height = size.Height,
                                    .Seed = seed,
                                    .SkyLevel = 800,
                                    .ReadNoise = 8,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true};
    settings.Stars = RandomStarField({.Count = size.Stars,
                                      .Width = size.Width,
                                      .Height = size.Height,
                                      .Margin = 12,
                                      .MinSeparation = 20,
                                      .MinFlux = 80000,
                                      .MaxFlux = 400000,
                                      .Fwhm = 3.5,
                                      .Seed = seed});
    FitsImage frame = MakeSyntheticFrame(settings).Image;
    for (const auto& [keyword, value] : cards) {
        frame.Header[keyword] = value;
    }
    WriteSyntheticFits(path, frame, FitsSamples::UnsignedShort);
}

// A night of up to ten small M94 lights through L, a minute apart from 01:20 UTC on 27 March 2025 (the night of
// 26 March), named "m94_<n>.fits" in the folder.
inline void WriteTimedNight(const std::filesystem::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        WriteSmallLight(folder / ("m94_" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i + 1), {},
                        {{"IMAGETYP", "Light Frame"},
                         {"OBJECT", "M94"},
                         {"FILTER", "L"},
                         {"EXPTIME", "60"},
                         {"DATE-OBS", "2025-03-27T01:2" + std::to_string(i) + ":00"}});
    }
}

} // namespace halvorn::testing
