#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace halvorn::RcAstro {

// The sky-level measurements with which the outside-tool bridges keep a picture's background where it was across
// a tool: all share one grid of 8 x 8 cells over the plane less a margin (a twentieth of each side, at least 2
// pixels), sampled about 600 times a cell; a cell counts only with more than 23 usable samples.

// The level and noise of the darkest quarter of the cells (finite samples at or above 0); (0, 0) with no cell.
std::pair<double, double> DarkSkyMedianAndSigma(std::span<const float> plane, int width, int height);

// The three planes' levels over the same dark cells (samples where all three hold data), ranked by luminance;
// each plane's DarkSkyMedian with fewer than 8 counting cells.
std::array<double, 3> JointDarkSkyMedians(std::span<const std::span<const float>> planes, int width, int height);

// A plane's dark-sky level from its darker cells (finite samples other than 0); DataMedian with 7 cells or fewer.
double DarkSkyMedian(std::span<const float> plane, int width, int height);

// The median of a plane's finite samples other than 0 (every step-th value, at most about 100,000); 0 when none.
double DataMedian(std::span<const float> plane);

// Takes the faint floor out of each plane of a stars picture: the dark-sky level plus 1.5 noise (or more, when the
// plane's sampled spread says so) is subtracted; what falls to 0 or below, or is not finite, becomes 0.
void ZeroStarsBackgroundPedestal(std::span<const std::span<float>> planes, int width, int height);

// Puts each plane's sky back to its level before a tool ran (where both levels are positive and differ by at least
// 1e-7), adding the difference to every data sample; the levels measured before the change.
std::array<double, 3> RestoreSkyMedians(std::span<const std::span<float>> planes, const std::array<double, 3>& before,
                                        int width, int height);

// Exchanges the rows of a plane top for bottom.
void FlipRows(std::span<float> plane, int width, int height);

} // namespace halvorn::RcAstro
