#include "pictures/BilinearRow.h"

#include "common/FloatLanes.h"

namespace halvorn {

namespace {

constexpr int Lanes = 8;

// Which lanes of a vector of eight columns hold each kind of site (all ones there).
struct SiteLanes {
    Ints8 Red{};
    Ints8 Blue{};
    Ints8 GreenByRed{};
    Ints8 GreenByBlue{};
};

// Columns from ... to - 1 (to - from a multiple of eight, from - 1 and to readable) with the same sums in the same
// order as DrawOne, eight columns at once; the colours are chosen by masks, which move bits unchanged (NaN too).
[[gnu::target_clones("avx2", "default")]] void DrawLanes(const float* up, const float* row, const float* down, int from,
                                                         int to, const SiteLanes& sites, BilinearRow::Planes out) {
    const Ints8 ownGreen = sites.GreenByRed | sites.GreenByBlue;
    for (int x = from; x < to; x += Lanes) {
        const Floats8 left = *FloatsAt(row + x - 1), right = *FloatsAt(row + x + 1);
        const Floats8 vertical = *FloatsAt(up + x) + *FloatsAt(down + x);
        const Floats8 across = (vertical + left + right) * 0.25f;
        const Floats8 corners =
            (*FloatsAt(up + x - 1) + *FloatsAt(up + x + 1) + *FloatsAt(down + x - 1) + *FloatsAt(down + x + 1)) * 0.25f;
        const Ints8 centreBits = reinterpret_cast<Ints8>(*FloatsAt(row + x));
        const Ints8 cornerBits = reinterpret_cast<Ints8>(corners);
        const Ints8 sidewaysBits = reinterpret_cast<Ints8>((left + right) * 0.5f);
        const Ints8 verticalBits = reinterpret_cast<Ints8>(vertical * 0.5f);
        const Ints8 r = (sites.Red & centreBits) | (sites.Blue & cornerBits) | (sites.GreenByRed & sidewaysBits) |
                        (sites.GreenByBlue & verticalBits);
        const Ints8 g = (~ownGreen & reinterpret_cast<Ints8>(across)) | (ownGreen & centreBits);
        const Ints8 b = (sites.Red & cornerBits) | (sites.Blue & centreBits) | (sites.GreenByRed & verticalBits) |
                        (sites.GreenByBlue & sidewaysBits);
        *FloatsAt(out.Red + x) = reinterpret_cast<Floats8>(r);
        *FloatsAt(out.Green + x) = reinterpret_cast<Floats8>(g);
        *FloatsAt(out.Blue + x) = reinterpret_cast<Floats8>(b);
    }
}

} // namespace

BilinearRow::BilinearRow(const BayerLayout& layout, int y) {
    const bool redRow = (y & 1) == layout.RedRow;
    const bool blueRow = (y & 1) == layout.BlueRow;
    for (int parity = 0; parity < 2; ++parity) {
        if (redRow && parity == layout.RedCol) {
            m_sites[parity] = Site::Red;
        } else if (blueRow && parity == layout.BlueCol) {
            m_sites[parity] = Site::Blue;
        } else if (redRow) {
            m_sites[parity] = Site::GreenByRed;
        } else {
            m_sites[parity] = Site::GreenByBlue;
        }
    }
}

void BilinearRow::DrawOne(const float* up, const float* row, const float* down, int x, int left, int right,
                          Planes out) const {
    const float centre = row[x];
    const float across = (up[x] + down[x] + row[left] + row[right]) * 0.25f;
    const float corners = (up[left] + up[right] + down[left] + down[right]) * 0.25f;
    const float sideways = (row[left] + row[right]) * 0.5f;
    const float vertical = (up[x] + down[x]) * 0.5f;
    float r = 0, g = 0, b = 0;
    switch (m_sites[x & 1]) {
    case Site::Red:
        r = centre, g = across, b = corners;
        break;
    case Site::Blue:
        r = corners, g = across, b = centre;
        break;
    case Site::GreenByRed:
        r = sideways, g = centre, b = vertical;
        break;
    case Site::GreenByBlue:
        r = vertical, g = centre, b = sideways;
        break;
    }
    out.Red[x] = r;
    out.Green[x] = g;
    out.Blue[x] = b;
}

void BilinearRow::Draw(const float* up, const float* row, const float* down, int width, Planes out) const {
    if (width < 2) {
        return;
    }
    // Column -1 reads column 1 and column `width` reads width - 2, as the rows above and below do.
    DrawOne(up, row, down, 0, 1, 1, out);
    // Then eight columns at a time from column 1; the last column (and any left over) is drawn one at a time so
    // that no load reaches past the row.
    const int vectorEnd = 1 + (width - 2) / Lanes * Lanes;
    if (vectorEnd > 1) {
        SiteLanes sites;
        for (int lane = 0; lane < Lanes; ++lane) {
            const Site site = m_sites[(1 + lane) & 1];
            sites.Red[lane] = site == Site::Red ? -1 : 0;
            sites.Blue[lane] = site == Site::Blue ? -1 : 0;
            sites.GreenByRed[lane] = site == Site::GreenByRed ? -1 : 0;
            sites.GreenByBlue[lane] = site == Site::GreenByBlue ? -1 : 0;
        }
        DrawLanes(up, row, down, 1, vectorEnd, sites, out);
    }
    for (int x = vectorEnd; x < width; ++x) {
        DrawOne(up, row, down, x, x - 1, x + 1 < width ? x + 1 : width - 2, out);
    }
}

} // namespace halvorn
