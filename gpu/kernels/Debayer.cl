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

// -1 reads 1 and n reads n - 2: the edge pixel is not repeated.
static inline int MirrorEven(int index, int count) {
    if (index < 0) {
        return -index;
    }
    return index >= count ? 2 * count - 2 - index : index;
}

static inline float Mirrored(__global const float* mosaic, int width, int evenWidth, int evenHeight, int x, int y) {
    return mosaic[MirrorEven(y, evenHeight) * width + MirrorEven(x, evenWidth)];
}

__kernel void BilinearDebayerKernel(__global const float* mosaic, __global float* red, __global float* green,
                                    __global float* blue, __global float* luminance, BayerKernelParams cell) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    const int evenWidth = 2 * (cell.Width / 2);
    const int evenHeight = 2 * (cell.Height / 2);
    if (x >= evenWidth || y >= evenHeight) {
        return;
    }
    const int w = cell.Width;
    const float centre = mosaic[y * w + x];
    const float left = Mirrored(mosaic, w, evenWidth, evenHeight, x - 1, y);
    const float right = Mirrored(mosaic, w, evenWidth, evenHeight, x + 1, y);
    const float up = Mirrored(mosaic, w, evenWidth, evenHeight, x, y - 1);
    const float down = Mirrored(mosaic, w, evenWidth, evenHeight, x, y + 1);
    const float cross = (left + right + up + down) * 0.25f;
    const float diagonal = (Mirrored(mosaic, w, evenWidth, evenHeight, x - 1, y - 1) +
                            Mirrored(mosaic, w, evenWidth, evenHeight, x + 1, y - 1) +
                            Mirrored(mosaic, w, evenWidth, evenHeight, x - 1, y + 1) +
                            Mirrored(mosaic, w, evenWidth, evenHeight, x + 1, y + 1)) *
                           0.25f;
    const int rowParity = y & 1;
    const int columnParity = x & 1;
    float r;
    float g;
    float b;
    if (rowParity == cell.RedRow && columnParity == cell.RedCol) {
        r = centre;
        g = cross;
        b = diagonal;
    } else if (rowParity == cell.BlueRow && columnParity == cell.BlueCol) {
        r = diagonal;
        g = cross;
        b = centre;
    } else {
        const float across = (left + right) * 0.5f;
        const float along = (up + down) * 0.5f;
        g = centre;
        r = rowParity == cell.RedRow ? across : along;
        b = rowParity == cell.RedRow ? along : across;
    }
    StoreColour(red, green, blue, luminance, y * evenWidth + x, r, g, b);
}

static inline float SampleClamped(__global const float* mosaic, int width, int height, int x, int y) {
    return mosaic[clamp(y, 0, height - 1) * width + clamp(x, 0, width - 1)];
}

// Malvar, He and Cutler's gradient-corrected linear interpolation; results are not clamped.
__kernel void MalvarHeCutlerDebayerKernel(__global const float* mosaic, __global float* red, __global float* green,
                                          __global float* blue, __global float* luminance, BayerKernelParams cell) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    const int evenWidth = 2 * (cell.Width / 2);
    const int evenHeight = 2 * (cell.Height / 2);
    if (x >= evenWidth || y >= evenHeight) {
        return;
    }
    const int w = cell.Width;
    const int h = cell.Height;
    const float c = SampleClamped(mosaic, w, h, x, y);
    const float l = SampleClamped(mosaic, w, h, x - 1, y);
    const float r = SampleClamped(mosaic, w, h, x + 1, y);
    const float u = SampleClamped(mosaic, w, h, x, y - 1);
    const float d = SampleClamped(mosaic, w, h, x, y + 1);
    const float l2 = SampleClamped(mosaic, w, h, x - 2, y);
    const float r2 = SampleClamped(mosaic, w, h, x + 2, y);
    const float u2 = SampleClamped(mosaic, w, h, x, y - 2);
    const float d2 = SampleClamped(mosaic, w, h, x, y + 2);
    const float diagonals = SampleClamped(mosaic, w, h, x - 1, y - 1) + SampleClamped(mosaic, w, h, x + 1, y - 1) +
                            SampleClamped(mosaic, w, h, x - 1, y + 1) + SampleClamped(mosaic, w, h, x + 1, y + 1);
    const float greenAtColour = (4.0f * c + 2.0f * (l + r + u + d) - (l2 + r2 + u2 + d2)) / 8.0f;
    const float rowColour = ((u2 + d2) / 2.0f + 4.0f * (l + r) + 5.0f * c - (diagonals + l2 + r2)) / 8.0f;
    const float columnColour = ((l2 + r2) / 2.0f + 4.0f * (u + d) + 5.0f * c - (u2 + diagonals + d2)) / 8.0f;
    const float opposite = (2.0f * diagonals + 6.0f * c - 1.5f * (l2 + r2 + u2 + d2)) / 8.0f;
    const int rowParity = y & 1;
    const int columnParity = x & 1;
    float outRed;
    float outGreen;
    float outBlue;
    if (rowParity == cell.RedRow && columnParity == cell.RedCol) {
        outRed = c;
        outGreen = greenAtColour;
        outBlue = opposite;
    } else if (rowParity == cell.BlueRow && columnParity == cell.BlueCol) {
        outRed = opposite;
        outGreen = greenAtColour;
        outBlue = c;
    } else {
        outGreen = c;
        outRed = rowParity == cell.RedRow ? rowColour : columnColour;
        outBlue = rowParity == cell.RedRow ? columnColour : rowColour;
    }
    StoreColour(red, green, blue, luminance, y * evenWidth + x, outRed, outGreen, outBlue);
}
