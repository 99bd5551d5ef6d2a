#pragma once

#include "Accelerator.h"
#include "DeviceTypes.h"
#include "GpuTileBackground.h"
#include "LaunchExtent.h"

#include "measure/SkyPolynomial2D.h"

#include <span>

namespace tarnwick {

// Stage 4 on the device: a plane's tile background (median and robust spread of 256 samples a tile, sorted in
// local memory), its sky level and noise, the normalisation of a plane and the subtraction of a fitted sky
// gradient. The host arithmetic of weights and sky fits is the engine's (measure/QualityWeightAndSkyFit.h).
class Stage4BackgroundAndWeighting {
public:
    explicit Stage4BackgroundAndWeighting(Accelerator& accelerator) : m_accelerator(accelerator) {}

    // The tile grid of a width x height plane; waits for the stream.
    GpuTileBackground ComputeTileBackground(Stream& stream, BufferView plane, int width, int height,
                                            int tileSize) const;
    // The tile kernel's launch over a grid of rows x cols tiles on a device of the kind.
    static LaunchExtent TileLaunch(AcceleratorKind kind, int cols, int rows);
    // The sky level of ComputeTileBackground.
    double MeasureSkyLevel(Stream& stream, BufferView plane, int width, int height, int tileSize) const;
    // The normalisation kernel's launch over count pixels: one item per NormalizeLanes of them.
    static LaunchExtent NormalizeLaunch(std::size_t count);
    // Queues (value - sky) x scale over the plane's pixels with data.
    static void NormalizePlane(Stream& stream, BufferView plane, std::size_t count, float sky, float scale);
    // Queues the subtraction of polynomial from the plane's pixels with data; nothing when it is all zero.
    static void SubtractSkyPolynomialInPlace(Stream& stream, BufferView plane, int width, int height,
                                             const halvorn::SkyPolynomial2D& polynomial);

    // A frame's star-size figures from its star list (brightest first): median FWHM, median ellipticity and the
    // FWHM widened by the ellipticity; all 0 with fewer than 5 usable stars.
    struct PsfQuality {
        double MedianFwhm = 0;
        double MedianEllipticity = 0;
        double EffectiveFwhm = 0;
    };
    static PsfQuality MeasureFramePsfQuality(std::span<const kernels::GpuStar> stars);

private:
    Accelerator& m_accelerator;
};

} // namespace tarnwick
