#pragma once

#include "process/StarColorCalibrationResult.h"
#include "process/StatusReceivers.h"

#include <optional>
#include <stop_token>

namespace halvorn {

class GaiaConeQuery;
class PictureSolver;
struct NumberCulture;

// White-balances a linear colour picture by its stars: their measured colours are fitted to the Gaia DR3 colours
// of the same stars (found through the plate, solved when missing), or to the stellar locus when there is no
// plate, no star database, no catalogue answer or too few matches, and the red and blue planes scaled. The solver
// may be none (no star database).
class StarColourCalibrator {
public:
    StarColourCalibrator(const PictureSolver* solver, const GaiaConeQuery& catalogue, const NumberCulture& culture)
        : m_solver(solver), m_catalogue(catalogue), m_culture(culture) {}

    // None when the picture (or the stars layer) has not three planes, is under 32 pixels, has no usable sky or
    // fewer than 20 measured stars. Throws Cancelled when stop is requested; the inputs are never changed.
    std::optional<StarColorCalibrationResult> Calibrate(const EditLayer& picture, const EditLayer* stars,
                                                        int previewSize, std::optional<PlateSolution> plate,
                                                        std::optional<SpccOptions> options,
                                                        const StatusReceiver& status, std::stop_token stop) const;

private:
    const PictureSolver* m_solver;
    const GaiaConeQuery& m_catalogue;
    const NumberCulture& m_culture;
};

} // namespace halvorn
