/*
 * Runs a calibration from start to end: it measures star colours, obtains a red and a blue gain
 * and builds the scaled layers. The gains come from a chain of attempts, first a plate, then a
 * catalogue cone, then a catalogue fit; the step that fails records a reason and leaves the
 * stellar locus fit to supply them. The star samples are measured once, before the chain, and feed
 * both fits. The object holds only a pointer and references, so the solver, the catalogue and the
 * culture must outlive it.
 */
#include "process/StarColourCalibrator.h"

#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "process/PictureSolver.h"
#include "process/StarColourMeasure.h"
#include "process/StarColourScaling.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn {

namespace {

constexpr std::size_t FewestCatalogueStars = 8;
constexpr std::size_t FewestMatches = 12;
// Half the diagonal just reaches the corners of the field, so 0.55 adds a tenth: a 3° by 4° field
// has a diagonal of 5° and a radius of 2.75°.
constexpr double ConeShare = 0.55;

void Report(const StatusReceiver& status, std::string_view text) {
    if (status) {
        status(text);
    }
}

// A plate solved on a frame of other proportions (before a crop, say) does not place this picture's stars.
bool Fits(const PlateSolution& plate, int width, int height) {
    // Compares the scale on both axes, so a resized frame passes and a crop of another shape does
    // not. For a plate of 6000 x 4000, a 3000 x 2000 picture gives 0.5 and 0.5, while 3000 x 3000
    // gives 0.5 and 0.75, far over the 2 % allowed.
    const double w = width;
    const double h = height;
    return plate.HasWcs() && std::abs(w / plate.SensorWidth - h / std::max(1, plate.SensorHeight)) <
                                 0.02 * w / std::max(1, plate.SensorWidth);
}

} // namespace

std::optional<StarColorCalibrationResult> StarColourCalibrator::Calibrate(
    const EditLayer& picture, const EditLayer* stars, int previewSize, std::optional<PlateSolution> plate,
    std::optional<SpccOptions> givenOptions, const StatusReceiver& status, std::stop_token stop) const {
    if (picture.PlaneCount() != 3 || (stars != nullptr && stars->PlaneCount() != 3)) {
        return std::nullopt;
    }
    const SpccOptions options = givenOptions.value_or(SpccOptions{});
    const EditLayer& measured = stars != nullptr ? *stars : picture;
    const int width = measured.Width();
    const int height = measured.Height();

    Report(status, "Measuring unsaturated stars across the frame…");
    // Taken from the picture even when a stars layer is measured, so the detection threshold
    // follows the noise of the picture.
    const StarColorCalibration::SkyNoise sky =
        StarColorCalibration::SkyOf(picture.Planes(), picture.Width(), picture.Height());
    const std::optional<std::vector<StarColorSample>> samples = StarColorCalibration::MeasureStarList(
        measured.Planes(), width, height, measured.IsStars(), sky.Sky, sky.Noise, stop);
    if (!samples || samples->size() < StarColorCalibration::FewestStars) {
        return std::nullopt;
    }
    StarColorCalibrationResult result;
    std::vector<double> red;
    std::vector<double> blue;
    for (const StarColorSample& sample : *samples) {
        red.push_back(sample.Rg);
        blue.push_back(sample.Bg);
    }
    result.RedRatio = NanOrder::UpperMedian(std::span<double>(red));
    result.BlueRatio = NanOrder::UpperMedian(std::span<double>(blue));
    // A plate of the wrong shape counts as none, which lets the solver try below.
    if (plate && !Fits(*plate, width, height)) {
        plate.reset();
    }
    result.StarCount = static_cast<int>(samples->size());

    bool fitted = false;
    if (options.Mode != ColorCalibrationMode::StellarLocus) {
        const bool database = m_solver != nullptr && m_solver->IsAvailable();
        if (!plate && database) {
            Report(status, "Plate-solving the star field for Gaia DR3 matching…");
            const std::vector<std::span<const float>> planes(measured.Planes().begin(), measured.Planes().end());
            plate = m_solver->SolvePicture(planes, width, height);
        }
        if (!plate || !plate->HasWcs()) {
            result.FallbackReason = database ? "frame could not be plate-solved; used Planckian stellar locus"
                                             : "star database not loaded; used Planckian stellar locus";
        } else {
            result.SolvedPlate = plate;
            const double radius = ConeShare * std::hypot(plate->FovWidthDeg, plate->FovHeightDeg);
            Report(status, fmt::format("Querying Gaia DR3 spectrophotometric catalog ({}°, {}°)…",
                                       m_culture.Format(plate->RaDeg, "0.00"),
                                       m_culture.Format(plate->DecDeg, "+0.00;-0.00")));
            const GaiaConeQuery::Answer cone = m_catalogue.Fetch(plate->RaDeg, plate->DecDeg, radius, stop);
            if (cone.Stars.size() < FewestCatalogueStars) {
                result.FallbackReason = "Gaia DR3 catalog unreachable; used Planckian stellar locus";
            } else {
                const CatalogGainFit fit =
                    SpccCalibration::FitCatalogGains(*samples, *plate, cone.Stars, width, height, options);
                // Ok is tested first, so Matches is followed only after a fit that succeeded.
                if (!fit.Ok || fit.Matches->size() < FewestMatches) {
                    result.FallbackReason = "too few Gaia DR3 stars matched in the field; used Planckian stellar locus";
                } else {
                    result.RedGain = fit.RedGain;
                    result.BlueGain = fit.BlueGain;
                    result.ScatterPercent = fit.ScatterPercent;
                    // From here the count means matched stars, no longer all the measured ones.
                    result.StarCount = static_cast<int>(fit.Matches->size());
                    result.Matches = fit.Matches;
                    result.UsedMode = options.Mode;
                    fitted = true;
                }
            }
        }
    }
    // On this path UsedMode still has its default, StellarLocus.
    if (!fitted) {
        const ColourGains gains = SpccCalibration::FitStellarLocusGains(*samples, options);
        result.RedGain = gains.RedGain;
        result.BlueGain = gains.BlueGain;
    }
    // A stop during the solve or the query can look like a failed step; checking here keeps a
    // fallback reached that way from being returned as a result.
    if (stop.stop_requested()) {
        throw Cancelled();
    }
    Report(status, "Applying calibrated colour gains to linear planes…");
    result.Sky = std::make_shared<const EditLayer>(StarColorCalibration::Scaled(
        picture, result.RedGain, result.BlueGain, previewSize, options.NeutralizeBackground));
    if (stars != nullptr) {
        // The same gains as for the picture, so both layers keep one colour balance. Neutralising
        // is off because a stars layer has its sky at 0.
        result.Stars = std::make_shared<const EditLayer>(
            StarColorCalibration::Scaled(*stars, result.RedGain, result.BlueGain, previewSize, false));
    }
    return result;
}

} // namespace halvorn
