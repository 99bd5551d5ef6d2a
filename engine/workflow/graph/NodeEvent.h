#pragma once

#include "workflow/graph/NodeState.h"

#include <functional>
#include <string>

namespace halvorn {

// One report of a running workflow: the step, its state at that moment, how far it has come (0 to 1, or -1 for an
// event that carries only a status text) and a text (empty for an event that carries only a fraction).
struct NodeEvent {
    std::string NodeId;
    NodeState State = NodeState::NotRun;
    double Fraction = 0;
    std::string Text;

    bool operator==(const NodeEvent&) const = default;
    std::string ToString() const;
};

// Receives the events of a run as they happen, from the runner's thread or a worker; may be empty.
using NodeEventReceiver = std::function<void(const NodeEvent& event)>;

} // namespace halvorn
