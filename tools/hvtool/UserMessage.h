#pragma once

#include <exception>
#include <string>

namespace halvorn::hvtool {

// The sentence a failed command prints: a file system error of the C++ library becomes a sentence naming the file,
// and every message loses its control characters and is cut to a few lines' length, so that names and values
// taken from files or arguments cannot steer the terminal.
std::string UserMessage(const std::exception& error);

} // namespace halvorn::hvtool
