/*
 * Formats a figure or its projection as a one-line summary giving list sizes rather than
 * coordinates; a figure's points are summed over its polylines, so a vertex shared by two lines
 * counts twice.
 */
#include "catalog/ConstellationFigure.h"

#include <fmt/format.h>

namespace halvorn {

std::string ConstellationFigure::ToString() const {
    size_t points = 0;
    for (const auto& line : Lines) {
        points += line.size();
    }
    return fmt::format("ConstellationFigure({} {}, {} lines, {} points)", Abbreviation, Name, Lines.size(), points);
}

std::string ConstellationMark::ToString() const {
    return fmt::format("ConstellationMark({} {}, {} lines, {} stars, LabelAt={}, Visible={})", Abbreviation, Name,
                       Lines.size(), Stars.size(), LabelAt.ToString(), Visible);
}

} // namespace halvorn
