#pragma once

#include <filesystem>

namespace halvorn::testing {

// Where scripts/build-stardb writes the star database of the Tycho-2 catalogue; the file may be absent.
std::filesystem::path Tycho2Database();

} // namespace halvorn::testing
