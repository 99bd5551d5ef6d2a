/*
 * Matches one word against the shared flags, takes the word after it as the value and stores it in
 * the tool settings or, for the reference peak, in the caller's variable. An unknown word leaves
 * the index and the settings untouched, so the caller can still try it as something else.
 */
#include "OutsideFlags.h"

#include "FitsOutput.h"

#include "process/tools/OutsideTools.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace halvorn::hvtool {

namespace {

// A week: longer is no limit at all.
constexpr std::int64_t MostTimeLimitSec = 7 * 24 * 3600;

ToolChoice ChoiceArgument(std::string_view command, std::string_view option, const std::string& text) {
    // The text is checked here first so that a misspelt choice gets an error naming the command
    // and the flag.
    if (text != "auto" && text != "rcastro" && text != "starnetastro") {
        throw std::invalid_argument(
            fmt::format("hvtool {}: {} is auto, rcastro or starnetastro, not '{}'", command, option, text));
    }
    return ToolChoiceFromText(text);
}

} // namespace

bool TakeOutsideFlag(std::string_view command, Arguments args, std::size_t& at, OutsideTools& tools,
                     double& referencePeak) {
    const std::string& flag = args[at];
    const bool known = flag == "--rc-astro" || flag == "--starnet" || flag == "--deepsnr" ||
                       flag == "--star-removal" || flag == "--noise-reduction" || flag == "--reference-peak" ||
                       flag == "--time-limit";
    if (!known) {
        return false;
    }
    if (at + 1 >= args.size()) {
        throw std::invalid_argument(fmt::format("hvtool {}: {} needs a value", command, flag));
    }
    // Moving the index does not disturb `flag`, which stays bound to the word before the value.
    const std::string& value = args[++at];
    if (flag == "--rc-astro") {
        tools.SetRcAstroCustomPath(value);
    } else if (flag == "--starnet") {
        tools.SetStarNetCustomPath(value);
    } else if (flag == "--deepsnr") {
        tools.SetDeepSnrCustomPath(value);
    } else if (flag == "--star-removal") {
        tools.SetStarRemovalChoice(ChoiceArgument(command, flag, value));
    } else if (flag == "--noise-reduction") {
        tools.SetNoiseReductionChoice(ChoiceArgument(command, flag, value));
    } else if (flag == "--time-limit") {
        const double seconds = NumberArgument(command, flag, value);
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(seconds >= 1 && seconds <= MostTimeLimitSec)) {
            throw std::invalid_argument(
                fmt::format("hvtool {}: --time-limit is a number of seconds from 1 to {}", command, MostTimeLimitSec));
        }
        // A fraction is dropped: 90.9 becomes 90 seconds.
        tools.SetRunTimeLimit(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
    } else {
        referencePeak = NumberArgument(command, flag, value);
    }
    return true;
}

} // namespace halvorn::hvtool
