#pragma once

#include "support/FitsFixture.h"

#include "common/InvariantNumber.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app::testing {

using Cards = std::vector<std::pair<std::string, std::string>>;

// A small master FITS file with the given header cards (a value that reads as a number is written bare, any other
// in quotes), its folders created.
inline void WriteMaster(const std::filesystem::path& path, const Cards& cards = {}, int width = 8, int height = 6) {
    using namespace halvorn::testing;
    std::vector<std::string> extra;
    for (const auto& [keyword, value] : cards)
        extra.push_back(ValueCard(keyword, ParseInvariantDouble(value) ? value : "'" + value + "'"));
    std::filesystem::create_directories(path.parent_path());
    const std::vector<double> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 100.0);
    WriteBytes(path, FitsFile(16, {width, height}, pixels, extra));
}

} // namespace halvorn::app::testing
