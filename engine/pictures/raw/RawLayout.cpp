#include "pictures/raw/RawLayout.h"

#include <cstdint>
#include <fmt/format.h>

namespace halvorn {

namespace {

// A kept side below this many pixels is no picture worth measuring.
constexpr int SmallestSide = 15;

} // namespace

std::string RawSizes::ToString() const {
    return fmt::format("RawSizes {{ RawWidth = {}, RawHeight = {}, Width = {}, Height = {}, TopMargin = {}, "
                       "LeftMargin = {}, CropLeft = {}, CropTop = {}, CropWidth = {}, CropHeight = {} }}",
                       RawWidth, RawHeight, Width, Height, TopMargin, LeftMargin, CropLeft, CropTop, CropWidth,
                       CropHeight);
}

std::string RawArea::ToString() const {
    return fmt::format("RawArea {{ Left = {}, Top = {}, Width = {}, Height = {} }}", Left, Top, Width, Height);
}

std::optional<RawArea> RawLayout::ChooseArea(const RawSizes& sizes) {
    RawArea area{sizes.LeftMargin, sizes.TopMargin, sizes.Width, sizes.Height};
    // Sums in 64 bits: the sizes come from the file.
    const auto fits = [&](std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
        return left >= 0 && top >= 0 && sizes.RawWidth >= left + width && sizes.RawHeight >= top + height;
    };
    if (sizes.CropWidth > 0 && sizes.CropHeight > 0 &&
        fits(sizes.CropLeft, sizes.CropTop, sizes.CropWidth, sizes.CropHeight)) {
        area = {sizes.CropLeft, sizes.CropTop, sizes.CropWidth, sizes.CropHeight};
    }
    area.Width -= area.Width % 2;
    area.Height -= area.Height % 2;
    if (area.Width < SmallestSide || area.Height < SmallestSide ||
        !fits(area.Left, area.Top, area.Width, area.Height)) {
        return std::nullopt;
    }
    return area;
}

char RawLayout::ColourAt(unsigned filters, std::string_view colours, int topMargin, int leftMargin, int row,
                         int column) {
    // The decoder's table repeats every 8 rows and 2 columns of the visible area; `& 14` keeps the row within it
    // (also for rows above the margin, which an inset crop may start at).
    const int shift = ((((row - topMargin) * 2) & 14) | ((column & 1) ^ (leftMargin & 1))) * 2;
    const unsigned index = (filters >> shift) & 3;
    return index < colours.size() ? colours[index] : 'G';
}

std::string RawLayout::Pattern(unsigned filters, std::string_view colours, const RawSizes& sizes, const RawArea& area) {
    const int bottom = area.Top + area.Height - 1;
    std::string pattern;
    for (const int row : {bottom, bottom - 1}) {
        for (const int column : {area.Left, area.Left + 1}) {
            pattern += ColourAt(filters, colours, sizes.TopMargin, sizes.LeftMargin, row, column);
        }
    }
    return pattern;
}

} // namespace halvorn
