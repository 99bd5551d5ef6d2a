/*
 * Writes an event as one line of text, with its state by name.
 */
#include "workflow/graph/NodeEvent.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

namespace halvorn {

std::string NodeEvent::ToString() const {
    // The namespace is needed because the member ToString hides the free function for NodeState
    // here.
    return fmt::format("NodeEvent {{ NodeId = {}, State = {}, Fraction = {}, Text = {} }}", NodeId,
                       halvorn::ToString(State), FormatRoundTrip(Fraction), Text);
}

} // namespace halvorn
