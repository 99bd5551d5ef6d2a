/*
 * Reads a FITS picture whose samples are taken as already on the 0 to 65535 scale and packs it
 * into a 16-bit image, channels side by side and top row first.
 */
#include "shared/FinishedPicture.h"

#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::tools {

namespace {

constexpr float Full16Bit = 65535.0F;

// Rounds, then clamps: 1234.6 gives 1235, -3 gives 0 and 70000 gives 65535. NaN is caught first
// because clamp would let it through, and converting it to an integer is undefined.
std::uint16_t Level(float sample) {
    if (std::isnan(sample)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::clamp(std::nearbyint(sample), 0.0F, Full16Bit));
}

} // namespace

StretchedImage FinishedPicture::Read(const std::filesystem::path& path) {
    const FitsImage picture = FitsReader::Read(path);
    std::vector<std::span<const float>> planes;
    StretchedImage image;
    image.Width = picture.Width;
    image.Height = picture.Height;
    // The first form that holds samples wins. Raw has its own width, and its height follows from
    // the count: 12 samples at width 4 make 3 rows.
    if (!picture.Raw.empty()) {
        planes.emplace_back(picture.Raw);
        image.Width = picture.RawWidth;
        image.Height = static_cast<int>(picture.Raw.size() / static_cast<std::size_t>(picture.RawWidth));
    } else if (!picture.Planes.empty()) {
        planes.assign(picture.Planes.begin(), picture.Planes.end());
    } else {
        planes.emplace_back(picture.Data);
    }
    image.Channels = static_cast<int>(planes.size());
    const auto width = static_cast<std::size_t>(image.Width);
    const auto channels = planes.size();
    image.Pixels.resize(width * static_cast<std::size_t>(image.Height) * channels);
    // Each row writes only its own stretch of Pixels, sized beforehand, so the blocks need no
    // lock.
    tbb::parallel_for(tbb::blocked_range<int>(0, image.Height), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            // Stored rows run bottom first; the picture's run from the top.
            const std::size_t from = static_cast<std::size_t>(image.Height - 1 - row) * width;
            std::uint16_t* out = image.Pixels.data() + static_cast<std::size_t>(row) * width * channels;
            for (std::size_t x = 0; x < width; ++x) {
                for (std::size_t channel = 0; channel < channels; ++channel) {
                    *out++ = Level(planes[channel][from + x]);
                }
            }
        }
    });
    return image;
}

} // namespace halvorn::tools
