#include "decorations/SoftShadow.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace halvorn::app {
namespace {

constexpr int Passes = 3;
// Mask pixels per sigma: finer costs time, coarser shows the mask's steps once scaled up.
constexpr double MaskPixelsPerSigma = 3;
constexpr double Reach = 3; // sigmas the shadow spreads past its shape
constexpr int LargestMaskSide = 4096;

// The widths of three boxes whose repeated blur has the variance of a Gaussian of sigma.
std::array<int, Passes> BoxWidths(double sigma) {
    const double ideal = std::sqrt(12 * sigma * sigma / Passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - Passes * lower * lower - 4 * Passes * lower - 3 * Passes) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, Passes> widths{};
    for (int i = 0; i < Passes; ++i) {
        widths[i] = i < lowerCount ? lower : upper;
    }
    return widths;
}

// One box pass over a line of values, stride apart; the values outside the line count as 0.
void BoxLine(std::uint8_t* line, int count, int stride, int width, std::vector<int>& scratch) {
    const int radius = width / 2;
    scratch.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<std::size_t>(i)] = line[static_cast<std::ptrdiff_t>(i) * stride];
    }
    long sum = 0;
    for (int i = 0; i <= std::min(radius, count - 1); ++i) {
        sum += scratch[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < count; ++i) {
        line[static_cast<std::ptrdiff_t>(i) * stride] =
            static_cast<std::uint8_t>(std::clamp<long>((sum + width / 2) / width, 0, 255));
        const int entering = i + radius + 1;
        const int leaving = i - radius;
        if (entering < count) {
            sum += scratch[static_cast<std::size_t>(entering)];
        }
        if (leaving >= 0) {
            sum -= scratch[static_cast<std::size_t>(leaving)];
        }
    }
}

} // namespace

void SoftShadow::Blur(QImage& mask, double sigma) {
    if (sigma <= 0 || mask.isNull()) {
        return;
    }
    const int width = mask.width();
    const int height = mask.height();
    const auto stride = static_cast<int>(mask.bytesPerLine());
    std::vector<int> scratch;
    for (const int box : BoxWidths(sigma)) {
        for (int y = 0; y < height; ++y) {
            BoxLine(mask.scanLine(y), width, 1, box, scratch);
        }
        std::uint8_t* bits = mask.bits();
        for (int x = 0; x < width; ++x) {
            BoxLine(bits + x, height, stride, box, scratch);
        }
    }
}

void SoftShadow::Draw(QPainter& painter, const QRectF& area, double sigma, const QColor& colour, QPointF offset,
                      const std::function<void(QPainter&)>& shape) {
    if (sigma <= 0 || area.isEmpty()) {
        return;
    }
    // The mask's pixels follow the device's, so a shadow drawn on a small preview costs as little as its pixels.
    const double deviceScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    if (deviceScale <= 0) {
        return;
    }
    const QRectF spread = area.adjusted(-Reach * sigma, -Reach * sigma, Reach * sigma, Reach * sigma);
    double scale = std::min(deviceScale, MaskPixelsPerSigma / sigma);
    scale = std::min(scale, LargestMaskSide / std::max(spread.width(), spread.height()));
    const int maskWidth = std::max(1, static_cast<int>(std::ceil(spread.width() * scale)));
    const int maskHeight = std::max(1, static_cast<int>(std::ceil(spread.height() * scale)));
    QImage mask(maskWidth, maskHeight, QImage::Format_Alpha8);
    mask.fill(0);
    // Text in the shape is sized for a 96-dpi picture, whatever the screen's resolution.
    mask.setDotsPerMeterX(PictureDotsPerMeter);
    mask.setDotsPerMeterY(PictureDotsPerMeter);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.setRenderHint(QPainter::TextAntialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-spread.topLeft());
        shape(maskPainter);
    }
    Blur(mask, sigma * scale);
    QImage tinted(maskWidth, maskHeight, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.drawImage(0, 0, mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), colour);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(spread.topLeft() + offset, QSizeF(maskWidth / scale, maskHeight / scale)), tinted);
    painter.restore();
}

} // namespace halvorn::app
