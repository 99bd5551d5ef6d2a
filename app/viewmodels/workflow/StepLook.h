#pragma once

#include "workflow/graph/Workflow.h"

#include <string>

namespace halvorn {
class OutsideTools;
}

namespace halvorn::app {

// How a step's state reads on its card and in the step panel, with the colour of that text.
struct StepLook {
    std::string Text;
    std::string Colour;

    static StepLook Of(const Workflow& workflow, const WorkNode& node);
};

// Who does a step's work: "From the target's frames", the outside program's name, "Veldrin", "GraXpert",
// "The editor". Without the outside tools the tool's own name stands.
std::string OriginText(const WorkNode& node, const OutsideTools* tools);

// Seconds as "4.2 s", "4 s": one decimal, dropped when it is zero.
std::string SecondsText(double seconds);

} // namespace halvorn::app
