#include "pictures/BilinearRow.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace halvorn {

namespace {

constexpr int Lanes = 4;

// All ones in a lane whose condition holds: the colours are chosen by masks, which moves bits unchanged (NaN too).
__m128 LaneMask(bool even, bool odd) {
    const auto bits = [](bool on) { return on ? -1 : 0; };
    // Lanes from the lowest: the vector starts at an odd column.
    return _mm_castsi128_ps(_mm_setr_epi32(bits(odd), bits(even), bits(odd), bits(even)));
}

__m128 Choose(__m128 mask, __m128 value) {
    return _mm_and_ps(mask, value);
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
    const auto mask = [this](Site site) { return LaneMask(m_sites[0] == site, m_sites[1] == site); };
    const __m128 red = mask(Site::Red), blue = mask(Site::Blue);
    const __m128 greenByRed = mask(Site::GreenByRed), greenByBlue = mask(Site::GreenByBlue);
    const __m128 ownGreen = _mm_or_ps(greenByRed, greenByBlue);
    const __m128 quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f);
    // The same sums in the same order as DrawOne, four columns at once; the last column (and any left over) is
    // drawn one at a time so that no load reaches past the row.
    int x = 1;
    for (; x + Lanes < width; x += Lanes) {
        const __m128 centre = _mm_loadu_ps(row + x);
        const __m128 left = _mm_loadu_ps(row + x - 1), right = _mm_loadu_ps(row + x + 1);
        const __m128 above = _mm_loadu_ps(up + x), below = _mm_loadu_ps(down + x);
        const __m128 vertical = _mm_add_ps(above, below);
        const __m128 sideways = _mm_add_ps(left, right);
        const __m128 across = _mm_mul_ps(_mm_add_ps(_mm_add_ps(vertical, left), right), quarter);
        const __m128 corners =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(up + x - 1), _mm_loadu_ps(up + x + 1)),
                                             _mm_loadu_ps(down + x - 1)),
                                  _mm_loadu_ps(down + x + 1)),
                       quarter);
        const __m128 halfSideways = _mm_mul_ps(sideways, half), halfVertical = _mm_mul_ps(vertical, half);
        const __m128 r = _mm_or_ps(_mm_or_ps(Choose(red, centre), Choose(blue, corners)),
                                   _mm_or_ps(Choose(greenByRed, halfSideways), Choose(greenByBlue, halfVertical)));
        const __m128 g = _mm_or_ps(_mm_andnot_ps(ownGreen, across), Choose(ownGreen, centre));
        const __m128 b = _mm_or_ps(_mm_or_ps(Choose(red, corners), Choose(blue, centre)),
                                   _mm_or_ps(Choose(greenByRed, halfVertical), Choose(greenByBlue, halfSideways)));
        _mm_storeu_ps(out.Red + x, r);
        _mm_storeu_ps(out.Green + x, g);
        _mm_storeu_ps(out.Blue + x, b);
    }
    for (; x < width; ++x) {
        DrawOne(up, row, down, x, x - 1, x + 1 < width ? x + 1 : width - 2, out);
    }
}

} // namespace halvorn
