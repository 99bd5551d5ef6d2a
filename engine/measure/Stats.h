#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace halvorn {

// Small order statistics shared by the measurement code. Every comparison uses NanOrder: NaN sorts below every
// number, so a median over a plane with a few NaN samples is still a number.
struct Stats {
    // The general median: the middle value for an odd count, the mean of the two middle values for an even count,
    // 0 for no values. Reorders the values.
    static double Median(std::span<double> values);

    // The same median of a copy of the values, leaving the caller's values in their order (a temporary is moved in
    // and selected in place).
    static double Median(std::vector<double> values);

    // The upper median: the value at index count / 2 in that order (the higher of the two middle values for an even
    // count), 0 for no values. Cheaper than the general median and always one of the values. Reorders the values.
    static double UpperMedian(std::span<double> values);
    static float UpperMedian(std::span<float> values);

    // The k-th smallest value (counting from 0), selected in place: after it, values[k] holds the result,
    // everything before it is not above it and everything after it is not below it. k must be below the count
    // (std::out_of_range otherwise).
    static double Select(std::span<double> values, std::size_t k);

    // The middle one of three values.
    static double MedianOf3(double a, double b, double c);

    // The largest value above 0, ignoring NaN; 0 when no value is above 0. Runs in parallel over blocks.
    static double MaxOrZero(std::span<const float> values);

    // Every step-th pixel of a plane's central half (rows and columns from a quarter to three quarters), row by row;
    // without the NaN samples when asked.
    static std::vector<float> CentralSamples(std::span<const float> pixels, int width, int height, int step,
                                             bool skipNaN);
};

} // namespace halvorn
