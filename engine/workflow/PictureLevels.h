#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// Any picture given as float planes turned into the 16-bit monochrome picture the solver's extractor reads: the
// planes' mean, stretched so that its 1st percentile lands on 1000 and its 99.95th on 51000, whatever the
// picture's own range (a stretched colour picture, a stack in electrons, a calibrated frame near zero).
struct PictureLevels {
    double Lo = 0;    // the luminance mapped to 1000
    double Scale = 1; // 16-bit units per unit of luminance

    // Per pixel the mean of the planes' finite values (a NaN or infinite value adds 0 to the sum), rows in
    // parallel. A plane not holding width x height samples throws std::invalid_argument.
    static std::vector<float> Luminance(const std::vector<std::span<const float>>& planes, int width, int height);

    // The levels of a luminance picture from about 200,000 of its pixels taken at a regular stride. With
    // positiveOnly, samples not above 0 are left out and fewer than 16 left give none.
    static std::optional<PictureLevels> Of(std::span<const float> luminance, bool positiveOnly);

    // The luminance through these levels, held to 0 ... 65535 and truncated, rows in parallel.
    std::vector<std::uint16_t> SixteenBit(std::span<const float> luminance, int width, int height) const;
};

} // namespace halvorn
