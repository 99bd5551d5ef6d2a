/*
 * Paints a clone stroke into a layer's planes and hands back the changed rectangle as a patch.
 * Each MoveTo sets evenly spaced dabs along the segment from the last point; a dab first saves the
 * tiles it may touch, then blends source pixels in by coverage. Sources are read as they were
 * before the stroke, so it never clones its own paint. Refresh rebins what changed since its last
 * call; Finish heals if asked, refreshes and builds the patch. Inside, y is a stored row, counted
 * from the bottom.
 */
#include "edit/StampStroke.h"

#include "common/GaussianSigmaPerMad.h"
#include "edit/SaturatingInt.h"
#include "measure/Stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace halvorn {

namespace {

constexpr double ParallelRadius = 24; // dabs larger than this paint their rows in parallel
constexpr int HealPoints = 600;       // at most about this many boundary points steer the heal
constexpr int HealGridStep = 4;       // the heal's correction is worked out every 4 pixels and interpolated
constexpr double ClipSigmas = 3;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Needs x and y of at least 0, as % would give a negative remainder otherwise.
std::size_t InTile(int x, int y) {
    return static_cast<std::size_t>(y % StampStroke::TileSide) * StampStroke::TileSide + x % StampStroke::TileSide;
}

} // namespace

// Both corners are inclusive: Finish takes MaxX - MinX + 1 as the width.
void StampStroke::Bounds::Grow(int x0, int y0, int x1, int y1) {
    MinX = std::min(MinX, x0);
    MinY = std::min(MinY, y0);
    MaxX = std::max(MaxX, x1);
    MaxY = std::max(MaxY, y1);
}

// dx and dy lead from a painted pixel to its source in the picture as shown; dy changes sign
// because stored rows run the other way, and the smallest int, which has no positive counterpart,
// becomes the largest. A NaN option takes its lowest value, so a NaN opacity paints nothing. A NaN
// m_lastX means that the stroke has no point yet.
StampStroke::StampStroke(EditLayer& layer, const StampOptions& options, int dx, int dy)
    : m_layer(layer), m_planes(layer.MutablePlanes()), m_lastX(NaN), m_width(layer.Width()), m_height(layer.Height()),
      m_tilesX((layer.Width() + TileSide - 1) / TileSide), m_offsetX(dx),
      m_offsetY(dy == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -dy),
      m_radius(std::max(1.0, std::isnan(options.Radius) ? 1.0 : options.Radius)),
      m_hardness(std::isnan(options.Hardness) ? 0.0 : std::clamp(options.Hardness, 0.0, 1.0)),
      m_opacity(std::isnan(options.Opacity) ? 0.0 : std::clamp(options.Opacity, 0.0, 1.0)), m_heal(options.Heal) {
    const int tilesY = (m_height + TileSide - 1) / TileSide;
    // The entries stay null until Reserve fills them, so the memory for saved pixels follows the
    // area the dabs reach and not the picture size.
    m_tiles.resize(static_cast<std::size_t>(m_tilesX) * tilesY);
}

void StampStroke::MoveTo(double x, double y) {
    // No place to paint, and no point to measure the next step from: a point that is no number, or so far out that
    // the length of a step to it would not fit a double (any picture lies well within FarthestPoint).
    if (!(std::abs(x) <= FarthestPoint) || !(std::abs(y) <= FarthestPoint)) {
        return;
    }
    const double storedY = m_height - 1 - y;
    if (std::isnan(m_lastX)) {
        Dab(x, storedY);
    } else {
        // Dabs lie at first + k spacings along the segment. Only those within a radius of the picture can paint, so
        // only their steps are walked: a point far outside (1e17 px) costs no more than one at the edge.
        const double spacing = std::max(1.0, m_radius / 4);
        const double distance = std::hypot(x - m_lastX, storedY - m_lastY);
        // m_carried is the length walked since the last dab place, so spacing stays even across
        // segments. With radius 20 dabs are 5 apart: 12 pixels after the first dab, dabs lie at 5
        // and 10 and 2 is carried, so the next segment's first dab comes after 3.
        const double first = spacing - m_carried;
        const auto [from, to] = PartNearPicture(x - m_lastX, storedY - m_lastY);
        if (from <= to) {
            const double firstStep = std::max(0.0, std::ceil((from * distance - first) / spacing));
            // Counted in whole steps: far out, adding one spacing to a position may not change it.
            const double steps = std::floor((to * distance - first) / spacing) - firstStep;
            for (std::int64_t step = 0; step <= static_cast<std::int64_t>(steps); ++step) {
                const double f = first + (firstStep + static_cast<double>(step)) * spacing;
                Dab(m_lastX + (x - m_lastX) * f / distance, m_lastY + (storedY - m_lastY) * f / distance);
            }
        }
        // Worked out over the whole segment, not just the part near the picture, so skipped dabs
        // do not shift later ones. With -1, for a segment too short for a dab, m_carried simply
        // grows by distance.
        const double wholeSteps = first <= distance ? std::floor((distance - first) / spacing) : -1;
        m_carried = distance - (first + wholeSteps * spacing);
    }
    m_lastX = x;
    m_lastY = storedY;
}

// Gives the first and last fraction of the segment from the last point that lies in the box; from
// ends up above to when the segment misses it, and MoveTo then sets no dab.
std::pair<double, double> StampStroke::PartNearPicture(double dx, double dy) const {
    // Liang-Barsky: each side of the box [-r, width - 1 + r] x [-r, height - 1 + r] cuts the segment's fractions.
    double from = 0;
    double to = 1;
    const auto cut = [&](double along, double room) { // keeps the fractions t with along x t <= room
        // A segment parallel to this side lies wholly on one side of it. Once emptied, the range
        // cannot reopen, since later cuts only raise from and lower to.
        if (along == 0) {
            if (room < 0) {
                from = 1;
                to = 0;
            }
        } else if (along < 0) {
            from = std::max(from, room / along);
        } else {
            to = std::min(to, room / along);
        }
    };
    // With radius 20, a segment starting at x = -120 with dx = 200 gives cut(-200, -100), so from
    // becomes 0.5, the place where x reaches -20.
    cut(-dx, m_lastX + m_radius);
    cut(dx, m_width - 1 + m_radius - m_lastX);
    cut(-dy, m_lastY + m_radius);
    cut(dy, m_height - 1 + m_radius - m_lastY);
    return {from, to};
}

bool StampStroke::Refresh() {
    if (m_dirty.Empty()) {
        return false;
    }
    m_layer.Rebin(m_dirty.MinX, m_dirty.MinY, m_dirty.MaxX, m_dirty.MaxY);
    // Only m_dirty starts afresh; m_painted goes on covering the whole stroke for Heal and Finish.
    m_dirty = Bounds{};
    return true;
}

// Null stands for two cases: a place outside the picture, and a tile that no dab's box has
// reached.
const StampStroke::Tile* StampStroke::TileAt(int x, int y) const {
    if (!Inside(x, y)) {
        return nullptr;
    }
    return m_tiles[static_cast<std::size_t>(y / TileSide) * m_tilesX + x / TileSide].get();
}

// Dab dereferences the result unchecked, which holds only because Reserve has made the tiles of
// its box first.
StampStroke::Tile* StampStroke::MutableTileAt(int x, int y) {
    return const_cast<Tile*>(TileAt(x, y));
}

float StampStroke::Cover(int x, int y) const {
    const Tile* tile = TileAt(x, y);
    return tile != nullptr ? tile->Cover[InTile(x, y)] : 0.0f;
}

// Without a tile nothing has been painted there, so the plane still holds the original. Unlike
// Cover, this needs a place inside the picture, as the plane is then indexed directly.
float StampStroke::Original(int plane, int x, int y) const {
    const Tile* tile = TileAt(x, y);
    if (tile != nullptr) {
        return tile->Original[plane][InTile(x, y)];
    }
    return m_planes[plane][static_cast<std::size_t>(y) * m_width + x];
}

void StampStroke::Reserve(int x0, int y0, int x1, int y1) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(m_width - 1, x1);
    y1 = std::min(m_height - 1, y1);
    // The test y0 <= y1 is needed beside the tile test: a box below row 0 clamps to y0 = 0 and y1
    // = -1, and -1 / TileSide truncates to tile 0. Columns work alike.
    for (int ty = y0 / TileSide; ty <= y1 / TileSide && y0 <= y1; ++ty) {
        for (int tx = x0 / TileSide; tx <= x1 / TileSide && x0 <= x1; ++tx) {
            auto& entry = m_tiles[static_cast<std::size_t>(ty) * m_tilesX + tx];
            if (entry) {
                continue;
            }
            entry = std::make_unique<Tile>();
            // The last tiles of a row or column may reach past the picture; only the part inside
            // is copied and the rest stays 0.
            const int columns = std::min(TileSide, m_width - tx * TileSide);
            const int rows = std::min(TileSide, m_height - ty * TileSide);
            for (const auto& plane : m_planes) {
                std::vector<float> original(TileSide * TileSide);
                for (int r = 0; r < rows; ++r) {
                    const auto from =
                        plane.begin() + static_cast<std::ptrdiff_t>(ty * TileSide + r) * m_width + tx * TileSide;
                    std::copy_n(from, columns, original.begin() + static_cast<std::ptrdiff_t>(r) * TileSide);
                }
                entry->Original.push_back(std::move(original));
            }
        }
    }
}

double StampStroke::Falloff(double t, double hardness) {
    if (t >= 1) {
        return 0;
    }
    if (t <= hardness) {
        return 1;
    }
    const double s = (t - hardness) / (1 - hardness);
    return 1 - s * s * (3 - 2 * s);
}

void StampStroke::Dab(double centreX, double centreY) {
    const int x0 = std::max(0, SaturatingInt(std::floor(centreX - m_radius)));
    const int x1 = std::min(m_width - 1, SaturatingInt(std::ceil(centreX + m_radius)));
    const int y0 = std::max(0, SaturatingInt(std::floor(centreY - m_radius)));
    const int y1 = std::min(m_height - 1, SaturatingInt(std::ceil(centreY + m_radius)));
    if (x0 > x1 || y0 > y1) {
        return;
    }
    // Must come before any pixel is written, as it saves the originals. It also lets rows run in
    // parallel: they make no tiles, and a source pixel comes from a saved copy or from a tile this
    // dab does not write.
    Reserve(x0, y0, x1, y1);
    std::atomic<bool> painted{false};
    const auto paintRow = [&](int y) {
        for (int x = x0; x <= x1; ++x) {
            const std::int64_t sourceX = std::int64_t{x} + m_offsetX;
            const std::int64_t sourceY = std::int64_t{y} + m_offsetY;
            if (!Inside(sourceX, sourceY)) {
                continue;
            }
            const double t = std::hypot(x - centreX, y - centreY) / m_radius;
            const double g = Falloff(t, m_hardness) * m_opacity;
            Tile& tile = *MutableTileAt(x, y);
            float& cover = tile.Cover[InTile(x, y)];
            const double u = cover;
            if (!(g > u)) {
                continue; // coverage only grows
            }
            cover = static_cast<float>(g);
            painted = true;
            // Over a stroke this leaves each pixel at before x (1 - coverage) + source-before x coverage.
            const double step = (g - u) / (1 - u);
            const std::size_t index = static_cast<std::size_t>(y) * m_width + x;
            for (std::size_t p = 0; p < m_planes.size(); ++p) {
                const double v = m_planes[p][index];
                const double a = Original(static_cast<int>(p), static_cast<int>(sourceX), static_cast<int>(sourceY));
                m_planes[p][index] = static_cast<float>(v + step * (a - v));
            }
        }
    };
    if (m_radius > ParallelRadius) {
        tbb::parallel_for(tbb::blocked_range<int>(y0, y1 + 1), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                paintRow(y);
            }
        });
    } else {
        for (int y = y0; y <= y1; ++y) {
            paintRow(y);
        }
    }
    if (painted) {
        // The whole box counts, including corners the round dab left alone, so readers of
        // m_painted must still ask Cover about single pixels.
        m_painted.Grow(x0, y0, x1, y1);
        Dirty(x0, y0, x1, y1);
    }
}

void StampStroke::Dirty(int x0, int y0, int x1, int y1) {
    m_dirty.Grow(x0, y0, x1, y1);
}

// Works on the pixels from before the stroke, so paint inside the window has no influence. At the
// picture's edge the window shrinks, down to 9 values in the corner of a larger picture.
float StampStroke::Median5(int plane, int x, int y) const {
    std::vector<float> window;
    window.reserve(25);
    for (int row = std::max(0, y - 2); row <= std::min(m_height - 1, y + 2); ++row) {
        for (int column = std::max(0, x - 2); column <= std::min(m_width - 1, x + 2); ++column) {
            window.push_back(Original(plane, column, row));
        }
    }
    return Stats::UpperMedian(window);
}

void StampStroke::Heal() {
    // Boundary: unpainted pixels next to painted ones whose source lies in the picture.
    struct Point {
        int X, Y;
    };
    std::vector<Point> boundary;
    const Bounds& b = m_painted;
    for (int y = std::max(0, b.MinY - 1); y <= std::min(b.MaxY + 1, m_height - 1); ++y) {
        for (int x = std::max(0, b.MinX - 1); x <= std::min(b.MaxX + 1, m_width - 1); ++x) {
            if (Cover(x, y) > 0 || !Inside(std::int64_t{x} + m_offsetX, std::int64_t{y} + m_offsetY)) {
                continue;
            }
            if (Cover(x - 1, y) > 0 || Cover(x + 1, y) > 0 || Cover(x, y - 1) > 0 || Cover(x, y + 1) > 0) {
                boundary.push_back({x, y});
            }
        }
    }
    // Without surroundings to match, as when the stroke covers the whole picture, the plain clone
    // stays.
    if (boundary.empty()) {
        return;
    }
    // Rounded up so that the limit holds: 1500 boundary points give every = 3 and 500 points,
    // while 600 or fewer are all kept.
    const std::size_t every = std::max<std::size_t>(1, (boundary.size() + HealPoints - 1) / HealPoints);
    std::vector<Point> points;
    for (std::size_t i = 0; i < boundary.size(); i += every) {
        points.push_back(boundary[i]);
    }

    // Per plane, how much the destination's surroundings differ from the source's (outliers clipped at 3 sigma).
    const int planeCount = static_cast<int>(m_planes.size());
    std::vector<std::vector<double>> differences(planeCount);
    for (int p = 0; p < planeCount; ++p) {
        std::vector<double>& d = differences[p];
        for (const Point& point : points) {
            d.push_back(static_cast<double>(Median5(p, point.X, point.Y)) -
                        Median5(p, point.X + m_offsetX, point.Y + m_offsetY));
        }
        // The deviations are worked out in a copy because d must stay in the order of points: the
        // grid loop pairs differences[p][k] with points[k].
        std::vector<double> deviations = d;
        const double median = Stats::UpperMedian(deviations);
        for (double& value : deviations) {
            value = std::abs(value - median);
        }
        const double sigma = GaussianSigmaPerMad * Stats::UpperMedian(deviations);
        // A sigma of 0 arises when more than half of the differences agree; clipping would then
        // flatten all the others to the median.
        if (sigma > 0) {
            for (double& value : d) {
                value = std::clamp(value, median - ClipSigmas * sigma, median + ClipSigmas * sigma);
            }
        }
    }

    // The correction on a 4-pixel grid, by inverse-distance weights.
    const int gridWidth = (b.MaxX - b.MinX) / HealGridStep + 2;
    // The extra nodes give each pixel a node on both sides: a span of 10 makes 10 / 4 + 2 = 4
    // nodes, and its last pixel at 2.5 reads nodes 2 and 3.
    const int gridHeight = (b.MaxY - b.MinY) / HealGridStep + 2;
    std::vector<double> grid(static_cast<std::size_t>(gridWidth) * gridHeight * planeCount);
    tbb::parallel_for(tbb::blocked_range<int>(0, gridHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int j = rows.begin(); j != rows.end(); ++j) {
            for (int i = 0; i < gridWidth; ++i) {
                const double nodeX = b.MinX + HealGridStep * i;
                const double nodeY = b.MinY + HealGridStep * j;
                std::vector<double> sums(planeCount);
                double weights = 0;
                for (std::size_t k = 0; k < points.size(); ++k) {
                    const double dx = points[k].X - nodeX;
                    const double dy = points[k].Y - nodeY;
                    // q is the squared distance, so the weight is 1 / distance^3. The floor of
                    // 0.25 treats anything nearer than half a pixel as half a pixel, which keeps a
                    // node lying on a boundary point from dividing by 0.
                    const double q = std::max(0.25, dx * dx + dy * dy);
                    const double w = 1 / (q * std::sqrt(q));
                    weights += w;
                    for (int p = 0; p < planeCount; ++p) {
                        sums[p] += w * differences[p][k];
                    }
                }
                for (int p = 0; p < planeCount; ++p) {
                    grid[(static_cast<std::size_t>(j) * gridWidth + i) * planeCount + p] = sums[p] / weights;
                }
            }
        }
    });

    tbb::parallel_for(tbb::blocked_range<int>(b.MinY, b.MaxY + 1), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (int x = b.MinX; x <= b.MaxX; ++x) {
                const double c = Cover(x, y);
                if (!(c > 0)) {
                    continue;
                }
                const double gx = static_cast<double>(x - b.MinX) / HealGridStep;
                const double gy = static_cast<double>(y - b.MinY) / HealGridStep;
                const int ix = static_cast<int>(gx);
                const int iy = static_cast<int>(gy);
                const double fx = gx - ix;
                const double fy = gy - iy;
                const auto node = [&](int i, int j, int p) {
                    return grid[(static_cast<std::size_t>(j) * gridWidth + i) * planeCount + p];
                };
                const std::size_t index = static_cast<std::size_t>(y) * m_width + x;
                for (int p = 0; p < planeCount; ++p) {
                    const double top = node(ix, iy, p) + (node(ix + 1, iy, p) - node(ix, iy, p)) * fx;
                    const double bottom = node(ix, iy + 1, p) + (node(ix + 1, iy + 1, p) - node(ix, iy + 1, p)) * fx;
                    const double correction = top + (bottom - top) * fy;
                    // Starts again from the saved pixels instead of correcting the painted ones,
                    // so the dabs' result is replaced while their coverage still sets the blend.
                    // With before 0.2, source 0.5, correction -0.2 and coverage 0.5, healed is 0.3
                    // and the pixel becomes 0.25.
                    const double healed = Original(p, x + m_offsetX, y + m_offsetY) + correction;
                    const double before = Original(p, x, y);
                    m_planes[p][index] = static_cast<float>(before + (healed - before) * c);
                }
            }
        }
    });
    // Lets the Refresh that follows in Finish rebin the healed pixels too.
    Dirty(b.MinX, b.MinY, b.MaxX, b.MaxY);
}

std::optional<StampPatch> StampStroke::Finish() {
    if (m_painted.Empty()) {
        return std::nullopt;
    }
    // Healing has to precede both Refresh and the copying below, or the binned data and After
    // would miss the correction.
    if (m_heal) {
        Heal();
    }
    Refresh();
    const Bounds& b = m_painted;
    const int width = b.MaxX - b.MinX + 1;
    const int height = b.MaxY - b.MinY + 1;
    auto before = std::make_shared<StampPatch::Planes>();
    auto after = std::make_shared<StampPatch::Planes>();
    for (std::size_t p = 0; p < m_planes.size(); ++p) {
        std::vector<float> was(static_cast<std::size_t>(width) * height);
        std::vector<float> is(was.size());
        for (int k = 0; k < height; ++k) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(k) * width + x;
                // Pixels of the box that were never covered get the same value in both arrays, so
                // applying either side leaves them as the stroke found them.
                was[at] = Original(static_cast<int>(p), b.MinX + x, b.MinY + k);
                is[at] = m_planes[p][static_cast<std::size_t>(b.MinY + k) * m_width + b.MinX + x];
            }
        }
        before->push_back(std::move(was));
        after->push_back(std::move(is));
    }
    return StampPatch{.X = b.MinX, .Y = b.MinY, .Width = width, .Height = height, .Before = before, .After = after};
}

} // namespace halvorn
