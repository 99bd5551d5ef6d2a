#include "viewmodels/editor/PreviewBitmap.h"

#include "services/NightVision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace halvorn::app {

namespace {

// 96 dots per inch.
constexpr int DotsPerMetre = 3780;

} // namespace

PreviewBitmap::Histograms PreviewBitmap::HistogramsOf(std::span<const std::uint8_t> bgra) {
    Histograms histograms{};
    Histogram& luminance = histograms[0];
    Histogram& red = histograms[1];
    Histogram& green = histograms[2];
    Histogram& blue = histograms[3];
    const std::size_t step = std::max<std::size_t>(1, bgra.size() / SampledBytes);
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4 * step) {
        const int b = bgra[i];
        const int g = bgra[i + 1];
        const int r = bgra[i + 2];
        ++red[r];
        ++green[g];
        ++blue[b];
        ++luminance[static_cast<std::size_t>(std::floor(0.2126 * r + 0.7152 * g + 0.0722 * b))];
    }
    return histograms;
}

QImage PreviewBitmap::ToBitmap(const PreviewImage& image, const NightVision& night) {
    QImage bitmap(image.Width, image.Height, QImage::Format_ARGB32);
    bitmap.setDotsPerMeterX(DotsPerMetre);
    bitmap.setDotsPerMeterY(DotsPerMetre);
    // Without night vision the rendered bytes are the bitmap's, with no copy of them made first.
    NightVision::Bgra mapped;
    if (night.Enabled()) {
        mapped = night.MapBgra(std::make_shared<const std::vector<std::uint8_t>>(image.Pixels));
    }
    const std::uint8_t* pixels = mapped ? mapped->data() : image.Pixels.data();
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
    for (int y = 0; y < image.Height; ++y) {
        std::memcpy(bitmap.scanLine(y), pixels + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return bitmap;
}

} // namespace halvorn::app
