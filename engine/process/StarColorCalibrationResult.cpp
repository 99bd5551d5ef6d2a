/*
 * Turns the stored numbers of a finished calibration into a plain text report, one fact per line.
 * The wording branches on the mode that was used, on whether star matches are present and on the
 * mode in the options. The result itself is only read, and its fractional numbers go through the
 * invariant culture.
 */
#include "process/StarColorCalibrationResult.h"

#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "process/SpccColourModel.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn {

namespace {

// Gains within 4.5 % of 1 change the picture little; a gain read as 1.045 (stored a hair below it) is not within.
constexpr double SubtleGainShift = 0.045 - 1e-12;

// Percent change with an explicit sign: a gain of 1.2 gives "+20.0" and 0.95 gives "-5.0".
std::string Shift(double gain) {
    return NumberCulture::Invariant().Format((gain - 1) * 100, "+0.0;-0.0;0.0");
}

} // namespace

std::string StarColorCalibrationResult::FormatReport(const std::optional<SpccOptions>& given) const {
    const NumberCulture& culture = NumberCulture::Invariant();
    const SpccOptions options = given.value_or(SpccOptions{.Mode = UsedMode});
    std::string report = "Method: " + SpccCalibration::ModeName(UsedMode);
    if (FallbackReason && !FallbackReason->empty()) {
        report += " (" + *FallbackReason + ")";
    }
    const bool catalogue = UsedMode == ColorCalibrationMode::Spcc || UsedMode == ColorCalibrationMode::Pcc;
    // Without matches even a catalogue mode gets the plain star line below, as there would be no
    // colours to take a median of.
    if (catalogue && Matches && !Matches->empty()) {
        // A copy, because the median is taken over a mutable span while the matches are shared and
        // const.
        std::vector<double> colours;
        for (const SpccStarMatch& match : *Matches) {
            colours.push_back(match.BpRp);
        }
        report += fmt::format("\nStars: {} Gaia DR3 stars matched · scatter {}% · median BP−RP {} mag", StarCount,
                              culture.Format(ScatterPercent, "0.0"),
                              culture.Format(NanOrder::UpperMedian(std::span<double>(colours)), "0.00"));
    } else {
        report += fmt::format("\nStars: {} unsaturated field stars measured", StarCount);
    }
    report += fmt::format("\nMeasured before: median R/G = {}, B/G = {}", culture.Format(RedRatio, "0.000"),
                          culture.Format(BlueRatio, "0.000"));
    report += fmt::format("\nApplied gains: Red ×{} ({}%), Green ×1.000, Blue ×{} ({}%)",
                          culture.Format(RedGain, "0.000"), Shift(RedGain), culture.Format(BlueGain, "0.000"),
                          Shift(BlueGain));
    // Looks at the mode in the options, not at UsedMode; the two agree when no options were given.
    if (options.Mode == ColorCalibrationMode::Spcc) {
        report += "\nProfile: " + SpccCalibration::SensorName(options.Sensor) + " · " +
                  SpccCalibration::WhiteReferenceName(options.WhiteReference);
    } else {
        report += "\nWhite ref: " + SpccCalibration::WhiteReferenceName(options.WhiteReference);
    }
    // Both gains must be near 1: red 1.03 with blue 1.06 gets no status line.
    if (std::abs(RedGain - 1) < SubtleGainShift && std::abs(BlueGain - 1) < SubtleGainShift) {
        report += "\nStatus: Picture was already close to calibrated white balance (< 4.5% gain shift), so the "
                  "visual change is subtle.";
    }
    return report;
}

} // namespace halvorn
