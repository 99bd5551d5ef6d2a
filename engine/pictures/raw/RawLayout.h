#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// The sensor geometry a raw decoder reports: the stored raw frame, the visible area inside it and the first
// manufacturer crop. All in raw pixels.
struct RawSizes {
    int RawWidth = 0;
    int RawHeight = 0;
    int Width = 0;      // visible area
    int Height = 0;     // visible area
    int TopMargin = 0;  // of the visible area
    int LeftMargin = 0; // of the visible area
    int CropLeft = 0;   // first inset crop; 0 x 0 when there is none
    int CropTop = 0;
    int CropWidth = 0;
    int CropHeight = 0;

    bool operator==(const RawSizes&) const = default;
    std::string ToString() const;
};

// The part of the raw frame kept as the mosaic: its top-left corner in the raw frame and its even size.
struct RawArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;  // even
    int Height = 0; // even

    bool operator==(const RawArea&) const = default;
    std::string ToString() const;
};

// Where the kept mosaic lies in a camera's raw frame, and which colour each of its first 2x2 cell's photosites
// carries.
class RawLayout {
public:
    // The visible area, or the first inset crop when it has a size and fits in the raw frame, trimmed to even
    // width and height. None when less than 16 x 16 remains or the area does not fit in the raw frame.
    static std::optional<RawArea> ChooseArea(const RawSizes& sizes);

    // The colour letter of raw cell (row, column) from the decoder's packed 2-bit filter table (`filters`), its
    // colour names (`colours`, such as "RGBG") and the visible area's margins, which the table is relative to;
    // 'G' when the table names a colour beyond the names given.
    static char ColourAt(unsigned filters, std::string_view colours, int topMargin, int leftMargin, int row,
                         int column);

    // The four-letter pattern of the kept mosaic as stored bottom row first: the two letters of the area's last
    // raw row, then the two of the row above it.
    static std::string Pattern(unsigned filters, std::string_view colours, const RawSizes& sizes, const RawArea& area);
};

} // namespace halvorn
