#pragma once

#include <QString>

#include <string>

namespace halvorn::app {

class FrameRow;

// The columns the frame list sorts by.
enum class SortKey {
    Name = 0,
    Quality = 1,
    Ellipticity = 2,
    Angle = 3,
    Fwhm = 4,
    Stars = 5,
    Glow = 6,
    Altitude = 7,
    Reasons = 8,
    Ai = 9,
    Time = 10,
    FilterTime = 11,
    TargetFilterTime = 12,
    Exposure = 13
};

// What a row is compared by under one sort key, read once per sort. Plain values only (Qt Core and the standard
// library), so the order itself is checked on its own in a build of the standard library that verifies every
// comparison a sort makes.
struct RowKeys {
    const FrameRow* Row = nullptr;
    const std::string* Path = nullptr; // breaks every tie
    int Rank = 0;                      // verdict rank, or filter rank
    double First = 0;                  // the number sorted by (+infinity when missing)
    double Second = 0;                 // the pixel FWHM after the arcseconds
    QString Text{};                    // reasons; the filter (case-folded)
    QString Target{};                  // the target (case-folded)
    qint64 Time = 0;                   // capture time, milliseconds
    bool HasTime = false;

    // Negative, zero or positive as a sorts before, with or after b: a strict weak order whatever the values
    // (NaN before every number, +infinity and missing last, the paths breaking ties). Descending negates the whole
    // result, tie-break included.
    static int Compare(const RowKeys& a, const RowKeys& b, SortKey key, bool descending);
};

} // namespace halvorn::app
