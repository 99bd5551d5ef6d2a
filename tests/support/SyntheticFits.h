#pragma once

#include "pictures/FitsImage.h"

#include <filesystem>

namespace halvorn::testing {

// Sample formats for WriteSyntheticFits.
enum class FitsSamples {
    UnsignedShort, // BITPIX 16 with BZERO 32768: samples rounded and held to 0 ... 65535, NaN written as 0
    Float,         // BITPIX -32
};

// Writes a generated picture as a plain single-image FITS file, so that tests and benchmarks can read frames the
// way the program does: the Bayer mosaic Raw when present (its BAYERPAT card comes with the header), else Data.
// Header cards follow, except those this writer sets itself and those whose keyword is not a FITS keyword; a
// value that reads as a number or as T / F is written bare, anything else as a quoted string.
void WriteSyntheticFits(const std::filesystem::path& path, const FitsImage& image, FitsSamples samples);

} // namespace halvorn::testing
