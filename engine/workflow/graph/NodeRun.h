#pragma once

#include "workflow/graph/WorkPicture.h"

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvorn {

// Pictures under port names ("main", "in", "stars", "rgb").
using PictureMap = std::map<std::string, std::shared_ptr<WorkPicture>>;

// What a workflow step's body receives: its gathered input pictures, receivers of its progress (0 to 1) and status
// texts (both may be called from any thread; each becomes an event of the step), a note it may leave for the
// user, and the run's stop token.
struct NodeRun {
    PictureMap Inputs;
    std::function<void(double fraction)> Progress;
    std::function<void(std::string_view text)> Status;
    std::string Note;
    std::stop_token Token;
};

} // namespace halvorn
