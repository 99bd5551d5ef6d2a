#pragma once

#include "edit/EditLayer.h"
#include "process/SpccGainFits.h"
#include "process/SpccOptions.h"
#include "sky/PlateSolution.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// What a star colour calibration made and how: the new layers, the stars behind the gains, the measured ratios,
// the gains, the mode used and why the catalogue road was left, if it was.
struct StarColorCalibrationResult {
    std::shared_ptr<const EditLayer> Sky{};
    std::shared_ptr<const EditLayer> Stars{}; // none when no stars layer was given
    int StarCount = 0;
    double RedRatio = 0;
    double BlueRatio = 0;
    double RedGain = 1;
    double BlueGain = 1;
    ColorCalibrationMode UsedMode = ColorCalibrationMode::StellarLocus;
    double ScatterPercent = 0;
    std::optional<PlateSolution> SolvedPlate{};
    std::shared_ptr<const std::vector<SpccStarMatch>> Matches{}; // catalogue modes only
    std::optional<std::string> FallbackReason{};

    // The lines shown after a calibration, joined by "\n", numbers with a full stop whatever the culture. Missing
    // options are the defaults with the mode used.
    std::string FormatReport(const std::optional<SpccOptions>& options) const;
};

} // namespace halvorn
