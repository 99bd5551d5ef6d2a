#pragma once

#include <string>

namespace halvorn {

// Where one input picture of a workflow step comes from: the output port Port ("main", "stars", "rgb") of the step
// whose id is From.
struct Edge {
    std::string From;
    std::string Port = "main";

    bool operator==(const Edge&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
