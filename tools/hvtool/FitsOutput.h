#pragma once

#include "pictures/FitsWriter.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

// Writes a float FITS file through "<path>.part" and a rename, so that a failed write never leaves a half file
// under the final name.
void WriteFitsFile(const std::filesystem::path& path, std::span<const std::span<const float>> planes, int width,
                   int height, const FitsWriter::Cards* cards = nullptr);

// A number given on the command line (invariant form, negative allowed); throws "hvtool COMMAND: ..." otherwise.
double NumberArgument(std::string_view command, std::string_view option, const std::string& text);

} // namespace halvorn::hvtool
