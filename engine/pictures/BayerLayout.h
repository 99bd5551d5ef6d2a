#pragma once

#include "pictures/FitsHeader.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvorn {

// One 2x2 colour-filter cell of a one-shot-colour mosaic: the row and column (0 or 1) of the red and of the blue
// photosite inside the cell whose top-left pixel is pixel (0, 0) of the mosaic as stored (row 0 is the first row of
// the data); the two other positions are green. Cell positions are also numbered row by row: 0 = (0, 0),
// 1 = (0, 1), 2 = (1, 0), 3 = (1, 1).
struct BayerLayout {
    int RedRow = 0;  // 0 or 1
    int RedCol = 0;  // 0 or 1
    int BlueRow = 1; // 0 or 1
    int BlueCol = 1; // 0 or 1

    // A layout checked against the pixels, with the note that says why its rows were flipped (empty when not).
    struct Validation;

    bool operator==(const BayerLayout&) const = default;
    // "BayerLayout { RedRow = 0, RedCol = 0, BlueRow = 1, BlueCol = 1 }"
    std::string ToString() const;

    // The layout named by the header's "BAYERPAT" (else "COLORTYP"), turned by "ROWORDER", "XBAYROFF" and
    // "YBAYROFF"; none when no four-letter R/G/B pattern with both an R and a B is given.
    static std::optional<BayerLayout> From(const FitsHeader& header);

    // A pattern text normalised: blanks and surrounding apostrophes removed, upper case.
    static std::string Clean(std::string_view value);

    // Checks this layout against a calibrated mosaic (width x height values, row-major) and flips its rows when the
    // data show the greens on the other diagonal: some capture programs write the pattern for the other row order
    // than the one they store.
    Validation Validate(std::span<const float> mosaic, int width, int height) const;
};

struct BayerLayout::Validation {
    BayerLayout Layout;
    std::string Note; // empty unless the rows were flipped

    bool operator==(const Validation&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
