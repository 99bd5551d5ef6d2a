#pragma once

#include <string>
#include <string_view>

namespace halvorn::app {

// A text made fit to name a file on any desktop's file system: every character some file system refuses (the
// control characters, " < > | : * ? \ /) becomes "_", and so does every space.
std::string SafeName(std::string_view text);

} // namespace halvorn::app
