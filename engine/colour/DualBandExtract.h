#pragma once

#include <span>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

// What splitting a dual-band colour stack gives: the line from red and OIII from green and blue, both on one
// pedestal, with their noise and a note for the user.
struct DualBandPlanes {
    std::vector<float> Line;
    std::vector<float> Oiii;
    double LineSigma = 0; // the red plane's noise
    double OiiiSigma = 0; // the noise of the OIII mix, in green-plane units
    std::string Note;

    bool operator==(const DualBandPlanes&) const = default;
    std::string ToString() const;
};

// A one-shot colour camera behind a dual-band filter records one line (Ha, or SII) in red and OIII in green and
// blue: the three planes become two mono planes, OIII mixed from green and blue by their noise with the line's leak
// into them taken out. Planes are width x height, bottom-up; 0, infinities and NaN are no data.
namespace DualBandExtract {

// Fails with std::invalid_argument for other than three planes and InvalidOperation when the sky noise cannot be
// measured.
DualBandPlanes Split(std::span<const std::span<const float>> planes, int width, int height,
                     const std::string& lineName, const NumberCulture& culture);

// Separate green and blue OIII planes joined by their noise on the green sky, with the mix's noise; the green plane
// as it is when a noise cannot be measured.
std::pair<std::vector<float>, double> CombineOiiiPlanes(std::span<const float> green, std::span<const float> blue,
                                                        int width, int height);

// The factor that brings blue OIII signal to the green scale: the median ratio of pixels bright in both, clamped to
// 0.25..4; 1 with fewer than 200 of them.
double BlueToGreen(std::span<const float> green, std::span<const float> blue, double greenSky, double greenNoise,
                   double blueSky, double blueNoise, std::size_t pixels);

} // namespace DualBandExtract
} // namespace halvorn
