/*
 * Converts a similarity transform between hvtool's command line and its JSON, with the numbers in
 * the same order both ways.
 */
#include "TransformJson.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

#include <stdexcept>

namespace halvorn::hvtool {

nlohmann::ordered_json TransformJson(const SimilarityTransform& transform) {
    nlohmann::ordered_json json;
    json["Ar"] = transform.Ar;
    json["Ai"] = transform.Ai;
    json["Br"] = transform.Br;
    json["Bi"] = transform.Bi;
    json["Sx"] = transform.Sx;
    json["Sy"] = transform.Sy;
    return json;
}

std::array<double, 6> TransformArgument(Arguments args, std::size_t& at, std::string_view command) {
    std::array<double, 6> numbers{};
    std::size_t count = 0;
    // Stops at the first word that is no number, or after six. "1 0 5 -3 --out" gives four, leaves
    // at on -3 and the last two at 0; five numbers fail below.
    while (at + 1 < args.size() && count < numbers.size() && ParseInvariantDouble(args[at + 1])) {
        numbers[count++] = *ParseInvariantDouble(args[++at]);
    }
    if (count != 4 && count != 6) {
        throw std::invalid_argument(
            fmt::format("hvtool {}: --transform needs four numbers (Ar Ai Br Bi) or six", command));
    }
    return numbers;
}

} // namespace halvorn::hvtool
