#pragma once

#include "Commands.h"

#include "workflow/graph/Workflow.h"

#include <nlohmann/json.hpp>

namespace halvorn {
struct ReviewServices;
}

namespace halvorn::hvtool {

// `review ID [--settings JSON]... [--before B.png] [--after A.png] [--window X,Y,W,H]` of hvtool workflow: the
// review session of the step over its current inputs, one render per --settings (the session's options record by
// field names), the last pair written as PNG files; the session's figures as JSON.
nlohmann::ordered_json ReviewCommand(Workflow& workflow, Arguments words, const ReviewServices& services,
                                     std::stop_token stop);

} // namespace halvorn::hvtool
