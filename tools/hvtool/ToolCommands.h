#pragma once

#include <nlohmann/json.hpp>

#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class OutsideTools;
}

namespace halvorn::hvtool {

// Refreshes the routing, then StarNet2 and DeepSNR ({Path, Version} or null) and the route of "bxt", "nxt", "sxt"
// and each extra id ({Id, Route, CanRun, Name, Missing}), as `hvtool tools` prints them.
nlohmann::ordered_json OutsideRoutesJson(OutsideTools& tools, const std::vector<std::string>& extraIds,
                                         std::stop_token stop);

} // namespace halvorn::hvtool
