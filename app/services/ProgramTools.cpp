/*
 * Carries the saved paths and choices into the object that handles the outside programs. Building
 * it and refreshing it go through the same function, so a newly added setting needs copying in one
 * place only.
 */
#include "services/ProgramTools.h"

#include "process/tools/ToolChoice.h"
#include "settings/AppSettings.h"

namespace halvorn::app {

std::shared_ptr<OutsideTools> ProgramToolsOf(const AppSettings& settings, ProgramSearchRoots roots) {
    auto tools = std::make_shared<OutsideTools>(std::move(roots));
    TakeProgramSettings(*tools, settings);
    return tools;
}

void TakeProgramSettings(OutsideTools& tools, const AppSettings& settings) {
    tools.SetRcAstroCustomPath(settings.RcAstroPath);
    tools.SetStarNetCustomPath(settings.StarNetPath);
    tools.SetDeepSnrCustomPath(settings.DeepSnrPath);
    tools.SetStarRemovalChoice(ToolChoiceFromText(settings.StarRemoval));
    tools.SetNoiseReductionChoice(ToolChoiceFromText(settings.NoiseReduction));
}

} // namespace halvorn::app
