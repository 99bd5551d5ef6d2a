#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn::app {

// JPEG XL encoding through libjxl and its thread runner. A build without libjxl keeps this interface: Version
// answers none and Encode refuses every picture.
class JxlNative {
public:
    // The linked library's version as "major.minor.patch"; none when this build has no libjxl.
    static std::optional<std::string> Version();

    // Encodes width x height 16-bit samples (channels 1 for grey or 3 for interleaved red, green, blue, rows from
    // the top) as sRGB at the given Butteraugli distance, with libjxl's default effort, on its default number of
    // worker threads. Returns the whole file. Throws ExportError when libjxl is missing or refuses a step, and
    // std::invalid_argument when the sizes do not describe the samples.
    static std::vector<std::uint8_t> Encode(std::span<const std::uint16_t> samples, int width, int height, int channels,
                                            float distance);
};

} // namespace halvorn::app
