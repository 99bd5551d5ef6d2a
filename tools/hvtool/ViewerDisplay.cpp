/*
 * Takes the word after `at` as the width; `at` moves onto that word only once it parses as a
 * number of at least 1.
 */
#include "ViewerDisplay.h"

#include "common/InvariantNumber.h"

#include <optional>
#include <stdexcept>

namespace halvorn::hvtool {

int ParseDisplayWidth(Arguments args, std::size_t& at) {
    const auto width = at + 1 < args.size() ? ParseInvariantInt(args[at + 1]) : std::nullopt;
    if (!width || *width < 1) {
        throw std::invalid_argument("--width needs a whole number of pixels, at least 1");
    }
    ++at;
    return *width;
}

} // namespace halvorn::hvtool
