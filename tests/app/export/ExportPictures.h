#pragma once

#include "display/StretchedImage.h"
#include "support/PnmFile.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace halvorn::testing {

// A smooth picture with a little fine detail (a fixed pattern, no randomness), so that encoders have something
// to keep: each channel its own slope across the picture plus a small ripple.
inline StretchedImage SmoothPicture(int width, int height, int channels) {
    StretchedImage image{.Pixels = {}, .Width = width, .Height = height, .Channels = channels};
    image.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                         static_cast<std::size_t>(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const double slope = (x * (c + 1) + y * (3 - c)) / static_cast<double>(width + height) / 3.0;
                const double ripple = 0.02 * std::sin(0.7 * x + 1.3 * y + c);
                image.Pixels.push_back(static_cast<std::uint16_t>(std::lround(65535.0 * (0.1 + 0.8 * slope + ripple))));
            }
        }
    }
    return image;
}

// What `identify -format` prints for a picture file.
inline std::string Identify(const std::filesystem::path& path, const std::string& format) {
    const ProcessResult result = RunProcess("identify", {"-format", format, path.string()});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.Output;
}

inline PnmPicture DecodeJpeg(const std::filesystem::path& jpeg) {
    const auto output = std::filesystem::path(jpeg) += ".pnm";
    return DecodeToPnm("djpeg", {"-pnm", "-outfile", output.string(), jpeg.string()}, output);
}

} // namespace halvorn::testing
