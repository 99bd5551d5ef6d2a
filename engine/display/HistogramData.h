#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// What the histogram view draws for the picture in the viewer: the linear distribution with the marks of the
// curve in use and the distribution after the stretch (HistogramSource::With), or the display bytes of a rendered
// picture per channel (OfPicture).
struct HistogramData {
    static constexpr int Bins = 256;
    using Counts = std::array<int, Bins>;

    std::vector<int> Linear;                       // 256 bins over Low..High; empty for a picture
    Counts Stretched{};                            // display levels after the curve, or grey/luminance bytes
    std::optional<std::array<Counts, 3>> Channels; // red, green, blue of a colour picture; none otherwise
    double Low = 0;                                // linear axis, data units (0 for a picture)
    double High = 0;
    double BlackMark = std::numeric_limits<double>::quiet_NaN(); // curve's black point, fraction of Low..High
    double MidMark = std::numeric_limits<double>::quiet_NaN();   // curve's midtone point, fraction of Low..High
    double WhiteMark = std::numeric_limits<double>::quiet_NaN(); // curve's white point, fraction of Low..High
    double SkyMark = std::numeric_limits<double>::quiet_NaN();   // sample median, fraction of Low..High
    double Sky = 0;         // sample median in data units, or a picture's median display level 0..255
    double Maximum = 0;     // the plane's maximum, or 255 for a picture
    bool IsPicture = false; // built from display bytes

    bool operator==(const HistogramData&) const = default;
    std::string ToString() const;

    // The record of a rendered picture: 4 bytes a pixel (blue, green, red, alpha), stride bytes a row; the buffer
    // holds at least (height - 1) x stride + 4 x width bytes.
    static HistogramData OfPicture(std::span<const std::uint8_t> pixels, int width, int height, int stride);

    // The bin that holds the median of a histogram; 0 for an empty or all-zero one.
    static int MedianLevel(std::span<const int> counts);
};

} // namespace halvorn
