#pragma once

#include "pictures/PreviewImage.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace halvorn::app {

class NightVision;

// The editor's rendered pictures as the screen shows them, and the histograms taken from them.
struct PreviewBitmap {
    using Histogram = std::array<int, 256>;
    // Luminance, red, green and blue.
    using Histograms = std::array<Histogram, 4>;

    // About this many pixels of a large preview are counted.
    static constexpr std::size_t SampledBytes = 1'600'000;

    // The histograms of blue, green, red, alpha pixels, every step-th pixel counted (step = bytes / 1,600,000,
    // at least 1), the luminance by BT.709 weights of the stored bytes.
    static Histograms HistogramsOf(std::span<const std::uint8_t> bgra);

    // A 96-dpi opaque bitmap of the picture, night-mapped; the image's own pixels stay as rendered. Safe off the UI
    // thread.
    static QImage ToBitmap(const PreviewImage& image, const NightVision& night);
    // The same without a copy where none is needed: with night vision off, a read-only bitmap over the image's own
    // pixels that keeps the image alive as long as any copy of the bitmap (the canvas's texture included) lives.
    static QImage Over(std::shared_ptr<const PreviewImage> image, const NightVision& night);
};

} // namespace halvorn::app
