/*
 * Draws one exposure of a simulated observing night and saves it as an unsigned 16-bit FITS file.
 * The star field comes from a fixed seed and is then shifted, dimmed and rendered with noise that
 * depends on the exposure's index, so exposures can be written in any order and still belong
 * together.
 */
#include "support/GeneratedNight.h"

#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include <cstdint>
#include <fmt/format.h>

namespace halvorn::testing {

void WriteNightExposure(const std::filesystem::path& path, const NightExposure& exposure) {
    constexpr int Size = 384;
    const int index = exposure.Index;
    auto stars = RandomStarField({.Count = 70,
                                  .Width = Size,
                                  .Height = Size,
                                  .Margin = 16,
                                  .MinSeparation = 18,
                                  .MinFlux = 40000,
                                  .MaxFlux = 400000,
                                  .Fwhm = exposure.Fwhm,
                                  .Elongation = exposure.Elongation,
                                  .Seed = 7});
    for (auto& star : stars) {
        // The shifts repeat every 12 exposures and stay below 2 pixels: index 5 moves the stars by
        // +1.4 in X and -0.5 in Y.
        star.X += 0.7 * (index % 3);
        star.Y -= 0.5 * (index % 4);
        // Dims the stars only; the sky level is a setting of its own.
        star.Flux *= exposure.Transparency;
        star.AngleDeg = 30;
    }
    SyntheticFrame frame = MakeSyntheticFrame({.Width = Size,
                                               .Height = Size,
                                               .Seed = static_cast<std::uint64_t>(100 + index),
                                               .SkyLevel = exposure.Sky,
                                               .ReadNoise = 6,
                                               .ShotNoise = true,
                                               .Stars = stars,
                                               .ClipLevel = 65535,
                                               .RoundToIntegers = true});
    // Minutes since midnight of the first day, so the date can roll over: index 30 gives 1470,
    // which is day 15 at 00:30.
    const int minutes = 22 * 60 + 5 * index;
    frame.Image.Header["INSTRUME"] = "Cam";
    frame.Image.Header["OBJECT"] = "M 42";
    frame.Image.Header["FILTER"] = "L";
    frame.Image.Header["EXPTIME"] = "300";
    frame.Image.Header["DATE-OBS"] =
        fmt::format("2026-03-{:02}T{:02}:{:02}:00", 14 + minutes / (24 * 60), minutes / 60 % 24, minutes % 60);
    frame.Image.Header["FOCALLEN"] = "1000";
    frame.Image.Header["XPIXSZ"] = "3.76";
    // Comes after the standard cards so that an exposure's own cards replace them.
    for (const auto& [keyword, value] : exposure.Cards) {
        frame.Image.Header[keyword] = value;
    }
    WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);
}

} // namespace halvorn::testing
