#pragma once

#include "display/HistogramData.h"
#include "display/Stretch.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A sample of one float plane taken once when a picture is shown, kept so that a new stretch only re-bins the
// sample (With) and never passes over the full plane again.
struct HistogramSource {
    std::vector<float> Sample; // the sampled finite values, in sampling order (unsorted)
    std::vector<int> Linear = std::vector<int>(HistogramData::Bins); // histogram of Sample over Low..High
    double Low = 0;     // low end of the linear axis: min(0, the smallest sampled value), data units
    double High = 1;    // high end of the linear axis, data units
    double Median = 0;  // median of the sample, data units
    double Maximum = 0; // the plane's largest finite value (at least 0)

    bool operator==(const HistogramSource&) const = default;
    std::string ToString() const;

    // Samples the plane (row-major, at least width x height values) on a square grid of one to four million values.
    static HistogramSource From(std::span<const float> values, int width, int height);

    // The record for a curve, or without one (levels value / maximum x 255).
    HistogramData With(const std::optional<Stretch::Curve>& curve, double maximum) const;
};

} // namespace halvorn
