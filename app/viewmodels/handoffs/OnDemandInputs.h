#pragma once

#include "viewmodels/records/ChosenMasters.h"
#include "workflow/recipes/WorkflowInputs.h"

#include <QPointer>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorn {
class OutsideTools;
struct NumberCulture;
}

namespace halvorn::app {

class HandOffsPanel;
class UiDispatcher;

// The inputs of a target's workflows that make their stacks the first time a step asks and reuse them after: a
// filter's stack, the colour camera's broadband and dual-band stacks (split into the line and OIII) and the colour
// picture of a palette, and a mosaic's filter with every panel stacked on demand and stitched on the window's first
// canvas. Each runs on the runner's thread, hands the stacking to the UI thread (one stack at a time,
// refused while the main window is busy) and waits for it with the run's token; reading and splitting the stack
// stay on the runner's thread. The sessions are found again by target at each request, as the scan may have
// rebuilt them.
class OnDemandInputs {
public:
    struct Setup {
        std::string Target{};
        std::vector<std::string> PanelTargets{};
        std::optional<std::map<char, ChosenMasters>> Masters{};
        bool StackAgain = false;
    };

    OnDemandInputs(HandOffsPanel& handOffs, UiDispatcher& ui, const NumberCulture& culture, Setup setup);

    // The providers; CameraStack, DualBand and DualBandSii only when the target has such frames, MosaicFilter only
    // for two panels or more. The outside tools (may be none: the panels are flattened by the program's own
    // method) must outlive the providers.
    WorkflowInputs Inputs(bool camera, bool dualBand, bool dualBandSii, std::size_t panelCount,
                          const OutsideTools* tools) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace halvorn::app
