/*
 * Prepares a finished mosaic step for fine-tuning and writes the result back into its workflow.
 * SetupFor gathers the step's mosaic and options, and its Apply callback later replaces the output
 * planes, stored trims and note together.
 */
#include "viewmodels/mosaic/MosaicFineTune.h"

#include "workflow/graph/WorkPicture.h"
#include "workflow/graph/Workflow.h"

#include <fmt/format.h>

#include <memory>
#include <utility>

namespace halvorn::app::MosaicFineTune {

// Four panels with one trimmed give "4 panels · 9000×6000 · 1 panel fine-tuned". A result without
// a layout counts 0 panels.
std::string Note(const MosaicResult& result, std::size_t trimmedPanels) {
    const std::size_t panels = result.Layout ? result.Layout->Panels.size() : 0;
    std::string note = fmt::format("{} panels · {}×{}", panels, result.Width, result.Height);
    if (trimmedPanels > 0) {
        note += fmt::format(" · {} panel{} fine-tuned", trimmedPanels, trimmedPanels == 1 ? "" : "s");
    }
    return note;
}

std::optional<MosaicSetup> SetupFor(Workflow& workflow, std::string_view stepId, std::filesystem::path scratch,
                                    const NumberCulture& culture, std::function<void(const std::string&)> written) {
    const WorkNode& node = workflow.Node(stepId);
    const MosaicOptions* options = node.Options.As<MosaicOptions>();
    // Without mosaic options and a "main" output that holds a mosaic there is nothing to tune, and
    // the caller gets no setup.
    if (options == nullptr || !node.Outputs)
        return std::nullopt;
    const auto main = node.Outputs->find("main");
    if (main == node.Outputs->end() || !main->second || !main->second->Mosaic())
        return std::nullopt;
    const std::shared_ptr<const MosaicResult> mosaic = main->second->Mosaic();

    MosaicSetup setup;
    setup.ScratchFolder = std::move(scratch);
    setup.StepResult = *mosaic;
    setup.StepOptions = *options;
    // The workflow is held by reference and must outlive the setup. The id is copied because
    // stepId is just a view, and the shared pointer keeps the mosaic alive.
    setup.Apply = [&workflow, id = std::string(stepId), stepOptions = *options, mosaic, culture,
                   written = std::move(written)](const std::vector<std::vector<float>>& planes,
                                                 const std::vector<MosaicPanelTrim>& trims) {
        // Starts from the options as they were when the setup was made, so repeated calls replace
        // the trims instead of adding to them.
        MosaicOptions kept = stepOptions;
        kept.PanelTrims = trims.empty() ? std::nullopt : std::optional(trims);
        const std::string note = Note(*mosaic, trims.size());
        workflow.UpdateOutputInPlace(id, planes, StepOptions::Of(kept, culture), note);
        if (written)
            written(note);
    };
    return setup;
}

} // namespace halvorn::app::MosaicFineTune
