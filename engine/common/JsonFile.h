#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace halvorn {

// Reads a JSON file named on the command line (a look, crop options, a stack report). A missing file, a folder or
// another special file, and a failed read become sentences naming the file as `what` ("look file"); text that is
// not JSON gives a discarded value, for the caller to word its own refusal.
nlohmann::ordered_json ReadJsonFile(const std::string& path, std::string_view what);

} // namespace halvorn
