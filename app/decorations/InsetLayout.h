#pragma once

#include <QRectF>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace halvorn::app {

// A rectangle of the composed canvas in single precision, as the close-ups' geometry is computed.
struct InsetRect {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    QRectF ToRectF() const { return {QPointF(Left, Top), QPointF(Right, Bottom)}; }
    bool operator==(const InsetRect&) const = default;
    std::string ToString() const { return fmt::format("[{}, {}, {}, {}]", Left, Top, Right, Bottom); }
};

// Where a picture with its close-ups panel goes: the canvas size, the picture (at its own size), the panel, one
// square tile per object in the order given, the caption height under each tile, the heading band (zero height
// without a heading) and the unit every size is a multiple of.
struct InsetLayout {
    int Width = 0;
    int Height = 0;
    InsetRect Picture{};
    InsetRect Panel{};
    std::vector<InsetRect> Tiles{};
    float Caption = 0;
    InsetRect Heading{};
    float Unit = 0;

    bool operator==(const InsetLayout&) const = default;
    std::string ToString() const {
        std::string tiles;
        for (const InsetRect& tile : Tiles) {
            tiles += (tiles.empty() ? "" : ", ") + tile.ToString();
        }
        return fmt::format("InsetLayout {{ Width = {}, Height = {}, Picture = {}, Panel = {}, Tiles = [{}], "
                           "Caption = {}, Heading = {}, Unit = {} }}",
                           Width, Height, Picture.ToString(), Panel.ToString(), tiles, Caption, Heading.ToString(),
                           Unit);
    }
};

} // namespace halvorn::app
