#pragma once

#include <filesystem>

namespace halvorn::testing {

// A colour stack of the rich field round M 87 (the Virgo cluster) at 10″ per pixel with faint stars, its WCS cards
// in the header unless asked otherwise, and a few samples a stack leaves unusable (negative, not a number).
void WritePlacedStack(const std::filesystem::path& path, int width, int height, bool withWcs = true);

} // namespace halvorn::testing
