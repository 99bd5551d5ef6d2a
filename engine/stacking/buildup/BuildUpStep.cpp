/*
 * Compares build-up steps and writes them as text without walking through their sample arrays:
 * equality looks at which arrays are shared, and the text gives only their lengths. A field added
 * to the step has to be added by hand to both functions.
 */
#include "stacking/buildup/BuildUpStep.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

namespace {

// An absent list reads "none" and an empty one "[]", so the two can be told apart.
std::string ListText(const std::optional<std::vector<double>>& values) {
    return values ? fmt::format("[{}]", fmt::join(*values, ", ")) : "none";
}

// Shared by the half samples and the curves, whose element types differ.
template <typename T> std::string SamplesText(const std::shared_ptr<const std::vector<T>>& samples) {
    return samples ? fmt::format("{} values", samples->size()) : "none";
}

} // namespace

// Written out because a defaulted comparison would make a step with an unmeasured, NaN noise
// unequal to itself. Two steps with equal samples in separate arrays are unequal, since the
// pointers are compared.
bool BuildUpStep::operator==(const BuildUpStep& other) const {
    return Added == other.Added && Total == other.Total && FramePath == other.FramePath &&
           SameValue(Weight, other.Weight) && SameValue(Scale, other.Scale) && SameValue(Noise, other.Noise) &&
           SameValue(SingleNoise, other.SingleNoise) && SameValue(IdealNoise, other.IdealNoise) &&
           Final == other.Final && Width == other.Width && Height == other.Height && Preview == other.Preview &&
           CropWidth == other.CropWidth && CropHeight == other.CropHeight && Crop == other.Crop &&
           CropCurves == other.CropCurves && SensorWidth == other.SensorWidth && SensorHeight == other.SensorHeight &&
           CropX == other.CropX && CropY == other.CropY && Channels == other.Channels &&
           SameValue(Gains, other.Gains) && SameValue(Skies, other.Skies) && SameValue(ShiftX, other.ShiftX) &&
           SameValue(ShiftY, other.ShiftY) && SameValue(Rotation, other.Rotation) &&
           SameValue(Exposure, other.Exposure) && Stars == other.Stars && SameValue(ChannelNoise, other.ChannelNoise);
}

// The arguments must stay in the order of the placeholders, which are matched by position.
std::string BuildUpStep::ToString() const {
    return fmt::format(
        "BuildUpStep {{ Added = {}, Total = {}, FramePath = {}, Weight = {}, Scale = {}, Noise = {}, SingleNoise = {}, "
        "IdealNoise = {}, Final = {}, Width = {}, Height = {}, Preview = {}, CropWidth = {}, CropHeight = {}, "
        "Crop = {}, CropCurves = {}, SensorWidth = {}, SensorHeight = {}, CropX = {}, CropY = {}, Channels = {}, "
        "Gains = {}, Skies = {}, ShiftX = {}, ShiftY = {}, Rotation = {}, Exposure = {}, Stars = {}, "
        "ChannelNoise = {} }}",
        Added, Total, FramePath, Weight, Scale, Noise, SingleNoise, IdealNoise, Final, Width, Height,
        SamplesText(Preview), CropWidth, CropHeight, SamplesText(Crop), SamplesText(CropCurves), SensorWidth,
        SensorHeight, CropX, CropY, Channels, ListText(Gains), ListText(Skies), ShiftX, ShiftY, Rotation, Exposure,
        Stars, ListText(ChannelNoise));
}

} // namespace halvorn
