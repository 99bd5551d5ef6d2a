#pragma once

#include <string>

namespace halvorn {

// What the last run of a workflow step did with it.
enum class NodeState {
    NotRun = 0,
    Running = 1,
    Done = 2,
    Skipped = 3, // passed its input through unchanged
    Failed = 4,
};

// Where a workflow step comes from; decides how its body is run (an input's body runs on the caller's thread).
enum class NodeKind {
    Input = 0,   // a stack or picture provider
    Tool = 1,    // an outside tool
    Process = 2, // a built-in process
    Result = 3,  // the final step
};

std::string ToString(NodeState state);
std::string ToString(NodeKind kind);

} // namespace halvorn
