#pragma once

#include "process/tools/OutsideTools.h"

#include <memory>

namespace halvorn::app {

struct AppSettings;

// The outside programs' settings as the settings file holds them: the paths chosen for RC-Astro, StarNet2 and
// DeepSNR and the two choices of program for star removal and noise reduction, looked for also under `roots`.
std::shared_ptr<OutsideTools> ProgramToolsOf(const AppSettings& settings, ProgramSearchRoots roots);

// Puts the settings' paths and choices into the tools, so that what was chosen since they were made holds.
void TakeProgramSettings(OutsideTools& tools, const AppSettings& settings);

} // namespace halvorn::app
