#pragma once

#include <functional>
#include <string_view>

namespace halvorn {

// Receives the short status texts of a long operation ("Fitting the sky…"); may be called from any thread, and
// may be empty (nothing is reported).
using StatusReceiver = std::function<void(std::string_view status)>;

} // namespace halvorn
