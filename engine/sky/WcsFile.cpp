/*
 * Builds the text of a header-only FITS file from a plate solution and returns it without touching
 * the disk. Text sends keywords and values through Card, first changing those that depend on the
 * row direction when flipY is set, and Padded brings each card to its fixed length.
 */
#include "sky/WcsFile.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

#include <stdexcept>

namespace halvorn {

namespace {

constexpr std::size_t ValueWidth = 20;

std::string Padded(std::string text) {
    text.resize(WcsFile::CardLength, ' ');
    return text;
}

// The flipped value of a CD element: its negative in the round-trip form.
std::string Negated(const std::string& value) {
    const auto number = ParseInvariantDouble(value);
    if (!number) {
        throw std::invalid_argument(fmt::format("The WCS value '{}' is not a number", value));
    }
    return FormatRoundTrip(-*number);
}

// The reference row of a picture turned upside down: row r of H becomes row H + 1 - r (1-based), which leaves the
// centre where it is.
std::string FlippedRow(const std::string& value, int height) {
    const auto number = ParseInvariantDouble(value);
    if (!number) {
        throw std::invalid_argument(fmt::format("The WCS value '{}' is not a number", value));
    }
    return FormatRoundTrip(height + 1 - *number);
}

} // namespace

std::string WcsFile::Card(std::string_view keyword, std::string_view value, std::string_view comment) {
    // The value alone decides the form: whatever parses as a number goes out unquoted, under any
    // keyword.
    const bool plain = value == "T" || value == "F" || ParseInvariantDouble(value).has_value();
    std::string card = fmt::format("{:<8}= ", keyword);
    // Ten characters stand before the value, so a right-aligned number that fits ends in column
    // 30.
    card += plain ? fmt::format("{:>{}}", value, ValueWidth)
                  : fmt::format("{:<{}}", fmt::format("'{}'", value), ValueWidth);
    if (!comment.empty()) {
        card += fmt::format(" / {}", comment);
    }
    return Padded(std::move(card));
}

std::string WcsFile::Text(const PlateSolution& solution, bool flipY) {
    if (!solution.HasWcs()) {
        throw std::invalid_argument("The sky solution has no WCS");
    }
    std::string text = Card("SIMPLE", "T", "file does conform to FITS standard");
    text += Card("BITPIX", "8");
    text += Card("NAXIS", "0", "no data");
    text += Card("EXTEND", "T");
    for (const auto& [keyword, value] : solution.ToFitsWcsCards(1)) {
        if (flipY && (keyword == "CD1_2" || keyword == "CD2_2")) {
            // Turning the rows round reverses the sign of dy, which the second CD column
            // multiplies.
            text += Card(keyword, Negated(value));
        } else if (flipY && keyword == "CRPIX2" && solution.Tangent) {
            // With 100 rows, reference row 10 becomes 91. Without Tangent the value is written as
            // it stands.
            text += Card(keyword, FlippedRow(value, solution.SensorHeight));
        } else {
            text += Card(keyword, value);
        }
    }
    text += Card("IMAGEW", std::to_string(solution.SensorWidth), "image width, pixels");
    text += Card("IMAGEH", std::to_string(solution.SensorHeight), "image height, pixels");
    // COMMENT and END carry no value, so they bypass Card and its equals sign.
    text += Padded("COMMENT solved by Veldrin");
    text += Padded("END");
    // Rounds up to whole blocks: 2400 characters become 2880, and 2880 stay 2880.
    text.resize((text.size() + BlockLength - 1) / BlockLength * BlockLength, ' ');
    return text;
}

} // namespace halvorn
