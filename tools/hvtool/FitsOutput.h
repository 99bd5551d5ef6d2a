#pragma once

#include "pictures/FitsHeader.h"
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

// The header's cards in the order the file holds them where the reader can tell it (FITS), each keyword once with
// the value the header gives it; the rest in the header's own order. The writer leaves out what describes how the
// input stored its samples (scaling, checksums, tile compression).
FitsWriter::Cards HeaderCards(const std::filesystem::path& path, const FitsHeader& header);

// A number given on the command line (invariant form, negative allowed); throws "hvtool COMMAND: ..." otherwise.
double NumberArgument(std::string_view command, std::string_view option, const std::string& text);

} // namespace halvorn::hvtool
