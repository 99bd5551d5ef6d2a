/*
 * Tells inline JSON from a file name by the first character that is not blank, an opening brace
 * meaning JSON.
 */
#include "OptionsText.h"

#include "common/EchoedText.h"
#include "common/JsonFile.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace halvorn::hvtool {

std::string OptionsText(const std::string& given) {
    const std::size_t first = given.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && given[first] == '{') {
        return given;
    }
    std::error_code error;
    // The link itself is tested, so a dangling one still goes to the file reader.
    if (!std::filesystem::exists(std::filesystem::symlink_status(given, error))) {
        throw std::invalid_argument(fmt::format(
            "The options {} are neither a JSON object nor the name of a file.", EchoedPath(given)));
    }
    return ReadSettingsFile(given, "options file");
}

} // namespace halvorn::hvtool
