/*
 * Stars are laid on one fixed lattice, which the drawing of the planes and the writing of the
 * catalogue walk in the same order, so entry n of the catalogue is star n of the picture. The
 * plate is the link between the two: its WCS turns the lattice's pixel positions into the sky
 * positions that are cached.
 */
#include "support/StarColourField.h"

#include "process/GaiaCone.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

namespace halvorn::testing::StarColourField {
namespace {

struct Spot {
    double X, Y;
};

// Ten stars to a row, 20 pixels apart: star 13 lies at (90.25, 49.8).
std::vector<Spot> Spots(int count) {
    std::vector<Spot> spots;
    for (int s = 0; s < count; ++s) {
        spots.push_back({30 + 20.0 * (s % 10) + 0.25, 30 + 20.0 * (s / 10) - 0.2});
    }
    return spots;
}

} // namespace

std::vector<std::vector<float>> Planes(int count, int planeCount) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0, 0.001f);
    std::vector<std::vector<float>> planes(planeCount, std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        for (auto& plane : planes) {
            plane[i] = 0.1f + noise(random);
        }
    }
    // There are three factors, so planeCount must be 1 to 3.
    const double colour[3] = {1.2, 1.0, 0.8};
    int s = 0;
    for (const Spot& spot : Spots(count)) {
        const double peak = 0.2 + 0.01 * s++;
        for (int y = static_cast<int>(spot.Y) - 6; y <= static_cast<int>(spot.Y) + 6; ++y) {
            for (int x = static_cast<int>(spot.X) - 6; x <= static_cast<int>(spot.X) + 6; ++x) {
                const double r2 = (x - spot.X) * (x - spot.X) + (y - spot.Y) * (y - spot.Y);
                for (int c = 0; c < planeCount; ++c) {
                    planes[c][static_cast<std::size_t>(y) * Width + x] +=
                        static_cast<float>(colour[c] * peak * std::exp(-r2 / (2 * 1.5 * 1.5)));
                }
            }
        }
    }
    // Overwrites instead of adding, clear of the stars: the 70th is drawn only up to column 216
    // and row 155.
    for (int y = 158; y <= 162; ++y) {
        for (int x = 218; x <= 222; ++x) {
            for (auto& plane : planes) {
                plane[static_cast<std::size_t>(y) * Width + x] = 5.0f;
            }
        }
    }
    return planes;
}

PlateSolution Plate() {
    PlateSolution plate;
    plate.RaDeg = 150;
    plate.DecDeg = 20;
    plate.PixelScaleArcsec = 1;
    plate.FovWidthDeg = Width / 3600.0;
    plate.FovHeightDeg = Height / 3600.0;
    plate.SensorWidth = Width;
    plate.SensorHeight = Height;
    // Radians per pixel; the minus sign makes right ascension grow towards lower columns.
    plate.CdXX = -std::numbers::pi / (180.0 * 3600.0);
    plate.CdYY = std::numbers::pi / (180.0 * 3600.0);
    return plate;
}

void CacheCatalogue(const std::filesystem::path& dataFolder, int count, int reddened) {
    const PlateSolution plate = Plate();
    // The diagonal is 0.0833 degrees, so this is 0.0458 before clamping, just over the half
    // diagonal. Header and path must use the same radius.
    const double radius = GaiaCone::ClampedRadius(0.55 * std::hypot(plate.FovWidthDeg, plate.FovHeightDeg));
    std::string text = GaiaCone::CacheHeader(plate.RaDeg, plate.DecDeg, radius) + "\n";
    int index = 0;
    for (const Spot& spot : Spots(count)) {
        // With count 10 and reddened 2, stars 0 to 7 get 1.1, stars 8 and 9 get 3.0.
        const double colour = index++ < count - reddened ? CatalogueColour : 3.0;
        const SkyPoint sky = plate.ToWcs().PixelToSky(spot.X, spot.Y);
        text += fmt::format("{:.9f}\t{:.9f}\t10.0\t{}\t\t\n", sky.Ra * 180 / std::numbers::pi,
                            sky.Dec * 180 / std::numbers::pi, colour);
    }
    const auto path = *GaiaCone::CachePath(dataFolder, plate.RaDeg, plate.DecDeg, radius);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace halvorn::testing::StarColourField
