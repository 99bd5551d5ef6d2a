#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {
class Workflow;
}

namespace halvorn::app {

// The hand-over between a workflow's stitch step and the mosaic window in fine-tune mode.
namespace MosaicFineTune {

// The fine-tune setup of a step that has stitched a mosaic (its options are the mosaic's and its "main" picture
// keeps the mosaic result), or none. Its write-back replaces the step's picture with the trimmed planes in place,
// keeps the trims in the step's options and a note, and then tells `written` the note; the step is not run again.
// The workflow must outlive the window's model.
std::optional<MosaicSetup> SetupFor(Workflow& workflow, std::string_view stepId, std::filesystem::path scratch,
                                    const NumberCulture& culture, std::function<void(const std::string& note)> written);

// "4 panels · 9000×6000", then " · 2 panels fine-tuned" when panels were trimmed.
std::string Note(const MosaicResult& result, std::size_t trimmedPanels);

} // namespace MosaicFineTune
} // namespace halvorn::app
