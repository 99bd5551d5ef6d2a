/*
 * Turns step states and kinds into their enumerator names.
 */
#include "workflow/graph/NodeState.h"

namespace halvorn {

std::string ToString(NodeState state) {
    switch (state) {
    case NodeState::NotRun: return "NotRun";
    case NodeState::Running: return "Running";
    case NodeState::Done: return "Done";
    case NodeState::Skipped: return "Skipped";
    case NodeState::Failed: return "Failed";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "NotRun";
}

std::string ToString(NodeKind kind) {
    switch (kind) {
    case NodeKind::Input: return "Input";
    case NodeKind::Tool: return "Tool";
    case NodeKind::Process: return "Process";
    case NodeKind::Result: return "Result";
    }
    // A kind outside the enumeration reads as a built-in process.
    return "Process";
}

} // namespace halvorn
