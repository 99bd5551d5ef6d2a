/*
 * Runs the star colour calibration as one job on values captured at the call: both layers, the
 * plate, the options and the catalogue settings. The job ends in one of two UiSteps. Without a
 * result it leaves the layers alone and shows why; with one it installs the calibrated layers,
 * records a step and shows a summary. The helpers above the method word these outcomes, and the
 * summary goes by the mode the calibrator reports as used, not by the one asked for.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "process/StarColourCalibrator.h"
#include "process/tools/OutsideTools.h"

#include <string_view>

// The star colour calibration of both layers, by the catalogue or the stellar locus.
namespace halvorn::app {
namespace {

// Used only in the failure texts: changing it alters the words, not what the calibrator accepts.
constexpr int FewestStars = 20;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString FailureOf(bool withoutStars, const std::string& stem) {
    // The suffix is compared in lower case, so "M31_Starless" matches as well. It counts only when
    // no Stars layer was given; with one, the general text below is used.
    if (withoutStars && ToAsciiLower(stem).ends_with("_starless")) {
        return QStringLiteral("Cannot calibrate star colors on a starless image without its Stars layer (at least %1 "
                              "unsaturated stars are needed). Keep the companion *_stars.fits file beside this file "
                              "or calibrate before removing stars.")
            .arg(FewestStars);
    }
    return QStringLiteral("Too few unsaturated stars to measure (at least %1 are needed). If the stars were already "
                          "removed, calibrate before removing stars or load a Stars layer.")
        .arg(FewestStars);
}

QString SummaryOf(const StarColorCalibrationResult& result) {
    const QString gains = QStringLiteral("red \u00d7%1, blue \u00d7%2")
                              .arg(QString::number(result.RedGain, 'f', 3), QString::number(result.BlueGain, 'f', 3));
    switch (result.UsedMode) {
    case ColorCalibrationMode::Spcc:
    case ColorCalibrationMode::Pcc:
        return QStringLiteral("%1 from %2 Gaia DR3 stars (scatter %3%) \u00b7 %4")
            .arg(result.UsedMode == ColorCalibrationMode::Spcc ? QStringLiteral("SPCC") : QStringLiteral("PCC"))
            .arg(result.StarCount)
            .arg(QString::number(result.ScatterPercent, 'f', 1), gains);
    default: break;
    }
    // An absent or empty reason takes the plain wording below, which avoids an empty pair of
    // brackets.
    if (result.FallbackReason && !result.FallbackReason->empty()) {
        // The reason and the gains go in through one arg call, which fills both places in a single
        // pass, so a percent sign followed by a digit inside the reason is not taken for a
        // placeholder.
        return QStringLiteral("Stellar locus from %1 stars (%2) \u00b7 %3")
            .arg(result.StarCount)
            .arg(Q(*result.FallbackReason), gains);
    }
    return QStringLiteral("Stellar locus from %1 stars \u00b7 %2").arg(result.StarCount).arg(gains);
}

// The calibration's layers are new and held by nothing else, so the editor may keep them as its own.
std::shared_ptr<EditLayer> Owned(const std::shared_ptr<const EditLayer>& layer) {
    // The cast shares ownership with the result and copies no pixels. Use it only on layers the
    // calibration has just made.
    return std::const_pointer_cast<EditLayer>(layer);
}

} // namespace

void EditorViewModel::CalibrateStarColorsAsync() {
    if (m_busy) {
        return;
    }
    m_canvasTools->SetPickingBackground(false);
    GaiaConeQuery::Options catalogue;
    catalogue.Hosts = m_outsideTools->Tools()->GaiaHosts();
    catalogue.DataFolder = m_services.CatalogueCache;
    RunAsync(QStringLiteral("Calibrating star colors"),
             [this, picture = m_pipeline->Layer(), stars = m_pipeline->Stars(), plate = m_source.Plate,
              options = m_colour->ToOptions(), solver = m_services.Solver, catalogue, culture = m_services.Culture,
              stem = m_source.FileStem](const ProgressReporter&, const MessageReporter& message,
                                        std::stop_token stop) -> UiStep {
                 // Declared before the calibrator that is given it, so it is destroyed after it.
                 const GaiaConeQuery query(catalogue);
                 const StarColourCalibrator calibrator(solver.get(), query, culture);
                 std::optional<StarColorCalibrationResult> result;
                 try {
                     result = calibrator.Calibrate(
                         *picture, stars.get(), PreviewSize, plate, options,
                         [&message](std::string_view text) { message(std::string(text)); }, stop);
                 } catch (const Cancelled&) {
                     throw OperationCancelled();
                 }
                 StopIfAsked(stop);
                 if (!result) {
                     // The stars pointer captured at the call decides the wording; the failure
                     // goes both to the card's advisory and to the status line.
                     return [this, failure = FailureOf(!stars, stem)] {
                         m_colour->SetNote(QString());
                         m_colour->SetAdvisory(failure);
                         SetStatus(failure, true);
                     };
                 }
                 return [this, result = std::move(*result), stars, options] {
                     const QString summary = SummaryOf(result);
                     m_colour->SetAdvisory(QString());
                     m_colour->SetNote(Q(result.FormatReport(options)));
                     // When the calibration returns no stars, the captured Stars layer goes back
                     // in, which may be null.
                     SetLayers(Owned(result.Sky), result.Stars ? Owned(result.Stars) : stars, m_starsFromThis,
                               m_starsFrom);
                     // The prefix follows the Stars layer the run was given, not whether the
                     // result holds one.
                     Record((stars ? QStringLiteral("Picture + Stars: ") : QStringLiteral("Picture: ")) + summary,
                            std::nullopt);
                     SetStatus(summary + QStringLiteral(". Undo to go back."), false);
                 };
             });
}

} // namespace halvorn::app
