#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

// The one check of every command that writes: an output naming one of the command's inputs (the same file,
// through a link or another spelling too) is refused before anything is read or written, with "The <what> <path>
// would replace the picture of that name." `what` names the output as the user knows it ("mosaic", "preview").
void RefuseReplacingInputs(std::string_view what, const std::filesystem::path& output,
                           std::span<const std::filesystem::path> inputs);
void RefuseReplacingInputs(std::string_view what, const std::filesystem::path& output,
                           std::span<const std::string> inputs);

} // namespace halvorn::hvtool
