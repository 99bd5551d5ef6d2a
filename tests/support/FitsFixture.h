#pragma once

#include "pictures/HeaderCard.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::testing {

// Builders of FITS bytes card by card, for well-formed and deliberately broken files alike. Nothing here checks
// what it is given: a test may write any BITPIX, any axis length, a header without END or a cut data unit.

// A value card: the keyword padded to 8 columns, "= ", then the value field exactly as given (columns 11 on).
std::string ValueCard(std::string_view keyword, std::string_view valueField);

// A card holding exactly the given text from column 1, padded with blanks to 80 columns.
std::string TextCard(std::string_view text);

// The standard cards of an image: SIMPLE, BITPIX, NAXIS and NAXIS1 ... NAXISn.
std::vector<std::string> ImageCards(int bitpix, const std::vector<std::int64_t>& axes);

// The cards, then an END card unless `withEnd` is false, blank-filled to a whole 2880-byte block.
std::string HeaderUnit(const std::vector<std::string>& cards, bool withEnd = true);

// Stored sample values encoded big-endian for BITPIX 8, 16, 32, 64, -32 or -64 (no scaling applied), zero-filled
// to a whole block when `fill` is set.
std::string DataUnit(int bitpix, std::span<const double> stored, bool fill = true);

// A whole single-image file: the image cards, the extra cards, END, then the data unit.
std::string FitsFile(int bitpix, const std::vector<std::int64_t>& axes, std::span<const double> stored,
                     const std::vector<std::string>& extraCards = {});

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

} // namespace halvorn::testing

namespace halvorn {

// Lets GoogleTest show header cards as text.
void PrintTo(const HeaderCard& card, std::ostream* out);

} // namespace halvorn
