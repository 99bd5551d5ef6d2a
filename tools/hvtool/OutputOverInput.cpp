/*
 * Compares an output path with each input in turn and throws at the first that is the same file;
 * the string overload only converts its names to paths and hands them on.
 */
#include "OutputOverInput.h"

#include "common/EchoedText.h"
#include "common/SameFile.h"

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

namespace halvorn::hvtool {

void RefuseReplacingInputs(std::string_view what, const std::filesystem::path& output,
                           std::span<const std::filesystem::path> inputs) {
    for (const std::filesystem::path& input : inputs) {
        // An empty input names no file, so it is skipped and never compared.
        if (!input.empty() && SameFile(output, input)) {
            throw std::invalid_argument(
                fmt::format("The {} {} would replace the picture of that name.", what, EchoedPath(output)));
        }
    }
}

void RefuseReplacingInputs(std::string_view what, const std::filesystem::path& output,
                           std::span<const std::string> inputs) {
    const std::vector<std::filesystem::path> paths(inputs.begin(), inputs.end());
    RefuseReplacingInputs(what, output, paths);
}

} // namespace halvorn::hvtool
