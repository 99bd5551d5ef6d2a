#pragma once

#include "mosaic/MosaicPanel.h"
#include "viewmodels/handoffs/MosaicSourceChoice.h"

#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

// One row of the mosaic window's panel list: the engine panel and where it came from, with the two notes the
// list compares the panels by.
struct MosaicPanelItem {
    std::shared_ptr<MosaicPanel> Panel{};
    std::optional<std::string> SourceId{};   // the session target it stands for; none for a file
    std::optional<std::string> TargetName{}; // that target's name; none for a file
    // The target still to be stacked when the mosaic is stitched; the panel until then stands in for it (placed by
    // the target's preview plate or its solved sample frame). None for files and for stacked targets.
    std::optional<MosaicSourceChoice> PendingSource{};
    std::string NoiseNote{};
    std::string DistanceNote{};

    // The panel's title: the target name and filter, or what the caller named it.
    const std::string& Title() const { return Panel->Label; }
    // The panel file's name with its extension; for a target still to be stacked, its subtitle and
    // " · will stack on stitch".
    std::string FileName() const;
};

} // namespace halvorn::app
