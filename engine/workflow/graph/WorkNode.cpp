/*
 * Finds a step's input edges by port name with a linear search, which leaves the ports in
 * insertion order.
 */
#include "workflow/graph/WorkNode.h"

namespace halvorn {

void WorkNode::SetInput(const std::string& port, Edge edge) {
    for (auto& [name, existing] : Inputs) {
        if (name == port) {
            existing = std::move(edge);
            return;
        }
    }
    Inputs.emplace_back(port, std::move(edge));
}

// The pointer leads into Inputs, so adding a port through SetInput may invalidate it.
const Edge* WorkNode::InputOf(const std::string& port) const {
    for (const auto& [name, edge] : Inputs) {
        if (name == port) {
            return &edge;
        }
    }
    return nullptr;
}

} // namespace halvorn
