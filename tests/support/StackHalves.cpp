/*
 * Supplies the pictures and the measurement for mosaic tests. CutIntoHalves writes a stack again
 * with its solution, then two overlapping cuts of it; WriteGeneratedStack makes a star field with
 * a known solution; MeasureStarPlacement follows stars from a stack through the sky into a mosaic
 * and reports how far they land from their expected places. Pictures are written through Write,
 * which adds the solution's cards, and MeasureStarPlacement reads both solutions back from the
 * headers. Centroid and DataPixels both take a pixel that is 0 or not finite as one without data.
 */
#include "support/StackHalves.h"

#include "common/NanOrder.h"
#include "measure/Star.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>

namespace halvorn::testing {

namespace {

constexpr double Degree = std::numbers::pi / 180;
constexpr int GeneratedWidth = 600;
constexpr int GeneratedHeight = 900;
constexpr double GeneratedScaleArcsec = 2;
constexpr int CentroidRadius = 4;
constexpr double NoiseUnits = 3;
constexpr int MinLitPixels = 4;
constexpr double EdgeShare = 0.05;
constexpr int MeasuredStars = 300;
// A star with another within this many pixels shares its centroid window, and the two windows (about the star in
// the stack, about its place in the mosaic) take different shares of the other one.
constexpr double Crowded = 2 * (CentroidRadius + 2);

using Spans = std::vector<std::span<const float>>;

// The colour planes of a picture, else its one data plane, as read.
Spans PlanesOf(const FitsImage& image) {
    // The spans point into the image's own buffers, so the image must outlive them. A plane count
    // other than three falls back to Data.
    return image.Planes.size() == 3 ? Spans{image.Planes[0], image.Planes[1], image.Planes[2]} : Spans{image.Data};
}

// The cards come by value because the solution's cards are appended to them: CutIntoHalves passes
// the same list for the stack and then builds the halves' lists from it, which must not inherit
// the stack's projection.
void Write(const std::filesystem::path& path, const Spans& planes, int width, int height, const PlateSolution& plate,
           FitsWriter::Cards cards) {
    for (const auto& card : plate.ToFitsWcsCards(1)) {
        cards.push_back(card);
    }
    FitsWriter::WritePlanes(path, planes, width, height, &cards);
}

// The first plane's intensity-weighted centre within a few pixels of (x, y), of the light more than three noise
// units above the ring around that window (noise from the ring's spread, so the sky's noise pulls no centre towards
// its window's middle); none near the edges, over a pixel without data, or with too little light.
std::optional<PixelPoint> Centroid(std::span<const float> plane, int width, int height, double x, double y) {
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    const int r = CentroidRadius;
    // The ring lies 6 pixels out, so the whole 13 x 13 square must fit: in a plane 100 wide, cx
    // may run from 6 to 93.
    if (cx - r - 2 < 0 || cy - r - 2 < 0 || cx + r + 2 >= width || cy + r + 2 >= height) {
        return std::nullopt;
    }
    const auto at = [&](int px, int py) { return plane[static_cast<std::size_t>(py) * width + px]; };
    std::vector<float> ring;
    // Thirteen steps of four pixels give 52 values, the four corners counted twice. The pixels 5
    // out belong to neither the window nor the ring.
    for (int k = -r - 2; k <= r + 2; ++k) {
        ring.insert(ring.end(), {at(cx + k, cy - r - 2), at(cx + k, cy + r + 2), at(cx - r - 2, cy + k),
                                 at(cx + r + 2, cy + k)});
    }
    // A ring that touches missing data would give a false background, so the star is given up.
    if (std::any_of(ring.begin(), ring.end(), [](float v) { return !std::isfinite(v) || v == 0; })) {
        return std::nullopt;
    }
    std::sort(ring.begin(), ring.end(), NanOrder{});
    const double background = ring[ring.size() / 2];
    std::vector<double> deviations;
    for (const float value : ring) {
        deviations.push_back(std::abs(value - background));
    }
    std::sort(deviations.begin(), deviations.end());
    // For Gaussian noise, 1.4826 times the median absolute deviation estimates the standard
    // deviation, and a neighbour lighting a few ring pixels hardly moves it. With a background of
    // 0.1 and a median deviation of 0.00135, the noise is about 0.002 and the floor about 0.106.
    const double floor = background + NoiseUnits * 1.4826 * deviations[deviations.size() / 2];
    int lit = 0;
    double sum = 0;
    double sx = 0;
    double sy = 0;
    for (int py = cy - r; py <= cy + r; ++py) {
        for (int px = cx - r; px <= cx + r; ++px) {
            const float value = at(px, py);
            if (!std::isfinite(value) || value == 0) {
                return std::nullopt;
            }
            const double light = std::max(0.0, value - floor);
            lit += light > 0;
            sum += light;
            sx += light * px;
            sy += light * py;
        }
    }
    // This also guards the division below: at least four lit pixels mean a sum above 0.
    if (lit < MinLitPixels) {
        return std::nullopt;
    }
    return PixelPoint{sx / sum, sy / sum};
}

std::int64_t DataPixels(std::span<const float> plane) {
    return std::count_if(plane.begin(), plane.end(), [](float v) { return std::isfinite(v) && v != 0; });
}

} // namespace

std::string StarPlacement::ToString() const {
    return fmt::format("StarPlacement(Stars={} LargestPx={:.3f} MedianPx={:.3f} KeptFraction={:.3f})", Stars,
                       LargestPx, MedianPx, KeptFraction);
}

StackHalves CutIntoHalves(const std::filesystem::path& stack, const PlateSolution& plate,
                          const std::filesystem::path& folder, double overlap) {
    const FitsImage image = FitsReader::Read(stack);
    const Spans planes = PlanesOf(image);
    const int width = image.Width;
    const int height = image.Height;
    // The reference pixel of each half is worked out below from the middle of the picture, which
    // holds only for a solution without a tangent point of its own and of this very size.
    if (plate.SensorWidth != width || plate.SensorHeight != height || plate.Tangent) {
        throw std::invalid_argument("The stack's solution must be about its own centre.");
    }
    FitsWriter::Cards named;
    if (const auto object = image.Get({"OBJECT"})) {
        named.emplace_back("OBJECT", *object);
    }
    StackHalves halves{.Stack = folder / "stack.fits", .First = folder / "half1.fits", .Second = folder / "half2.fits"};
    Write(halves.Stack, planes, width, height, plate, named);

    // Along the longer side: rows of a portrait stack, columns of a landscape one.
    const bool byRows = height >= width;
    const int length = byRows ? height : width;
    // Two halves sharing a part of one half cover 2 x half - overlap x half = length. For 900 rows
    // and an overlap of 1/3, half is 540, the second starts at row 360, and the 180 shared rows
    // are a third of 540.
    const int half = static_cast<int>(std::lround(length / (2 - overlap)));
    const int halfWidth = byRows ? width : half;
    const int halfHeight = byRows ? half : height;
    for (int k = 0; k < 2; ++k) {
        // Counting back from the end makes the second half finish on the last row or column
        // whatever the rounding above did.
        const int start = k == 0 ? 0 : length - half;
        std::vector<std::vector<float>> cut;
        for (const std::span<const float> plane : planes) {
            std::vector<float> part(static_cast<std::size_t>(halfWidth) * halfHeight);
            for (int y = 0; y < halfHeight; ++y) {
                for (int x = 0; x < halfWidth; ++x) {
                    const int sx = byRows ? x : x + start;
                    const int sy = byRows ? y + start : y;
                    part[static_cast<std::size_t>(y) * halfWidth + x] = plane[static_cast<std::size_t>(sy) * width + sx];
                }
            }
            cut.push_back(std::move(part));
        }
        // The stack's projection, its reference pixel moved by the cut.
        PlateSolution own = plate;
        own.SensorWidth = halfWidth;
        own.SensorHeight = halfHeight;
        // FITS counts pixels from 1, so the middle of 600 columns is 300.5. The sky position stays
        // and only the pixel moves: for a 600 x 900 stack the second half, starting at row 360,
        // gets CrPix2 = 450.5 - 360 = 90.5, while CrPix1 stays 300.5.
        own.Tangent = PlateSolution::TangentPoint{.CrPix1 = (width + 1) * 0.5 - (byRows ? 0 : start),
                                                  .CrPix2 = (height + 1) * 0.5 - (byRows ? start : 0),
                                                  .RaDeg = plate.RaDeg,
                                                  .DecDeg = plate.DecDeg};
        FitsWriter::Cards cards = named;
        cards.emplace_back("FILTER", fmt::format("half {}", k + 1));
        Write(k == 0 ? halves.First : halves.Second, Spans(cut.begin(), cut.end()), halfWidth, halfHeight, own, cards);
    }
    return halves;
}

PlateSolution WriteGeneratedStack(const std::filesystem::path& path, bool mirrored) {
    const int w = GeneratedWidth;
    const int h = GeneratedHeight;
    // Radians per pixel: 2 arcseconds are about 9.7e-6.
    const double s = GeneratedScaleArcsec / 3600 * Degree;
    const double turn = 25 * Degree;
    // The sign multiplies the second column of the CD matrix, so its determinant is -flip x s x s:
    // negative for the plain stack, positive for the mirrored one.
    const double flip = mirrored ? -1 : 1;
    const PlateSolution plate{.RaDeg = 315.44,
                              .DecDeg = 68.13,
                              .PixelScaleArcsec = GeneratedScaleArcsec,
                              .FovWidthDeg = w * GeneratedScaleArcsec / 3600,
                              .FovHeightDeg = h * GeneratedScaleArcsec / 3600,
                              .SensorWidth = w,
                              .SensorHeight = h,
                              .CdXX = -s * std::cos(turn),
                              .CdXY = flip * s * std::sin(turn),
                              .CdYX = s * std::sin(turn),
                              .CdYY = flip * s * std::cos(turn)};
    // Each parity has its own seed and therefore its own star field.
    std::mt19937 random(mirrored ? 23 : 7);
    // A star is drawn up to 7 pixels from its centre, so this margin of 12 keeps every write
    // inside the plane without a bounds check: the largest column is 587 + 7 = 594 of 600.
    std::uniform_real_distribution<double> x(12, w - 12);
    std::uniform_real_distribution<double> y(12, h - 12);
    std::uniform_real_distribution<double> peak(0.05, 0.6);
    std::normal_distribution<float> noise(0, 0.002f);
    std::vector<float> plane(static_cast<std::size_t>(w) * h, 0.1f);
    for (int k = 0; k < 260; ++k) {
        const double sx = x(random);
        const double sy = y(random);
        const double height = peak(random);
        for (int py = static_cast<int>(sy) - 7; py <= static_cast<int>(sy) + 7; ++py) {
            for (int px = static_cast<int>(sx) - 7; px <= static_cast<int>(sx) + 7; ++px) {
                // A Gaussian with a sigma of 1.5 pixels, about 3.5 wide at half height. At 7
                // pixels from the centre it has fallen to about 2e-5 of its peak, far below the
                // noise, so cutting it off leaves no visible edge. Overlapping stars add up.
                const double r2 = (px - sx) * (px - sx) + (py - sy) * (py - sy);
                plane[static_cast<std::size_t>(py) * w + px] += static_cast<float>(height * std::exp(-r2 / 4.5));
            }
        }
    }
    // Noise goes on last, one draw per pixel. Its spread of 0.002 is small against the sky of 0.1,
    // so no pixel comes near the 0 that would count as missing data.
    for (float& value : plane) {
        value += noise(random);
    }
    Write(path, Spans{plane}, w, h, plate, {{"OBJECT", "Generated field"}});
    return plate;
}

StarPlacement MeasureStarPlacement(const std::filesystem::path& stack, const std::filesystem::path& mosaic) {
    const FitsImage stackImage = FitsReader::Read(stack);
    const FitsImage mosaicImage = FitsReader::Read(mosaic);
    const std::optional<PlateSolution> stackPlate =
        PlateSolution::FromFitsHeader(stackImage.Header, stackImage.Width, stackImage.Height);
    const std::optional<PlateSolution> mosaicPlate =
        PlateSolution::FromFitsHeader(mosaicImage.Header, mosaicImage.Width, mosaicImage.Height);
    if (!stackPlate || !mosaicPlate) {
        throw std::invalid_argument("The stack and the mosaic must both carry a sky solution.");
    }
    const Spans stackPlanes = PlanesOf(stackImage);
    const Spans mosaicPlanes = PlanesOf(mosaicImage);
    const int w = stackImage.Width;
    const int h = stackImage.Height;
    const Wcs stackWcs = stackPlate->ToWcs();
    const Wcs mosaicWcs = mosaicPlate->ToWcs();
    std::vector<double> errors;
    const std::vector<Star> stars = PlateSolving::ExtractIsolatedStars(stackPlanes, w, h, MeasuredStars);
    for (const Star& star : stars) {
        // On a stack 600 wide, stars left of 30 or right of 570 are passed over.
        if (star.X < EdgeShare * w || star.X > (1 - EdgeShare) * w || star.Y < EdgeShare * h ||
            star.Y > (1 - EdgeShare) * h) {
            continue;
        }
        // The distance test above 0 keeps a star from counting as its own neighbour. The search
        // runs over the full list, so a star near the edge, though not measured itself, still
        // rules out one beside it.
        if (std::any_of(stars.begin(), stars.end(), [&](const Star& other) {
                const double apart = std::hypot(other.X - star.X, other.Y - star.Y);
                return apart > 0 && apart < Crowded;
            })) {
            continue;
        }
        const std::optional<PixelPoint> here = Centroid(stackPlanes[0], w, h, star.X, star.Y);
        // Only stars the window holds alone: a halo or a blend pulls the centroid away from the extractor's place.
        if (!here || std::hypot(here->X - star.X, here->Y - star.Y) > 1) {
            continue;
        }
        // The centroid is projected rather than the extractor's position, so that both ends of the
        // comparison are measured by the same method.
        const SkyPoint sky = stackWcs.PixelToSky(here->X, here->Y);
        const std::optional<PixelPoint> expected = mosaicWcs.SkyToPixel(sky.Ra, sky.Dec);
        if (!expected) {
            continue;
        }
        // The window is centred on the expected place, so a measured distance cannot exceed about
        // 6.4 pixels. A star that landed farther away is usually not found and lowers Stars
        // instead of raising LargestPx; read the two together.
        const std::optional<PixelPoint> there =
            Centroid(mosaicPlanes[0], mosaicImage.Width, mosaicImage.Height, expected->X, expected->Y);
        if (there) {
            errors.push_back(std::hypot(there->X - expected->X, there->Y - expected->Y));
        }
    }
    StarPlacement placement{.Stars = static_cast<int>(errors.size())};
    // With no star measured both distances stay 0, which says nothing about the fit unless Stars
    // is above 0.
    if (!errors.empty()) {
        std::sort(errors.begin(), errors.end());
        placement.LargestPx = errors.back();
        // For an even count this takes the upper of the two middle values: the third smallest of
        // four.
        placement.MedianPx = errors[errors.size() / 2];
    }
    // Only the first plane of each picture is counted, and the lower bound of 1 avoids dividing by
    // zero for a stack without data.
    placement.KeptFraction =
        static_cast<double>(DataPixels(mosaicPlanes[0])) / static_cast<double>(std::max<std::int64_t>(1, DataPixels(stackPlanes[0])));
    return placement;
}

} // namespace halvorn::testing
