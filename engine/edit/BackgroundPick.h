#pragma once

#include "edit/BackgroundPickResult.h"
#include "edit/EditLayer.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace halvorn {

// Neutralises the sky colour of a picture layer from a patch of empty sky the user clicked: the robust median
// colour of a small square around the click, stars left out, becomes grey by shifting red and blue onto green.
class BackgroundPick {
public:
    BackgroundPick() = delete;

    // A new layer with red and blue shifted so that the patch around (x, y) (top-down pixels) has green's median in
    // all three planes, built for previews previewSize across; the input layer is not changed. skyMedian and
    // skyNoise (data units) judge whether the patch looks like sky. None for a mono layer or a patch with 24 or
    // fewer pixels holding data.
    static std::optional<BackgroundPickResult> Neutralize(const EditLayer& layer, int x, int y, int previewSize,
                                                          double skyMedian, double skyNoise);

    // Plane i of a colour layer less the shift; pixels empty in all three planes stay 0.
    static std::vector<float> Shifted(const EditLayer::PlaneList& planes, int plane, double shift);

    // The upper middle value; sorts the list in place.
    static double Median(std::vector<float>& values);
    // The median and 1.4826 x the median absolute deviation.
    static std::pair<double, double> MedianAndSigma(std::vector<float>& values);
};

} // namespace halvorn
