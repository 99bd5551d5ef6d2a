#pragma once

#include "edit/EditLayer.h"
#include "edit/StampOptions.h"
#include "edit/StampPatch.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace halvorn {

// One clone (or heal) stroke of the stamp tool, painted straight into a layer's full planes: round soft dabs along
// the pointer's path copy pixels from a source place at a fixed offset. A pre-stroke copy of every 64 x 64 tile the
// stroke touches keeps the source as it was before the stroke, so a stroke over its own source never smears;
// coverage only grows, so overlapping dabs never add up. Finish hands back the changed rectangle before and after.
// The caller paints on its own copy of the layer and renders it only between calls.
class StampStroke {
public:
    static constexpr int TileSide = 64;
    // Points farther out than this, in either coordinate, are passed over.
    static constexpr double FarthestPoint = 1e300;

    // The pre-stroke pixels and the coverage painted so far of one tile (rows and columns past the picture's
    // edge stay 0).
    struct Tile {
        std::array<float, TileSide * TileSide> Cover{};
        std::vector<std::vector<float>> Original;
    };

    // (dx, dy): the source minus the destination, dy counted downwards as the caller sees the picture.
    StampStroke(EditLayer& layer, const StampOptions& options, int dx, int dy);

    // Lays dabs from the last point to (x, y) (top-down pixels) every quarter radius; the first call lays one dab.
    // A point that is not finite, or farther out than FarthestPoint, is passed over.
    void MoveTo(double x, double y);
    // Re-bins the previews of the area painted since the last refresh; false when there was none.
    bool Refresh();
    // Ends the stroke (healing first when asked): the changed rectangle, or none when nothing was painted.
    std::optional<StampPatch> Finish();

    // Coordinates below are stored ones (rows bottom-up).
    const Tile* TileAt(int x, int y) const;
    float Cover(int x, int y) const;
    // The pixel before the stroke.
    float Original(int plane, int x, int y) const;
    // Makes the tiles that cover the box (inclusive) with their pre-stroke pixels.
    void Reserve(int x0, int y0, int x1, int y1);
    // 1 inside the hard core (t <= hardness), a smoothstep down to 0 at the rim (t = 1).
    static double Falloff(double t, double hardness);
    void Dab(double centreX, double centreY);
    void Dirty(int x0, int y0, int x1, int y1);
    // Replaces the plain clone by the source plus a smooth correction that makes it meet its surroundings.
    void Heal();
    // The median of the pre-stroke 5 x 5 neighbourhood (cut at the edges).
    float Median5(int plane, int x, int y) const;

private:
    struct Bounds {
        int MinX = std::numeric_limits<int>::max();
        int MinY = std::numeric_limits<int>::max();
        int MaxX = -1;
        int MaxY = -1;

        void Grow(int x0, int y0, int x1, int y1);
        bool Empty() const { return MaxX < 0; }
    };

    bool Inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The fractions [from, to] of the segment from the last point by (dx, dy) (stored rows) that lie within a
    // radius of the picture; from > to when none does.
    std::pair<double, double> PartNearPicture(double dx, double dy) const;
    Tile* MutableTileAt(int x, int y);

    EditLayer& m_layer;
    EditLayer::PlaneList& m_planes;
    std::vector<std::unique_ptr<Tile>> m_tiles;
    double m_lastX;
    double m_lastY = 0;
    double m_carried = 0;
    int m_width;
    int m_height;
    int m_tilesX;
    int m_offsetX;
    int m_offsetY;
    Bounds m_painted;
    Bounds m_dirty;
    double m_radius;
    double m_hardness;
    double m_opacity;
    bool m_heal;
};

} // namespace halvorn
