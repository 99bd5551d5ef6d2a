/*
 * Turns comma-separated text into catalogue stars in one pass, working on views of the text
 * instead of copying fields. Read loads the whole file into a string and hands it to Parse, with
 * the path as the name used in messages. Parse takes the first non-blank line as the header,
 * remembers where the three needed columns sit and holds the later lines to that layout. Stars
 * come back in line order, and the first bad line throws, so a partial list is never returned.
 */
#include "solve/StarListCsv.h"

#include "common/AsciiCase.h"

#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace halvorn {

namespace {

// This order is the index shared by the column positions and the parsed values in Parse, so
// values[1] there is the declination whatever order the text uses.
constexpr std::array<std::string_view, 3> ColumnNames = {"ra", "dec", "mag"};
constexpr double MaxAbsDecDeg = 90;

// Dropping the carriage return lets text with CRLF line ends parse like any other, since Parse
// splits at the line feed only. Text made of blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Empty fields count too: "10,,5" gives three fields, and "10,20," gives a third one that is
// empty. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        fields.push_back(Trim(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start)));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

} // namespace

std::vector<CatalogueStar> StarListCsv::Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::filesystem::filesystem_error("Cannot open the star list", path,
                                                std::error_code(errno, std::generic_category()));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::filesystem::filesystem_error("Cannot read the star list", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return Parse(text, path.string());
}

std::vector<CatalogueStar> StarListCsv::Parse(std::string_view text, const std::string& name) {
    std::vector<CatalogueStar> stars;
    std::optional<std::array<size_t, 3>> columns; // where ra, dec and mag sit, once the header is read
    size_t fieldCount = 0;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        // When the last line has no line feed, find returns npos and min cuts that to the text's
        // size; start then lands one past the end and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        // Blank lines are counted before they are skipped, so that messages give the line's real
        // position in the text.
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        if (!columns) {
            // For the header "name,mag,RA,Dec" this becomes {2, 3, 1}. If a name occurs twice, the
            // first such column is used.
            std::array<size_t, 3> found{};
            for (size_t c = 0; c < ColumnNames.size(); ++c) {
                const auto at = std::find_if(fields.begin(), fields.end(),
                                             [&](std::string_view field) { return EqualsIgnoringCase(field, ColumnNames[c]); });
                if (at == fields.end()) {
                    throw InvalidDataException(
                        fmt::format("{} has no column \"{}\" in its header line", name, ColumnNames[c]));
                }
                found[c] = static_cast<size_t>(at - fields.begin());
            }
            columns = found;
            fieldCount = fields.size();
            continue;
        }
        // Requiring the header's field count also keeps the column positions used below within
        // range.
        if (fields.size() != fieldCount) {
            throw InvalidDataException(fmt::format("Line {} of {} has {} fields where its header line names {}",
                                                   lineNumber, name, fields.size(), fieldCount));
        }
        std::array<double, 3> values{};
        for (size_t c = 0; c < ColumnNames.size(); ++c) {
            const std::string_view field = fields[(*columns)[c]];
            const std::optional<double> value = ParseInvariantDouble(field);
            // A NaN has to be stopped here, because the declination comparison below is false for
            // it and would let it pass.
            if (!value || !std::isfinite(*value)) {
                throw InvalidDataException(fmt::format("Line {} of {}: \"{}\" in column {} is not a finite number",
                                                       lineNumber, name, field, ColumnNames[c]));
            }
            values[c] = *value;
        }
        if (std::abs(values[1]) > MaxAbsDecDeg) {
            throw InvalidDataException(fmt::format("Line {} of {}: declination {} lies outside -90 to 90 degrees",
                                                   lineNumber, name, fields[(*columns)[1]]));
        }
        stars.push_back({.RaDeg = values[0], .DecDeg = values[1], .Mag = values[2]});
    }
    // Text that is empty or holds only blank lines ends up here. A header with no stars after it
    // is accepted and gives an empty result.
    if (!columns) {
        throw InvalidDataException(
            fmt::format("{} has no header line: a star list names its columns ra, dec and mag first", name));
    }
    return stars;
}

} // namespace halvorn
