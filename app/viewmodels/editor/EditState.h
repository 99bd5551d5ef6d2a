#pragma once

#include "edit/EditLayer.h"
#include "edit/LayerLook.h"
#include "edit/StampPatch.h"
#include "stores/projects/ProjectStep.h"
#include "viewmodels/editor/HistorySpill.h"
#include "viewmodels/editor/ProjectStepLayers.h"

#include <QDateTime>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

// One step of the editor's history: the layers and looks on screen after a change. Layers are shared with the
// pipeline and with neighbouring steps and compared by identity; a step whose pixels were let go holds none and is
// read back from its scratch files, or rebuilt from a kept neighbour through the stamp patches between them, when
// there is such a chain.
struct EditState {
    std::string Text{};                   // the step's text as the history shows it
    std::optional<std::string> Key{};     // a look change's merging key ("look0:brightness"); none for other steps
    std::shared_ptr<EditLayer> Picture{}; // none once its pixels were let go
    std::shared_ptr<EditLayer> Stars{};   // none without a stars layer, or once let go
    // The layers in scratch files once they were let go from memory (shared by the steps that held them); none
    // for a step never let go, a stamp step, or when they could not be spilled.
    std::shared_ptr<HistorySpill::Spilled> Spilled{};
    // The layers in the project's files, for a reopened project's past step; none otherwise.
    std::shared_ptr<ProjectStepLayers> Kept{};
    // A reopened project's stamp step: the files its patch was read from, relative to the project's folder.
    std::optional<ProjectStep::Stamp> KeptStroke{};
    std::string StarsFrom{};
    bool StarsFromThis = false;
    std::array<LayerLook, 2> Looks{};  // the picture look and the stars look of the step
    std::optional<StampPatch> Patch{}; // a stamp stroke's rectangle before and after
    bool StampedStars = false;         // the stamp painted the stars layer (else the picture layer)
    bool SameLayers = false;           // the very layers of the step before (a look change, a stroke in place)
    QDateTime Time{};                  // when the step was taken, local time, as the history shows it
    std::chrono::steady_clock::time_point Taken{}; // the same moment on the steady clock, for merging
    std::uint64_t Serial = 0; // the step's own number: a merged look change counts as a new step
};

} // namespace halvorn::app
