#pragma once

#include <string>
#include <string_view>

namespace halvorn::hvtool {

// The number a command-line word holds, read in the invariant culture. Throws std::invalid_argument with the
// command's usage text when the word is anything else.
int WholeArgument(const std::string& word, std::string_view usage);
double RealArgument(const std::string& word, std::string_view usage);

} // namespace halvorn::hvtool
