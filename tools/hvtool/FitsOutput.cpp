#include "FitsOutput.h"

#include "common/InvariantNumber.h"
#include "common/PartFile.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace halvorn::hvtool {

void WriteFitsFile(const std::filesystem::path& path, std::span<const std::span<const float>> planes, int width,
                   int height, const FitsWriter::Cards* cards) {
    WriteThroughPart(
        path, [&](const std::filesystem::path& part) { FitsWriter::WritePlanes(part, planes, width, height, cards); });
}

double NumberArgument(std::string_view command, std::string_view option, const std::string& text) {
    const auto value = ParseInvariantDouble(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool {}: {} needs a number, not '{}'", command, option, text));
    }
    return *value;
}

} // namespace halvorn::hvtool
