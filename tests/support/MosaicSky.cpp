/*
 * Paints one repeatable star field into Plane when a MosaicSky is constructed, then cuts panels of
 * it into FITS files on request. Panel copies a window, adds a level and noise, and writes it with
 * a plate solution derived from Truth. ColourPanel calls Panel, reads that file back and
 * overwrites it with three scaled planes. The field comes from a fixed seed and the noise from the
 * caller's, so overlapping panels share their stars while their noise can differ.
 */
#include "support/MosaicSky.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "sky/PlateSolution.h"

#include <cmath>
#include <random>
#include <span>

namespace halvorn::testing {

MosaicSky::MosaicSky() : Plane(static_cast<std::size_t>(SkyWidth) * SkyHeight, 0.1f) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(10, SkyWidth - 10);
    std::uniform_real_distribution<double> y(10, SkyHeight - 10);
    std::uniform_real_distribution<double> peak(0.05, 0.5);
    for (int k = 0; k < 160; ++k) {
        const PixelPoint star{x(random), y(random)};
        Stars.push_back(star);
        const double height = peak(random);
        // Stars keep 10 pixels from the border and the box reaches 6, so no index leaves Plane: at
        // X = 10.0 the columns run from 4 to 16. A wider box needs a wider margin.
        for (int py = static_cast<int>(star.Y) - 6; py <= static_cast<int>(star.Y) + 6; ++py) {
            for (int px = static_cast<int>(star.X) - 6; px <= static_cast<int>(star.X) + 6; ++px) {
                const double r2 = (px - star.X) * (px - star.X) + (py - star.Y) * (py - star.Y);
                Plane[static_cast<std::size_t>(py) * SkyWidth + px] +=
                    static_cast<float>(height * std::exp(-r2 / (2 * 1.6 * 1.6)));
            }
        }
    }
}

std::string MosaicSky::ColourPanel(const TempDir& folder, const std::string& name, int x0, unsigned seed) const {
    const std::string mono = Panel(folder, name, x0, 0, 0, seed);
    FitsImage image = FitsReader::Read(mono);
    std::vector<std::vector<float>> planes;
    for (const float factor : {1.2f, 1.0f, 0.8f}) {
        std::vector<float> plane(image.Data.begin(), image.Data.end());
        for (float& value : plane) {
            value *= factor;
        }
        planes.push_back(std::move(plane));
    }
    FitsWriter::Cards cards;
    // Carries over just the keys that start with C, which takes in WCS keys such as CTYPE1 and
    // CRVAL1 and leaves out structural ones such as BITPIX and NAXIS.
    for (const auto& [key, value] : image.Header) {
        if (key.starts_with("C")) {
            cards.emplace_back(key, value);
        }
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    FitsWriter::WritePlanes(mono, spans, PanelWidth, SkyHeight, &cards);
    return mono;
}

std::string MosaicSky::Panel(const TempDir& folder, const std::string& name, int x0, double errorPx, float skyOffset,
                             unsigned seed) const {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, SkyNoise);
    std::vector<float> crop(static_cast<std::size_t>(PanelWidth) * SkyHeight);
    for (int y = 0; y < SkyHeight; ++y) {
        for (int x = 0; x < PanelWidth; ++x) {
            // x0 must lie from 0 to SkyWidth - PanelWidth = 400, or a row would run on into the
            // next one.
            crop[static_cast<std::size_t>(y) * PanelWidth + x] =
                Plane[static_cast<std::size_t>(y) * SkyWidth + x0 + x] + skyOffset + noise(random);
        }
    }
    // errorPx shifts the solution and not the pixels: with x0 = 400 the middle column is 699.5,
    // and errorPx = 2 gives the plate the sky position of column 701.5.
    const SkyPoint centre = Truth.PixelToSky(x0 + (PanelWidth - 1) / 2.0 + errorPx, (SkyHeight - 1) / 2.0);
    const PlateSolution plate{.RaDeg = centre.Ra * 180 / std::numbers::pi,
                              .DecDeg = centre.Dec * 180 / std::numbers::pi,
                              .PixelScaleArcsec = 1.5,
                              .SensorWidth = PanelWidth,
                              .SensorHeight = SkyHeight,
                              .CdXX = Truth.Cd()[0][0],
                              .CdYY = Truth.Cd()[1][1]};
    FitsWriter::Cards cards;
    for (const auto& card : plate.ToFitsWcsCards(1)) {
        cards.push_back(card);
    }
    const std::string path = (folder / name).string();
    const std::vector<std::span<const float>> planes{crop};
    FitsWriter::WritePlanes(path, planes, PanelWidth, SkyHeight, &cards);
    return path;
}

} // namespace halvorn::testing
