/*
 * Compares and prints the options of a stack. Both functions list the fields by hand, so a new
 * option has to be added to each of them.
 */
#include "stackrecords/StackOptions.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// CropCentre is compared as a pointer, since BuildUpFocus has no equality of its own: two options
// with separate focus objects on the same point are unequal, and moving a shared focus leaves them
// equal.
bool StackOptions::operator==(const StackOptions& other) const {
    return CropCentre == other.CropCentre && FrameMasters == other.FrameMasters &&
           SameValue(KappaLow, other.KappaLow) && SameValue(KappaHigh, other.KappaHigh) &&
           SameValue(ApertureRadius, other.ApertureRadius) && SameValue(MinScale, other.MinScale) &&
           SameValue(MaxScale, other.MaxScale) && SameValue(MaxDimming, other.MaxDimming) &&
           MinMatches == other.MinMatches && ReferenceIndex == other.ReferenceIndex &&
           PreviewSize == other.PreviewSize && RejectOutliers == other.RejectOutliers &&
           UseWeights == other.UseWeights && Normalize == other.Normalize && AutoReference == other.AutoReference &&
           UseGpu == other.UseGpu && BilinearDebayer == other.BilinearDebayer &&
           SameValue(LightExposure, other.LightExposure) && GpuSlabRows == other.GpuSlabRows &&
           GpuSlabDeviceBudget == other.GpuSlabDeviceBudget && GpuSlabHostLimit == other.GpuSlabHostLimit;
}

std::string StackOptions::ToString() const {
    // The names are plain text, so the arguments must keep the order of the placeholders. The
    // masters appear only as a count, so unequal options can print alike. The crop centre is read
    // at the time of the call, so the text can change while the options do not.
    return fmt::format(
        "StackOptions {{ CropCentre = {}, FrameMasters = {}, KappaLow = {}, KappaHigh = {}, ApertureRadius = {}, "
        "MinScale = {}, MaxScale = {}, MaxDimming = {}, MinMatches = {}, ReferenceIndex = {}, PreviewSize = {}, "
        "RejectOutliers = {}, UseWeights = {}, Normalize = {}, AutoReference = {}, UseGpu = {}, "
        "BilinearDebayer = {}, LightExposure = {}, GpuSlabRows = {}, GpuSlabDeviceBudget = {}, GpuSlabHostLimit = {} "
        "}}",
        CropCentre ? CropCentre->ToString() : "none",
        FrameMasters ? fmt::format("{} entries", FrameMasters->size()) : "none", KappaLow, KappaHigh, ApertureRadius,
        MinScale, MaxScale, MaxDimming, MinMatches, ReferenceIndex, PreviewSize, RejectOutliers, UseWeights, Normalize,
        AutoReference, UseGpu, BilinearDebayer, LightExposure ? fmt::format("{}", *LightExposure) : "none", GpuSlabRows,
        GpuSlabDeviceBudget ? fmt::format("{}", *GpuSlabDeviceBudget) : "none", GpuSlabHostLimit);
}

} // namespace halvorn
