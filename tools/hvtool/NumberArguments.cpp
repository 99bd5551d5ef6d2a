/*
 * Turns a command-line word into a number through the shared invariant parsers, and turns every
 * refused word into an exception carrying the caller's usage text.
 */
#include "NumberArguments.h"

#include "common/InvariantNumber.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace halvorn::hvtool {

int WholeArgument(const std::string& word, std::string_view usage) {
    const std::optional<int> value = ParseInvariantInt(word);
    if (!value) {
        throw std::invalid_argument(std::string(usage));
    }
    return *value;
}

double RealArgument(const std::string& word, std::string_view usage) {
    const std::optional<double> value = ParseInvariantDouble(word);
    // An infinity or NaN that parses is refused too.
    if (!value || !std::isfinite(*value)) {
        throw std::invalid_argument(std::string(usage));
    }
    return *value;
}

} // namespace halvorn::hvtool
