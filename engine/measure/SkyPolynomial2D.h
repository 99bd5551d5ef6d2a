#pragma once

#include <string>

namespace halvorn {

// A second-order sky gradient over a plane: C0 + Cx x + Cy y + Cxx x^2 + Cxy x y + Cyy y^2, with a pixel column p at
// x = p ScaleX - 1 and a row q at y = q ScaleY - 1 (the first column or row is -1, the last +1). Values are in the
// plane's own units. All zero means no correction.
struct SkyPolynomial2D {
    float C0 = 0;
    float Cx = 0;
    float Cy = 0;
    float Cxx = 0;
    float Cxy = 0;
    float Cyy = 0;
    int Width = 0;    // of the plane fitted for, pixels
    int Height = 0;   // pixels
    float ScaleX = 0; // 2 / (Width - 1), or 0 below 2 columns
    float ScaleY = 0; // 2 / (Height - 1), or 0 below 2 rows

    // True when any coefficient exceeds 1e-5 in size.
    bool IsNonZero() const;
    // The value at pixel (p, q), in single precision.
    float At(int p, int q) const;

    bool operator==(const SkyPolynomial2D&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
