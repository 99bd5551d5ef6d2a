// The star width a deconvolution blurs with when none is given: half-flux diameters of the brightest stars.
#include "process/Deconvolution.h"

#include "common/NanOrder.h"
#include "process/PictureAlign.h"
#include "process/PlaneLuminance.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace halvorn::Deconvolution {

namespace {

constexpr std::size_t StarsMeasured = 300;
constexpr double RadiusPerDiameter = 1.5;
constexpr int RadiusMin = 5;
constexpr int RadiusMax = 15;
constexpr int RingWidth = 3;
constexpr std::size_t RingPixelsMin = 8;
constexpr double HalfFluxRadiusMin = 0.25;
constexpr std::size_t WidthsMin = 10;
constexpr double WidthWithoutStars = 3;

struct ProfilePixel {
    double Distance = 0; // from the star's sub-pixel centroid
    double Value = 0;
};

// Twice the half-flux radius of one star, or none when its box leaves the picture, its ring is too small or it
// holds no flux above the ring.
std::optional<double> HalfFluxDiameter(std::span<const float> luminance, int width, int height, const Star& star) {
    const double cx = std::nearbyint(star.X);
    const double cy = std::nearbyint(star.Y);
    if (!(std::abs(cx) < 1e9 && std::abs(cy) < 1e9)) {
        return std::nullopt;
    }
    const int x = static_cast<int>(cx);
    const int y = static_cast<int>(cy);
    const int inner = std::clamp(static_cast<int>(std::ceil(RadiusPerDiameter * std::max(0.0, star.Fwhm))), RadiusMin,
                                 RadiusMax);
    const int outer = inner + RingWidth;
    if (x - outer < 0 || y - outer < 0 || x + outer >= width || y + outer >= height) {
        return std::nullopt;
    }
    std::vector<double> ring;
    std::vector<ProfilePixel> profile;
    for (int dy = -outer; dy <= outer; ++dy) {
        for (int dx = -outer; dx <= outer; ++dx) {
            const double value =
                luminance[static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x + dx)];
            const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (distance > inner && distance <= outer) {
                ring.push_back(value);
            } else if (distance <= inner) {
                profile.push_back({.Distance = std::hypot(x + dx - star.X, y + dy - star.Y), .Value = value});
            }
        }
    }
    if (ring.size() < RingPixelsMin) {
        return std::nullopt;
    }
    const auto middle = ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2);
    std::nth_element(ring.begin(), middle, ring.end(), NanOrder{});
    const double background = *middle;
    double total = 0;
    for (const ProfilePixel& pixel : profile) {
        total += pixel.Value - background;
    }
    if (!(total > 0)) {
        return std::nullopt;
    }
    std::sort(profile.begin(), profile.end(),
              [](const ProfilePixel& a, const ProfilePixel& b) { return a.Distance < b.Distance; });
    double running = 0;
    double radius = profile.back().Distance;
    for (const ProfilePixel& pixel : profile) {
        running += pixel.Value - background;
        if (running >= total / 2) {
            radius = pixel.Distance;
            break;
        }
    }
    if (!std::isfinite(radius) || !(radius > HalfFluxRadiusMin)) {
        return std::nullopt;
    }
    return 2 * radius;
}

} // namespace

double MeasureFwhm(std::span<const std::span<const float>> planes, int width, int height) {
    const std::vector<float> luminance = PlaneLuminance(planes, width, height);
    return MeasureFwhmOnLuminance(luminance, width, height);
}

double MeasureFwhmOnLuminance(std::span<const float> luminance, int width, int height) {
    std::vector<Star> stars = PictureAlign::FindStarsOnPlane(luminance, width, height);
    std::erase_if(stars, [](const Star& star) { return star.Saturated; });
    std::stable_sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.Flux > b.Flux; });
    if (stars.size() > StarsMeasured) {
        stars.resize(StarsMeasured);
    }
    std::vector<double> widths;
    for (const Star& star : stars) {
        if (const std::optional<double> diameter = HalfFluxDiameter(luminance, width, height, star)) {
            widths.push_back(*diameter);
        }
    }
    if (widths.size() < WidthsMin) {
        return WidthWithoutStars;
    }
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    return *middle;
}

} // namespace halvorn::Deconvolution
