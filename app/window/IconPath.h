#pragma once

#include <QPainterPath>
#include <QStringView>

#include <optional>

namespace halvorn::app {

// An icon's outline as written on its 24 by 24 grid: SVG path data of moves, lines, horizontal and vertical lines,
// cubic curves, elliptical arcs and closes (M L H V C A Z, each also relative), numbers apart by commas or spaces.
class IconPath {
public:
    IconPath() = delete;

    // The path the data draws; none when the data holds another command or a number is missing or unreadable.
    static std::optional<QPainterPath> Parse(QStringView data);
};

} // namespace halvorn::app
