#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn {

// The most a settings-like file holds (a look, crop or tool options, a workflow's settings or inputs, a project's
// description, a mosaic recipe): a few kilobytes each, so a larger file is no such file and is not read.
inline constexpr std::uintmax_t MostSettingsFileBytes = std::uintmax_t{4} * 1024 * 1024;
// The most a list the program wrote for another command holds (a star list, a stack report, tile medians, point
// pairs): as much as a stored frame record may.
inline constexpr std::uintmax_t MostJsonListBytes = std::uintmax_t{64} * 1024 * 1024;

// The whole text of a file named by the user or kept by the program, `what` naming its kind in messages ("look
// file"). A missing file, a folder, a file that is not regular (a FIFO or a device, never opened for a read that
// could wait or never end), a file larger than `mostBytes` and a failed read become sentences naming the file:
// std::runtime_error, InvalidData for the size.
std::string ReadSettingsFile(const std::filesystem::path& path, std::string_view what,
                             std::uintmax_t mostBytes = MostSettingsFileBytes);

// The file's text (ReadSettingsFile) parsed as stored records are (ParseJsonText: one strict JSON value, nesting
// at most MostJsonDepth deep). Text that is not such JSON throws InvalidData "The <what> <path> is not valid JSON
// (error at byte 12)."
nlohmann::ordered_json ReadJsonFile(const std::filesystem::path& path, std::string_view what,
                                    std::uintmax_t mostBytes = MostSettingsFileBytes);

} // namespace halvorn
