#pragma once

#include "solve/CatalogueStar.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// Reads a plain star list: comma-separated text whose first line names the columns, among them "ra" and "dec"
// (degrees) and "mag" in any order and letter case; other columns are ignored and blank lines skipped. A line that
// is not a star fails the whole list with InvalidDataException naming the line.
class StarListCsv {
public:
    StarListCsv() = delete;

    static std::vector<CatalogueStar> Read(const std::filesystem::path& path);
    // Parses the text of a list; `name` is how messages call it.
    static std::vector<CatalogueStar> Parse(std::string_view text, const std::string& name);
};

} // namespace halvorn
