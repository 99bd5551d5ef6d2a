#include "FitsOutput.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace halvorn::hvtool {

void WriteFitsFile(const std::filesystem::path& path, std::span<const std::span<const float>> planes, int width,
                   int height, const FitsWriter::Cards* cards) {
    std::filesystem::path part = path;
    part += ".part";
    try {
        FitsWriter::WritePlanes(part, planes, width, height, cards);
        std::filesystem::rename(part, path);
    } catch (const std::exception&) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
}

double NumberArgument(std::string_view command, std::string_view option, const std::string& text) {
    const auto value = ParseInvariantDouble(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool {}: {} needs a number, not '{}'", command, option, text));
    }
    return *value;
}

} // namespace halvorn::hvtool
