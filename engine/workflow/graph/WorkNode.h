#pragma once

#include "workflow/graph/Edge.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/graph/NodeState.h"
#include "workflow/graph/StepOptions.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

// One step of a workflow: where its input pictures come from (ports kept in the order they were added), its
// settings, its body and what its last run left (state, outputs, freshness stamp). Built by the recipes; the
// runner changes only the run's fields.
struct WorkNode {
    // The step's body: gives its output pictures by port. Errors fail the step; Cancelled stops the run.
    using Body = std::function<PictureMap(NodeRun& run, const StepOptions& options)>;
    using PortEdges = std::vector<std::pair<std::string, Edge>>;

    std::string Id;
    std::string Title;
    std::string Description;
    std::optional<std::string> Tool; // "bxt", "nxt", "sxt" for outside tools, "gradient" on gradient steps
    PortEdges Inputs;
    StepOptions Options;
    Body Run;
    // The program's own way of doing an outside tool's step, run instead when that tool cannot run here; none: the
    // step is skipped then.
    Body BuiltIn;
    // The kind of review shown while a run is paused before this step ("crop", "gradient", "blend"), or none.
    std::optional<std::string> Review;
    NodeKind Kind = NodeKind::Input;
    bool Optional = false;
    bool Enabled = true;
    bool PauseBefore = false;
    bool CanPauseAfter = false;
    bool PauseAfter = false;

    NodeState State = NodeState::NotRun;
    std::optional<std::string> Error;
    std::string Note;
    std::optional<PictureMap> Outputs;
    std::optional<std::string> Stamp;
    int Revision = 0;
    double Seconds = 0; // run time of the last completed run

    // Adds (or replaces) the edge of a port, keeping the ports' order.
    void SetInput(const std::string& port, Edge edge);
    // The edge of a port, or null.
    const Edge* InputOf(const std::string& port) const;
    bool HasInput(const std::string& port) const { return InputOf(port) != nullptr; }
    // Switched off: optional and not enabled.
    bool IsSwitchedOff() const { return Optional && !Enabled; }
};

} // namespace halvorn
