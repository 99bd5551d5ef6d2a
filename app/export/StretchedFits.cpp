/*
 * Turns the float planes of a FITS picture into interleaved 16-bit samples. Read chooses which
 * planes to use and their size, Interleave allocates the picture and fills its rows in parallel,
 * and ToSample converts each value. Nothing is rescaled on the way, so values outside the display
 * range are clipped.
 */
#include "export/StretchedFits.h"

#include "pictures/FitsReader.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::app {

namespace {

constexpr float LargestSample = 65535.0F;

std::uint16_t ToSample(float value) {
    // NaN fails every comparison, so the negated test catches it here, before the cast, where its
    // conversion would be undefined.
    if (!(value > 0.0F)) {
        return 0; // also NaN
    }
    if (value >= LargestSample) {
        return static_cast<std::uint16_t>(LargestSample);
    }
    return static_cast<std::uint16_t>(std::nearbyint(value));
}

// Interleaves the planes (each width x height, bottom row first) into top-first display samples.
StretchedImage Interleave(const std::vector<std::span<const float>>& planes, int width, int height) {
    const int channels = static_cast<int>(planes.size());
    StretchedImage image{
        .Pixels = std::vector<std::uint16_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                             static_cast<std::size_t>(channels)),
        .Width = width,
        .Height = height,
        .Channels = channels};
    // Each row writes only its own slice of the samples, so the parallel ranges need no lock.
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row < rows.end(); ++row) {
            // With height 4 and width 10, target row 0 reads from offset 30 and row 3 from offset
            // 0.
            const std::size_t source = static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width);
            std::uint16_t* target = image.Pixels.data() + static_cast<std::size_t>(row) *
                                                              static_cast<std::size_t>(width) *
                                                              static_cast<std::size_t>(channels);
            for (int column = 0; column < width; ++column) {
                for (const auto& plane : planes) {
                    *target++ = ToSample(plane[source + static_cast<std::size_t>(column)]);
                }
            }
        }
    });
    return image;
}

} // namespace

StretchedImage StretchedFits::Read(const std::filesystem::path& path) {
    const FitsImage picture = FitsReader::Read(path);
    if (picture.Planes.size() == 3) {
        return Interleave({picture.Planes[0], picture.Planes[1], picture.Planes[2]}, picture.Width, picture.Height);
    }
    // The width test also guards the division that derives the height: 12 samples at width 4 give
    // 3 rows.
    if (!picture.Raw.empty() && picture.RawWidth > 0) {
        return Interleave({picture.Raw}, picture.RawWidth, static_cast<int>(picture.Raw.size() / picture.RawWidth));
    }
    // Every other case, a plane count other than three included, becomes one grey channel.
    return Interleave({picture.Data}, picture.Width, picture.Height);
}

} // namespace halvorn::app
