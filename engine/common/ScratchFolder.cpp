/*
 * Appends hex digits from std::random_device to a prefix and joins the name to a folder, without
 * asking whether it is taken.
 */
#include "common/ScratchFolder.h"

#include <fmt/format.h>

#include <random>
#include <string>

namespace halvorn {

namespace {
constexpr std::size_t FolderHexDigits = 12;
}

std::string NewScratchName(std::string_view prefix) {
    std::random_device entropy;
    std::string hex;
    // Each draw adds eight zero-padded digits, so two draws give sixteen and the cut below keeps
    // twelve.
    while (hex.size() < FolderHexDigits) {
        hex += fmt::format("{:08x}", entropy());
    }
    return std::string(prefix) + hex.substr(0, FolderHexDigits);
}

std::filesystem::path NewScratchFolderName(std::string_view prefix) {
    return std::filesystem::temp_directory_path() / NewScratchName(prefix);
}

std::filesystem::path NewScratchFolderName(const std::filesystem::path& parent, std::string_view prefix) {
    return parent / NewScratchName(prefix);
}

} // namespace halvorn
