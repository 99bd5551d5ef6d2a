/*
 * Writes an edge as one line of text; doubled braces in the format print as single ones.
 */
#include "workflow/graph/Edge.h"

#include <fmt/format.h>

namespace halvorn {

std::string Edge::ToString() const {
    return fmt::format("Edge {{ From = {}, Port = {} }}", From, Port);
}

} // namespace halvorn
