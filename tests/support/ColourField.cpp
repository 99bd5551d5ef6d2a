/*
 * Draws a repeatable star field and renders it into planes, or lists its stars. Both paths go
 * through Place, which derives the positions and fluxes from the field's seed alone, so a list and
 * the planes of one field agree star for star. The noise has a generator of its own, so another
 * noise seed leaves the stars where they are.
 */
#include "support/ColourField.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace halvorn::testing {

namespace {

struct Placed {
    double X = 0;
    double Y = 0;
    double Flux = 0;
};

std::vector<Placed> Place(const ColourField& field) {
    std::mt19937 random(field.Seed);
    const int spreadWidth = field.SpreadWidth > 0 ? field.SpreadWidth : field.Width;
    const int spreadHeight = field.SpreadHeight > 0 ? field.SpreadHeight : field.Height;
    // Keeps the drawn layout 20 pixels from the edges, so a span must be more than 40 pixels.
    std::uniform_real_distribution<double> x(20, spreadWidth - 20);
    std::uniform_real_distribution<double> y(20, spreadHeight - 20);
    std::uniform_real_distribution<double> flux(2000, 20000);
    std::vector<Placed> stars;
    for (int k = 0; k < field.StarCount; ++k) {
        const double px = x(random);
        const double py = y(random);
        // Scale and shift are applied after the draws and use up no random numbers, so a moved
        // field keeps the same stars. Changing the order of the draws would change every layout.
        stars.push_back(Placed{field.Scale * px + field.ShiftX, field.Scale * py + field.ShiftY, flux(random)});
    }
    std::sort(stars.begin(), stars.end(), [](const Placed& a, const Placed& b) { return a.Flux > b.Flux; });
    return stars;
}

} // namespace

std::vector<float> ColourField::Plane(double sky, double gain, double noise, double colour,
                                      unsigned noiseSeed) const {
    std::vector<double> light(static_cast<std::size_t>(Width) * Height, 0.0);
    // A Gaussian's full width at half maximum is 2.3548 sigma, so 3 pixels give a sigma of about
    // 1.27.
    const double sigma = FwhmPx / 2.3548;
    for (const Placed& star : Place(*this)) {
        // Chosen so that the star's light sums to its flux: at 3 pixels FWHM, a flux of 10000
        // peaks near 981.
        const double peak = star.Flux / (2 * M_PI * sigma * sigma);
        // Draws only a 21 x 21 window cut to the picture; a star well outside leaves the range
        // empty and adds nothing.
        for (int y = std::max(0, static_cast<int>(star.Y) - 10); y < std::min(Height, static_cast<int>(star.Y) + 11);
             ++y) {
            for (int x = std::max(0, static_cast<int>(star.X) - 10);
                 x < std::min(Width, static_cast<int>(star.X) + 11); ++x) {
                const double r2 = (x - star.X) * (x - star.X) + (y - star.Y) * (y - star.Y);
                light[static_cast<std::size_t>(y) * Width + x] += peak * std::exp(-r2 / (2 * sigma * sigma));
            }
        }
    }
    std::mt19937 random(noiseSeed);
    std::normal_distribution<double> gaussian(0, noise);
    std::vector<float> plane(light.size());
    for (std::size_t i = 0; i < light.size(); ++i) {
        plane[i] = static_cast<float>(sky + gain * colour * light[i] + (noise > 0 ? gaussian(random) : 0));
    }
    return plane;
}

std::vector<Star> ColourField::Stars() const {
    std::vector<Star> stars;
    for (const Placed& placed : Place(*this)) {
        stars.push_back(Star{.X = placed.X, .Y = placed.Y, .Flux = placed.Flux, .SigmaMajor = 1.3, .SigmaMinor = 1.3,
                             .Fwhm = FwhmPx});
    }
    return stars;
}

} // namespace halvorn::testing
