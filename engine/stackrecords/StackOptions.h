#pragma once

#include "stackrecords/BuildUpFocus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

struct CalibrationMasters;

// What a caller asks of a stack, on either back end: the GPU library takes the same record. Built with designated
// initialisers; the defaults are the stack the program makes when nothing is chosen.
struct StackOptions {
    // The detail point of the live build-up, shared with the caller; null means the picture's centre.
    std::shared_ptr<BuildUpFocus> CropCentre{};
    // Masters per input frame, indexed like the paths; a null list or entry means the stack's shared masters.
    std::shared_ptr<const std::vector<std::shared_ptr<const CalibrationMasters>>> FrameMasters{};
    double KappaLow = 2.5;                 // lower rejection factor of the second pass, sigmas
    double KappaHigh = 2.2;                // upper rejection factor, sigmas
    double ApertureRadius = 8.0;           // photometry aperture, pixels (halved for super-pixel colour frames)
    double MinScale = 0.95;                // smallest registration scale accepted
    double MaxScale = 1.05;                // largest registration scale accepted
    double MaxDimming = 5.0;               // flux scale beyond this factor either way leaves a frame out
    int MinMatches = 12;                   // matched star pairs a registration needs
    int ReferenceIndex = 0;                // of the reference frame in the paths, clamped to the list
    int PreviewSize = 2400;                // side of the live build-up preview, pixels
    bool RejectOutliers = true;            // run the second, rejecting pass
    bool UseWeights = true;                // weight frames by noise and star size
    bool Normalize = true;                 // photometric scaling, sky subtraction and the differential sky polynomial
    bool AutoReference = false;            // let the GPU library choose the reference
    bool UseGpu = true;                    // allow the graphics-card path
    bool BilinearDebayer = false;          // full-size bilinear colour planes instead of super-pixels
    std::optional<double> LightExposure{}; // seconds; the value given to CalibrationMasters::Load
    // The graphics-card path's slab store, which hvtool forces into each tier with these: rows per slab (0 lets the
    // device's memory choose), a device budget replacing the device's own, and host memory before scratch files.
    int GpuSlabRows = 0;
    std::optional<std::uint64_t> GpuSlabDeviceBudget{};
    std::uint64_t GpuSlabHostLimit = 2ULL << 30;

    // Pointers compare as the same objects; numbers by value, NaN equal to NaN.
    bool operator==(const StackOptions& other) const;
    std::string ToString() const;
};

} // namespace halvorn
