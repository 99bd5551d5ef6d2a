#include "viewmodels/editor/PreviewBitmap.h"

#include "services/NightVision.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace halvorn::app {

namespace {

// 96 dots per inch.
constexpr int DotsPerMetre = 3780;

// The rendered pixels are blue, green, red and alpha 255: Qt's opaque 32-bit layout, which the scene graph draws
// and uploads as they are and lets cover what lies under the picture.
constexpr QImage::Format Opaque = QImage::Format_RGB32;

void AtScreenDensity(QImage& bitmap) {
    bitmap.setDotsPerMeterX(DotsPerMetre);
    bitmap.setDotsPerMeterY(DotsPerMetre);
}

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
    QImage bitmap(image.Width, image.Height, Opaque);
    if (bitmap.isNull()) {
        return bitmap;
    }
    AtScreenDensity(bitmap);
    // A 32-bit bitmap's rows are exactly Width x 4 bytes, as the image's: mapped or copied in one pass.
    const std::size_t bytes = std::min(image.Pixels.size(), static_cast<std::size_t>(bitmap.sizeInBytes()));
    if (night.Enabled() || bytes < static_cast<std::size_t>(bitmap.sizeInBytes())) {
        bitmap.fill(0);
    }
    night.MapBgra(std::span(image.Pixels).first(bytes), std::span(bitmap.bits(), bytes));
    return bitmap;
}

QImage PreviewBitmap::Over(std::shared_ptr<const PreviewImage> image, const NightVision& night) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(image->Width, 0)) * std::max(image->Height, 0) * 4;
    if (night.Enabled() || bytes == 0 || image->Pixels.size() < bytes) {
        return ToBitmap(*image, night);
    }
    const std::uint8_t* pixels = image->Pixels.data();
    const int width = image->Width;
    const int height = image->Height;
    // The bitmap owns a reference to the image, dropped by whichever thread lets go of the last copy.
    auto* kept = new std::shared_ptr<const PreviewImage>(std::move(image));
    QImage bitmap(
        pixels, width, height, static_cast<qsizetype>(width) * 4, Opaque,
        [](void* held) { delete static_cast<std::shared_ptr<const PreviewImage>*>(held); }, kept);
    AtScreenDensity(bitmap);
    return bitmap;
}

} // namespace halvorn::app
