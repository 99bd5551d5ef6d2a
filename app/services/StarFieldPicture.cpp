/*
 * Draws a star field by generating the whole list of stars from a fixed seed on each paint, then
 * filling circles. Nothing is cached: the size and the night mapping alone decide the picture.
 * Each star uses four random draws in a fixed order, so adding, dropping or reordering a draw
 * changes the field.
 */
#include "services/StarFieldPicture.h"

#include "services/NightVision.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace halvorn::app {
namespace {

constexpr std::uint64_t Seed = 1054;
constexpr double AreaPerStar = 5200;
constexpr int FewestStars = 40;
constexpr int MostStars = 400;
constexpr double SmallestSide = 10;
constexpr double HaloBrightness = 0.55;

// Blue-white, white and warm white.
constexpr std::array<std::array<int, 3>, 3> Tints{{{184, 204, 255}, {255, 255, 255}, {255, 226, 192}}};

// A uniform number in [0, 1) from the top 53 bits of one draw, the same on every platform (the standard
// distributions may differ between libraries).
double Uniform(std::mt19937_64& generator) {
    return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

} // namespace

std::vector<StarFieldPicture::Star> StarFieldPicture::Stars(QSizeF size, const NightVision& night) {
    const double width = size.width();
    const double height = size.height();
    // Negated so that a side that is not a number also gives no stars.
    if (!(width >= SmallestSide && height >= SmallestSide)) {
        return {};
    }
    // A field of 1280 by 800 gives 196 stars; one of 100 by 100 would give 1 and is raised to 40.
    const int count = static_cast<int>(std::clamp(width * height / AreaPerStar, double(FewestStars), double(MostStars)));
    std::mt19937_64 generator(Seed);
    std::vector<Star> stars;
    stars.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double u = Uniform(generator);
        const double v = Uniform(generator);
        const double b = Uniform(generator);
        // The draw stays below 1, so the index is at most 2.
        const auto& tint = Tints[static_cast<std::size_t>(std::floor(3 * Uniform(generator)))];
        // The power makes most stars faint: a draw of 0.5 gives brightness 0.11, alpha 41 and
        // radius 0.63.
        const double brightness = std::pow(b, 3.2);
        const int alpha = static_cast<int>(brightness * 150 + 25);
        Star star;
        star.Centre = QPointF(u * width, v * height);
        star.Radius = brightness * 1.2 + 0.5;
        star.Colour = night.Map(QColor(tint[0], tint[1], tint[2], alpha));
        if (brightness > HaloBrightness) {
            QColor halo = star.Colour;
            halo.setAlpha(alpha / 5);
            star.Halo = night.Map(halo);
        }
        stars.push_back(star);
    }
    return stars;
}

void StarFieldPicture::Paint(QPainter& painter, QSizeF size, const NightVision& night) {
    // Paired with the restore below, so the caller's pen, brush and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Star& star : Stars(size, night)) {
        if (star.Halo) {
            painter.setBrush(*star.Halo);
            painter.drawEllipse(star.Centre, 4 * star.Radius, 4 * star.Radius);
        }
        painter.setBrush(star.Colour);
        painter.drawEllipse(star.Centre, star.Radius, star.Radius);
    }
    painter.restore();
}

} // namespace halvorn::app
