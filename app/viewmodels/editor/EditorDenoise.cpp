/*
 * Denoises the active layer, picture or stars, with the built-in wavelet filter or an outside
 * tool. The options, the tool and the texts are fixed as the call starts; the work makes a new
 * layer from the old one's planes, and the returned step puts it in the place of the layer it came
 * from and records the step.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
#include "process/DenoiseOptions.h"
#include "process/WaveletDenoise.h"
#include "process/tools/RcAstroRun.h"

#include <span>
#include <utility>
#include <vector>

namespace halvorn::app {

void EditorViewModel::DenoiseAsync() {
    if (m_busy) {
        return;
    }
    // Kept for the returned step, so the result goes back to the layer it was made from even if
    // the other one has become active meanwhile.
    const bool onStars = StarsActive();
    const DenoiseOptions options = m_denoise->ToOptions();
    const QString toolName = m_outsideTools->DenoiseToolName();
    // Without the full set of controls the history names the strength alone, as in "strength
    // 0.50".
    const std::string settings = m_denoise->Full()
                                     ? options.Describe(m_services.Culture)
                                     : "strength " + m_services.Culture.Format(options.Strength, "0.00");
    const QString stepText = QStringLiteral("%1: %2 · %3")
                                 .arg(onStars ? QStringLiteral("Stars") : QStringLiteral("Picture"), toolName,
                                      QString::fromStdString(settings));
    RunAsync(toolName, [this, onStars, options, toolName, stepText, layer = ActiveLayerData(),
                        builtIn = m_outsideTools->DenoiseIsBuiltIn(), tools = m_outsideTools->Tools()](
                           const ProgressReporter& progress, const MessageReporter& message,
                           std::stop_token stop) -> UiStep {
        // The spans copy no pixels, so they are valid only as long as the captured layer is.
        const std::vector<std::span<const float>> planes(layer->Planes().begin(), layer->Planes().end());
        EditLayer::PlaneList result;
        std::string device;
        try {
            if (builtIn) {
                result = WaveletDenoise::Apply(planes, layer->Width(), layer->Height(), options, progress, stop);
            } else {
                RcResult outside = RcAstro::Run(
                    "nxt", planes, layer->Width(), layer->Height(), options.Arguments(), false, progress,
                    [&message](std::string_view text) { message(std::string(text)); }, *tools, stop, 0);
                // The tool's planes are shared, so they are copied into planes the new layer can
                // own.
                for (const SharedPlane& plane : outside.Planes) {
                    result.push_back(*plane);
                }
                // Stays empty for the built-in filter, which makes the status end in "done."
                // without a device in brackets.
                device = ToAsciiUpper(outside.Device);
            }
        } catch (const Cancelled&) {
            // A Cancelled from either branch leaves as OperationCancelled; other exceptions pass
            // through unchanged.
            throw OperationCancelled();
        }
        StopIfAsked(stop);
        auto denoised = std::make_shared<EditLayer>(std::move(result), layer->Width(), layer->Height(), PreviewSize,
                                                    false);
        return [this, onStars, denoised, toolName, stepText, device] {
            if (onStars) {
                // The untouched layer is read from the pipeline now, not when the work began.
                SetLayers(m_pipeline->Layer(), denoised, m_starsFromThis, m_starsFrom);
            } else {
                SetLayers(denoised, m_pipeline->Stars(), m_starsFromThis, m_starsFrom);
            }
            Record(stepText, std::nullopt);
            SetStatus(device.empty() ? toolName + QStringLiteral(" done.")
                                     : QStringLiteral("%1 done (%2).").arg(toolName, QString::fromStdString(device)),
                      false);
        };
    });
}

} // namespace halvorn::app
