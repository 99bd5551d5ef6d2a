// Stage 1's debayers: red, green, blue and the stacking luminance (red + 2 green + blue) / 4 of a colour-filter
// mosaic, as half-size super-pixels or full size (width and height rounded down to even).

static inline float Luminance(float red, float green, float blue) {
    return (red + 2.0f * green + blue) * 0.25f;
}

static inline void StoreColour(__global float* red, __global float* green, __global float* blue,
                               __global float* luminance, int index, float r, float g, float b) {
    red[index] = r;
    green[index] = g;
    blue[index] = b;
    luminance[index] = Luminance(r, g, b);
}

// Each output pixel is one 2 x 2 cell: its red, its blue and the mean of its two greens.
__kernel void SuperPixelDebayerKernel(__global const float* mosaic, __global float* red, __global float* green,
                                      __global float* blue, __global float* luminance, BayerKernelParams cell) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= cell.HalfWidth || y >= cell.Height / 2) {
        return;
    }
    const int baseX = 2 * x;
    const int baseY = 2 * y;
    const float r = mosaic[(baseY + cell.RedRow) * cell.Width + baseX + cell.RedCol];
    const float b = mosaic[(baseY + cell.BlueRow) * cell.Width + baseX + cell.BlueCol];
    const float g = (mosaic[(baseY + cell.FirstGreenRow) * cell.Width + baseX + cell.FirstGreenCol] +
                     mosaic[(baseY + cell.SecondGreenRow) * cell.Width + baseX + cell.SecondGreenCol]) *
                    0.5f;
    StoreColour(red, green, blue, luminance, y * cell.HalfWidth + x, r, g, b);
}

// The full-size debayers take DebayerLanes neighbouring pixels of a row per item, as the lanes of vectors, with the
// choice of colour by each pixel's place in the cell as selects: a processor's OpenCL then runs them in its vector
// unit, where an item per pixel, branching on the pixel's colour, ran the items one at a time.

// -1 reads 1 and n reads n - 2: the edge pixel is not repeated.
static inline int MirrorEven(int index, int count) {
    if (index < 0) {
        return -index;
    }
    return index >= count ? 2 * count - 2 - index : index;
}

// Where an item reads: its first pixel and lane count, and the columns x rows the debayer reads, into which places
// past the edges are mirrored (MirrorEven) or clamped (edges repeated); `Inside` when no neighbour read needs that.
typedef struct {
    __global const float* Mosaic;
    int Width;
    int Columns;
    int Rows;
    int X;
    int Y;
    int Lanes;
    bool Inside;
    bool Mirror;
} DebayerItem;

// The lanes' pixels dx, dy from the item's first pixel: one read inside the frame, else lane by lane; lanes past the
// row's end read the first pixel's neighbours instead.
static inline float8 Neighbours8(const DebayerItem* item, int dx, int dy) {
    if (item->Inside) {
        return vload8(0, item->Mosaic + (item->Y + dy) * item->Width + item->X + dx);
    }
    const int y = item->Y + dy;
    const int row = item->Mirror ? MirrorEven(y, item->Rows) : clamp(y, 0, item->Rows - 1);
    float values[DebayerLanes];
    for (int l = 0; l < DebayerLanes; ++l) {
        const int x = item->X + (l < item->Lanes ? l : 0) + dx;
        const int column = item->Mirror ? MirrorEven(x, item->Columns) : clamp(x, 0, item->Columns - 1);
        values[l] = item->Mosaic[row * item->Width + column];
    }
    return vload8(0, values);
}

// Which lanes of an item hold a red and which a blue pixel of the cell; the item's first pixel is in an even
// column.
static inline int8 CellLanes(int y, int row, int column) {
    const int parities[DebayerLanes] = {0, 1, 0, 1, 0, 1, 0, 1};
    return Ints8((y & 1) == row ? -1 : 0) & (vload8(0, parities) == column);
}

// Stores an item's colours and their luminance at index, only the lanes before the row's end.
static inline void StoreColourLanes(__global float* red, __global float* green, __global float* blue,
                                    __global float* luminance, int index, int lanes, float8 r, float8 g, float8 b) {
    const float8 l = (r + 2.0f * g + b) * 0.25f;
    if (lanes == DebayerLanes) {
        vstore8(r, 0, red + index);
        vstore8(g, 0, green + index);
        vstore8(b, 0, blue + index);
        vstore8(l, 0, luminance + index);
        return;
    }
    float held[4][DebayerLanes];
    vstore8(r, 0, held[0]);
    vstore8(g, 0, held[1]);
    vstore8(b, 0, held[2]);
    vstore8(l, 0, held[3]);
    for (int k = 0; k < lanes; ++k) {
        red[index + k] = held[0][k];
        green[index + k] = held[1][k];
        blue[index + k] = held[2][k];
        luminance[index + k] = held[3][k];
    }
}

// Stores the colours of an item's pixels by their places in the cell: a red or blue pixel keeps its own value and
// takes `greenAtColour` and `opposite` for the other two colours; a green pixel keeps its own and takes `rowColour`
// for the colour of its row and `columnColour` for that of its column.
static inline void StoreCellColours(__global float* red, __global float* green, __global float* blue,
                                    __global float* luminance, BayerKernelParams cell, int x, int y, int lanes,
                                    float8 centre, float8 greenAtColour, float8 opposite, float8 rowColour,
                                    float8 columnColour) {
    const int8 redPixel = CellLanes(y, cell.RedRow, cell.RedCol);
    const int8 bluePixel = ~redPixel & CellLanes(y, cell.BlueRow, cell.BlueCol);
    const bool redRow = (y & 1) == cell.RedRow;
    const float8 r = select(select(redRow ? rowColour : columnColour, opposite, bluePixel), centre, redPixel);
    const float8 g = select(centre, greenAtColour, redPixel | bluePixel);
    const float8 b = select(select(redRow ? columnColour : rowColour, centre, bluePixel), opposite, redPixel);
    StoreColourLanes(red, green, blue, luminance, y * 2 * (cell.Width / 2) + x, lanes, r, g, b);
}

__kernel void BilinearDebayerKernel(__global const float* mosaic, __global float* red, __global float* green,
                                    __global float* blue, __global float* luminance, BayerKernelParams cell) {
    const int x = (int)get_global_id(0) * DebayerLanes;
    const int y = (int)get_global_id(1);
    const int evenWidth = 2 * (cell.Width / 2);
    const int evenHeight = 2 * (cell.Height / 2);
    if (x >= evenWidth || y >= evenHeight) {
        return;
    }
    const int lanes = min((int)DebayerLanes, evenWidth - x);
    const bool inside = x >= 1 && x + DebayerLanes + 1 <= evenWidth && y >= 1 && y + 1 < evenHeight;
    const DebayerItem item = {mosaic, cell.Width, evenWidth, evenHeight, x, y, lanes, inside, true};
    const float8 centre = Neighbours8(&item, 0, 0);
    const float8 left = Neighbours8(&item, -1, 0);
    const float8 right = Neighbours8(&item, 1, 0);
    const float8 up = Neighbours8(&item, 0, -1);
    const float8 down = Neighbours8(&item, 0, 1);
    const float8 cross = (left + right + up + down) * 0.25f;
    const float8 diagonal = (Neighbours8(&item, -1, -1) + Neighbours8(&item, 1, -1) + Neighbours8(&item, -1, 1) +
                             Neighbours8(&item, 1, 1)) *
                            0.25f;
    StoreCellColours(red, green, blue, luminance, cell, x, y, lanes, centre, cross, diagonal, (left + right) * 0.5f,
                     (up + down) * 0.5f);
}

// Malvar, He and Cutler's gradient-corrected linear interpolation; results are not clamped.
__kernel void MalvarHeCutlerDebayerKernel(__global const float* mosaic, __global float* red, __global float* green,
                                          __global float* blue, __global float* luminance, BayerKernelParams cell) {
    const int x = (int)get_global_id(0) * DebayerLanes;
    const int y = (int)get_global_id(1);
    const int evenWidth = 2 * (cell.Width / 2);
    const int evenHeight = 2 * (cell.Height / 2);
    if (x >= evenWidth || y >= evenHeight) {
        return;
    }
    const int w = cell.Width;
    const int h = cell.Height;
    const int lanes = min((int)DebayerLanes, evenWidth - x);
    const bool inside = x >= 2 && x + DebayerLanes + 2 <= w && y >= 2 && y + 2 < h;
    const DebayerItem item = {mosaic, w, w, h, x, y, lanes, inside, false};
    const float8 c = Neighbours8(&item, 0, 0);
    const float8 l = Neighbours8(&item, -1, 0);
    const float8 r = Neighbours8(&item, 1, 0);
    const float8 u = Neighbours8(&item, 0, -1);
    const float8 d = Neighbours8(&item, 0, 1);
    const float8 l2 = Neighbours8(&item, -2, 0);
    const float8 r2 = Neighbours8(&item, 2, 0);
    const float8 u2 = Neighbours8(&item, 0, -2);
    const float8 d2 = Neighbours8(&item, 0, 2);
    const float8 diagonals = Neighbours8(&item, -1, -1) + Neighbours8(&item, 1, -1) + Neighbours8(&item, -1, 1) +
                             Neighbours8(&item, 1, 1);
    const float8 greenAtColour = (4.0f * c + 2.0f * (l + r + u + d) - (l2 + r2 + u2 + d2)) / 8.0f;
    const float8 rowColour = ((u2 + d2) / 2.0f + 4.0f * (l + r) + 5.0f * c - (diagonals + l2 + r2)) / 8.0f;
    const float8 columnColour = ((l2 + r2) / 2.0f + 4.0f * (u + d) + 5.0f * c - (u2 + diagonals + d2)) / 8.0f;
    const float8 opposite = (2.0f * diagonals + 6.0f * c - 1.5f * (l2 + r2 + u2 + d2)) / 8.0f;
    StoreCellColours(red, green, blue, luminance, cell, x, y, lanes, c, greenAtColour, opposite, rowColour,
                     columnColour);
}
