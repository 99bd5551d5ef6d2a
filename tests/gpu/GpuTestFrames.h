#pragma once

#include "gpu/GpuCalibrationMasters.h"
#include "gpu/Stage1GpuCalibrator.h"
#include "gpu/Stage2StarDetector.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// The star search the stage tests detect with: 5 sigma, saturation at 59,000, an 8-pixel aperture, 4 pixels at least.
constexpr StarSearch Search5Sigma{
    .ThresholdSigma = 5.0f, .Saturation = 59000.0f, .ApertureRadius = 8.0f, .MinPixels = 4};

// Raw masters of frames in ADU, the dark's exposure unknown and the offset taken out of the dark.
constexpr GpuCalibrationMasters::RawPreparation InAdu(bool mosaic) {
    return {.IsMosaic = mosaic, .DarkExposure = std::nullopt, .SubtractOffsetFromDark = true, .DataUnit = 1};
}
constexpr GpuCalibrationMasters::RawPreparation MonoInAdu = InAdu(false);

// A calibration by the masters alone.
inline const Stage1GpuCalibrator::Pass MastersOnly{.DarkScale = std::nullopt,
                                                   .Pedestal = 0.0f,
                                                   .ClampNegative = false,
                                                   .CosmeticThreshold = 0.0f,
                                                   .Scratch = std::nullopt};

// A calibration with the lone-defect search at 6 sigmas, through `scratch`.
inline Stage1GpuCalibrator::Pass WithCosmetics(BufferView scratch) {
    return {.DarkScale = std::nullopt,
            .Pedestal = 0.0f,
            .ClampNegative = false,
            .CosmeticThreshold = 6.0f,
            .Scratch = scratch};
}

// Writes a single-plane 16-bit FITS frame of raw (stored) values with the given extra cards (key, value text).
void WriteFits16(const std::filesystem::path& path, int width, int height, const std::vector<std::int16_t>& raw,
                 const std::vector<std::pair<std::string, std::string>>& cards);

// Writes a file of header cards only (each already 80 characters or shorter), padded to whole blocks.
void WriteHeaderBlocks(const std::filesystem::path& path, const std::vector<std::string>& cards, bool withEnd);

} // namespace tarnwick::testing
