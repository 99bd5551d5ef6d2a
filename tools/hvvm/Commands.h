#pragma once

#include "Session.h"

#include <string_view>

namespace halvorn::hvvm {

struct Command {
    std::string_view Name;
    std::string_view Usage;
    Json (*Run)(Session&, const Arguments&);
};

// The commands of the main view model's state, colours, target names and folder picker.
Json RunState(Session& session, const Arguments& args);
Json RunSet(Session& session, const Arguments& args);
Json RunNightMap(Session& session, const Arguments& args);
Json RunFilterColour(Session& session, const Arguments& args);
Json RunGuess(Session& session, const Arguments& args);
Json RunPicker(Session& session, const Arguments& args);
Json RunRow(Session& session, const Arguments& args);

} // namespace halvorn::hvvm
