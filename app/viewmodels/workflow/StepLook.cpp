/*
 * Puts a workflow step into words: its state with a colour, the program behind it, and its
 * duration. StepLook::Of tests the states in a fixed order and the first match wins. SecondsText
 * also serves the run carousel, so a change to its format shows there too.
 */
#include "viewmodels/workflow/StepLook.h"

#include "mosaic/MosaicOptions.h"
#include "process/GradientOptions.h"
#include "process/tools/ToolRouting.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn::app {
namespace {

constexpr const char* Amber = "#E3B341";
constexpr const char* Red = "#F85149";
constexpr const char* Green = "#3FB950";
constexpr const char* Grey = "#8B949E";

// Used when no OutsideTools is at hand; an id not listed comes back as it is.
std::string PlainToolName(const std::string& id) {
    if (id == "bxt") return "BlurXTerminator";
    if (id == "nxt") return "NoiseXTerminator";
    if (id == "sxt") return "StarXTerminator";
    return id;
}

} // namespace

StepLook StepLook::Of(const Workflow& workflow, const WorkNode& node) {
    if (node.State == NodeState::Running) return {"Running…", Amber};
    if (node.State == NodeState::Failed) return {"Failed", Red};
    if (node.IsSwitchedOff()) return {"Off", Grey};
    // Freshness is tested before the outputs, so outputs that reach the line below are known to be
    // stale.
    if (workflow.IsFresh(node)) {
        // A fresh step that was skipped reads "Off" like a switched-off one, but in green.
        return {node.State == NodeState::Skipped ? "Off" : "Done · " + SecondsText(node.Seconds), Green};
    }
    if (node.Outputs) return {"Out of date", Amber};
    return {"Not run", Grey};
}

std::string OriginText(const WorkNode& node, const OutsideTools* tools) {
    switch (node.Kind) {
    case NodeKind::Input:
        return node.Options.As<MosaicOptions>() ? "Veldrin Mosaic Stitcher" : "From the target's frames";
    case NodeKind::Tool: {
        const std::string id = node.Tool.value_or("");
        // Without `tools` this cannot be decided, and the outside program's name is given.
        if (tools && node.BuiltIn && !ToolRouting::CanRun(id, *tools)) {
            return "Veldrin (built-in)"; // its outside program cannot run here
        }
        const std::string name = tools ? ToolRouting::NameOf(id, *tools) : PlainToolName(id);
        return name.ends_with("XTerminator") ? "RC-Astro " + name : name;
    }
    case NodeKind::Process: {
        const GradientOptions* gradient = node.Options.As<GradientOptions>();
        return gradient && gradient->UsesGraXpert() ? "GraXpert" : "Veldrin";
    }
    case NodeKind::Result:
        return "The editor";
    }
    return "Veldrin";
}

std::string SecondsText(double seconds) {
    // Rounds halves away from zero before formatting: 3.25 becomes 3.3, where formatting alone
    // would give 3.2.
    const double tenths = std::round(seconds * 10) / 10;
    std::string text = fmt::format("{:.1f}", tenths);
    // Whole seconds lose their decimal: 12.04 becomes "12.0" and then "12 s".
    if (text.ends_with(".0")) {
        text.resize(text.size() - 2);
    }
    return text + " s";
}

} // namespace halvorn::app
