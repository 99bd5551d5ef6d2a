#pragma once

#include "common/NumberCulture.h"
#include "stacking/StackMeasurement.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

struct FrameResult;

// Measures stacks and compares two of one target, the second (b) with extra frames: a plain-text table with a
// verdict sentence, and per-metric changes for the statistics panel. Numbers are written in the given culture.
class StackMeasure {
public:
    StackMeasure() = delete;

    static StackMeasurement Measure(const FrameResult& measured, const std::string& label, int frames);

    // The comparison table of a (first column) and b (second column), a blank line, and the verdict.
    static std::string Compare(const StackMeasurement& a, const StackMeasurement& b,
                               const NumberCulture& culture = NumberCulture::Invariant());

    // The statistics rows of a stack, with their changes against a reference when one is given (none for the
    // FWHM in pixels when the two stacks' pixels differ in size).
    static std::vector<StackMetric> Metrics(const StackMeasurement& current,
                                            const std::optional<StackMeasurement>& reference,
                                            const NumberCulture& culture = NumberCulture::Invariant());

    // One sentence on b against a: depth, sharpness (in arcseconds when their pixels differ in size) and whether
    // the extra frames were worth it; that there is nothing to judge when both used the same frames.
    static std::string Verdict(const StackMeasurement& a, const StackMeasurement& b,
                               const NumberCulture& culture = NumberCulture::Invariant());

    // The relative change from a to b in percent ("+12.5%", "-3%", "0%"), "n/a" when a is not above 0.
    static std::string Pct(double a, double b, const NumberCulture& culture = NumberCulture::Invariant());
};

} // namespace halvorn
