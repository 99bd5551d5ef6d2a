// Stage 3's warp: every output (reference) pixel sampled at its source position in the frame, by Lanczos-3 from a
// normalised weight table or by cubic convolution; pixels whose support leaves the frame are NaN.

enum { LanczosTaps = 6, LanczosPhases = 1024 };

static inline double SourceX(SimilarityTransform transform, double x, double y) {
    return transform.Ar * x + (transform.Sx - transform.Ai) * y + transform.Br;
}

static inline double SourceY(SimilarityTransform transform, double x, double y) {
    return transform.Ai * x + (transform.Ar + transform.Sy) * y + transform.Bi;
}

// A float between 0 and 2^22 rounded to the nearest integer, halves to even, as rint does: adding and taking away
// 2^23 leaves no bits below the point. rint itself is a library call in the C++ build and a run of branches in
// OpenCL compilers for processors.
static inline float RoundSmallToInteger(float value) {
    return (value + 8388608.0f) - 8388608.0f;
}

// The floor of a float source position, for the support test only: positions too far out to matter and NaN become
// a far negative place, which the test puts outside as it does with the saturated floor.
static inline int SupportCorner(float position) {
    const float kept = position >= -1.0e9f && position <= 1.0e9f ? position : -1.0e9f;
    const int truncated = (int)kept;
    return (float)truncated > kept ? truncated - 1 : truncated;
}

// The table row of a fraction: fraction x 1024 as a float, rounded halves to even and clamped to 0 ... 1024.
// Clamping below before rounding changes nothing (anything under 0 ends at 0), and the cap keeps the rounding
// in range for far positions, whose pixels are dropped.
static inline int LanczosPhase(double fraction) {
    const float scaled = (float)(fraction * (double)LanczosPhases);
    const float low = scaled > 0.0f ? scaled : 0.0f;
    const float capped = low < 2048.0f ? low : 2048.0f;
    const int phase = (int)RoundSmallToInteger(capped);
    return phase < LanczosPhases ? phase : LanczosPhases;
}

// One row's six taps, summed from the left.
static inline float LanczosRow(__global const float* row, __global const float* weights) {
    float sum = 0.0f;
    sum += weights[0] * row[0];
    sum += weights[1] * row[1];
    sum += weights[2] * row[2];
    sum += weights[3] * row[3];
    sum += weights[4] * row[4];
    sum += weights[5] * row[5];
    return sum;
}

// One output pixel from the top left corner of its 6 x 6 support (source row iy - 2, column ix - 2) and its
// fractions. A value below all four nearest pixels by more than the limit is the kernel's ringing, not signal,
// and gives way to their bilinear interpolation. Always inlined: the lanes of a run are only seen side by side
// once every lane's pixel is written out in the kernel.
static inline __attribute__((always_inline)) float LanczosPixel(__global const float* window, int width,
                                                                __global const float* table, double fx, double fy,
                                                                float undershootLimit) {
    __global const float* weightsX = table + LanczosPhase(fx) * LanczosTaps;
    __global const float* weightsY = table + LanczosPhase(fy) * LanczosTaps;
    // Written out row by row, in the order of a loop over rows and columns: the six row sums are independent
    // chains the processor can run side by side, where a compiler that keeps the loops runs them one by one.
    float value = 0.0f;
    value += weightsY[0] * LanczosRow(window, weightsX);
    value += weightsY[1] * LanczosRow(window + width, weightsX);
    value += weightsY[2] * LanczosRow(window + 2 * width, weightsX);
    value += weightsY[3] * LanczosRow(window + 3 * width, weightsX);
    value += weightsY[4] * LanczosRow(window + 4 * width, weightsX);
    value += weightsY[5] * LanczosRow(window + 5 * width, weightsX);
    __global const float* nearest = window + 2 * width + 2;
    const float a = nearest[0];
    const float b = nearest[1];
    const float c = nearest[width];
    const float d = nearest[width + 1];
    const float floorLevel = value + undershootLimit;
    const float fractionX = (float)fx;
    const float fractionY = (float)fy;
    const float upper = a + (b - a) * fractionX;
    const float lower = c + (d - c) * fractionX;
    const bool ringing = a > floorLevel && b > floorLevel && c > floorLevel && d > floorLevel;
    return ringing ? upper + (lower - upper) * fractionY : value;
}

// The lanes of a run are its pixels in the order of their supports from the left: lane m is pixel m, or pixel 7 - m
// of a run that walks the source leftwards (a frame turned half round). `reversed` is a constant wherever the
// helpers below are inlined, so the lanes' order costs nothing.
static inline __attribute__((always_inline)) int LanePixel(int m, bool reversed) {
    return reversed ? LanczosRun - 1 - m : m;
}

static inline __attribute__((always_inline)) float8 LaneFloats(const float* pixels, bool reversed) {
    float lanes[LanczosRun];
    lanes[0] = pixels[LanePixel(0, reversed)];
    lanes[1] = pixels[LanePixel(1, reversed)];
    lanes[2] = pixels[LanePixel(2, reversed)];
    lanes[3] = pixels[LanePixel(3, reversed)];
    lanes[4] = pixels[LanePixel(4, reversed)];
    lanes[5] = pixels[LanePixel(5, reversed)];
    lanes[6] = pixels[LanePixel(6, reversed)];
    lanes[7] = pixels[LanePixel(7, reversed)];
    return vload8(0, lanes);
}

// The lanes' weights of tap k, each from its pixel's table row.
static inline __attribute__((always_inline)) float8 LaneWeights(__global const float* table, const int* phases, int k,
                                                                bool reversed) {
    float lanes[LanczosRun];
    lanes[0] = table[phases[LanePixel(0, reversed)] * LanczosTaps + k];
    lanes[1] = table[phases[LanePixel(1, reversed)] * LanczosTaps + k];
    lanes[2] = table[phases[LanePixel(2, reversed)] * LanczosTaps + k];
    lanes[3] = table[phases[LanePixel(3, reversed)] * LanczosTaps + k];
    lanes[4] = table[phases[LanePixel(4, reversed)] * LanczosTaps + k];
    lanes[5] = table[phases[LanePixel(5, reversed)] * LanczosTaps + k];
    lanes[6] = table[phases[LanePixel(6, reversed)] * LanczosTaps + k];
    lanes[7] = table[phases[LanePixel(7, reversed)] * LanczosTaps + k];
    return vload8(0, lanes);
}

// One source row's six taps for eight lanes whose supports start at neighbouring columns, summed from the left as
// LanczosRow does for one pixel.
static inline __attribute__((always_inline)) float8 LanczosRowLanes(__global const float* row, const float8* weightsX) {
    float8 sum = Floats8(0.0f);
    sum = sum + weightsX[0] * vload8(0, row);
    sum = sum + weightsX[1] * vload8(0, row + 1);
    sum = sum + weightsX[2] * vload8(0, row + 2);
    sum = sum + weightsX[3] * vload8(0, row + 3);
    sum = sum + weightsX[4] * vload8(0, row + 4);
    sum = sum + weightsX[5] * vload8(0, row + 5);
    return sum;
}

// A run's eight pixels in vector lanes, each with LanczosPixel's arithmetic in its order, so that every lane gives
// the bits of its pixel alone. `band` is the corner of the leftmost support in the upper of the run's source rows;
// a lane of `lower` has its support one row further down (runs that cross more rows go pixel by pixel). Written
// without loops: a processor's OpenCL compiler runs a kernel's loops one work item at a time, keeping their values
// in memory between the items, and no compiler forms vectors across the pixels of a run by itself.
static inline __attribute__((always_inline)) float8 LanczosLanes(__global const float* band, int width,
                                                                 __global const float* table, const int* phasesX,
                                                                 const int* phasesY, const float* fractionsX,
                                                                 const float* fractionsY, const float* rowSteps,
                                                                 bool twoRows, bool reversed, float undershootLimit) {
    float8 weightsX[LanczosTaps];
    weightsX[0] = LaneWeights(table, phasesX, 0, reversed);
    weightsX[1] = LaneWeights(table, phasesX, 1, reversed);
    weightsX[2] = LaneWeights(table, phasesX, 2, reversed);
    weightsX[3] = LaneWeights(table, phasesX, 3, reversed);
    weightsX[4] = LaneWeights(table, phasesX, 4, reversed);
    weightsX[5] = LaneWeights(table, phasesX, 5, reversed);
    const int8 lower = LaneFloats(rowSteps, reversed) != 0.0f;
    const float8 r0 = LanczosRowLanes(band, weightsX);
    const float8 r1 = LanczosRowLanes(band + width, weightsX);
    const float8 r2 = LanczosRowLanes(band + 2 * width, weightsX);
    const float8 r3 = LanczosRowLanes(band + 3 * width, weightsX);
    const float8 r4 = LanczosRowLanes(band + 4 * width, weightsX);
    const float8 r5 = LanczosRowLanes(band + 5 * width, weightsX);
    // The seventh row is read only when a lane's support reaches it, and only then known to be inside the frame.
    const float8 r6 = twoRows ? LanczosRowLanes(band + 6 * width, weightsX) : r5;
    float8 value = Floats8(0.0f);
    value = value + LaneWeights(table, phasesY, 0, reversed) * select(r0, r1, lower);
    value = value + LaneWeights(table, phasesY, 1, reversed) * select(r1, r2, lower);
    value = value + LaneWeights(table, phasesY, 2, reversed) * select(r2, r3, lower);
    value = value + LaneWeights(table, phasesY, 3, reversed) * select(r3, r4, lower);
    value = value + LaneWeights(table, phasesY, 4, reversed) * select(r4, r5, lower);
    value = value + LaneWeights(table, phasesY, 5, reversed) * select(r5, r6, lower);
    __global const float* nearest = band + 2 * width + 2;
    const float8 upperRow = vload8(0, nearest + width);
    const float8 upperRowRight = vload8(0, nearest + width + 1);
    const float8 a = select(vload8(0, nearest), upperRow, lower);
    const float8 b = select(vload8(0, nearest + 1), upperRowRight, lower);
    const float8 c = select(upperRow, vload8(0, nearest + 2 * width), lower);
    const float8 d = select(upperRowRight, vload8(0, nearest + 2 * width + 1), lower);
    const float8 fractionX = LaneFloats(fractionsX, reversed);
    const float8 fractionY = LaneFloats(fractionsY, reversed);
    const float8 floorLevel = value + undershootLimit;
    const float8 upper = a + (b - a) * fractionX;
    const float8 bottom = c + (d - c) * fractionX;
    const int8 ringing = (a > floorLevel) & (b > floorLevel) & (c > floorLevel) & (d > floorLevel);
    return select(value, upper + (bottom - upper) * fractionY, ringing);
}

// Each item draws a run of LanczosRun neighbouring output pixels of a row (the last run of a row may be short).
__kernel void Lanczos3WarpKernel(__global const float* input, __global const float* table, __global float* output,
                                 int width, int height, SimilarityTransform transform, float undershootLimit) {
    const int first = (int)get_global_id(0) * LanczosRun;
    const int y = (int)get_global_id(1);
    if (first >= width || y >= height) {
        return;
    }
    int ix[LanczosRun];
    int iy[LanczosRun];
    double fx[LanczosRun];
    double fy[LanczosRun];
    int phasesX[LanczosRun];
    int phasesY[LanczosRun];
    float fractionsX[LanczosRun];
    float fractionsY[LanczosRun];
    for (int j = 0; j < LanczosRun; ++j) {
        const double sx = SourceX(transform, (double)(first + j), (double)y);
        const double sy = SourceY(transform, (double)(first + j), (double)y);
        ix[j] = SupportCorner((float)sx);
        iy[j] = SupportCorner((float)sy);
        fx[j] = sx - (double)ix[j];
        fy[j] = sy - (double)iy[j];
        phasesX[j] = LanczosPhase(fx[j]);
        phasesY[j] = LanczosPhase(fy[j]);
        fractionsX[j] = (float)fx[j];
        fractionsY[j] = (float)fy[j];
    }
    // The vector lanes take a whole run whose supports follow each other one column apart (to the right, or to the
    // left), in one band of source rows or straddling two. The tests run without branches, as a reduction a compiler
    // can put in vector lanes; with a stride of one column the sums stay far inside the integers for any corners.
    const int stride = ix[1] - ix[0] == -1 ? -1 : 1;
    int top = iy[0];
    int bottom = iy[0];
    int apart = 0;
    for (int j = 0; j < LanczosRun; ++j) {
        apart |= ix[j] - (ix[0] + j * stride);
        top = min(top, iy[j]);
        bottom = max(bottom, iy[j]);
    }
    const int leftmost = stride == 1 ? ix[0] : ix[LanczosRun - 1];
    const bool alongRow = first + LanczosRun <= width && apart == 0 && bottom - top <= 1 && leftmost >= 2 &&
                          leftmost + LanczosRun - 1 < width - 3 && top >= 2 && bottom < height - 3;
    __global float* out = output + y * width + first;
    if (alongRow) {
        // 1 for a pixel whose support starts a row below the run's top, else 0.
        float rowSteps[LanczosRun];
        for (int j = 0; j < LanczosRun; ++j) {
            rowSteps[j] = (float)(iy[j] - top);
        }
        // Only now is the corner known to lie inside the frame, where its offset cannot overflow.
        __global const float* band = input + (top - 2) * width + leftmost - 2;
        const bool twoRows = bottom != top;
        if (stride == 1) {
            vstore8(LanczosLanes(band, width, table, phasesX, phasesY, fractionsX, fractionsY, rowSteps, twoRows, false,
                                 undershootLimit),
                    0, out);
            return;
        }
        float lanes[LanczosRun];
        vstore8(LanczosLanes(band, width, table, phasesX, phasesY, fractionsX, fractionsY, rowSteps, twoRows, true,
                             undershootLimit),
                0, lanes);
        for (int j = 0; j < LanczosRun; ++j) {
            out[j] = lanes[LanczosRun - 1 - j];
        }
        return;
    }
    // Pixels whose support leaves the frame are NaN.
    for (int j = 0; j < LanczosRun && first + j < width; ++j) {
        const bool outside = ix[j] < 2 || iy[j] < 2 || ix[j] >= width - 3 || iy[j] >= height - 3;
        out[j] = outside ? NoData()
                         : LanczosPixel(input + (iy[j] - 2) * width + ix[j] - 2, width, table, fx[j], fy[j],
                                        undershootLimit);
    }
}

// The cubic convolution weight with parameter -0.5.
static inline float CubicWeight(float t) {
    const float a = fabs(t);
    if (a <= 1.0f) {
        return 1.5f * a * a * a - 2.5f * a * a + 1.0f;
    }
    if (a < 2.0f) {
        return -0.5f * a * a * a + 2.5f * a * a - 4.0f * a + 2.0f;
    }
    return 0.0f;
}

__kernel void BicubicWarpKernel(__global const float* input, __global float* output, int width, int height,
                                SimilarityTransform transform) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const double sx = SourceX(transform, (double)x, (double)y);
    const double sy = SourceY(transform, (double)x, (double)y);
    const int ix = SupportCorner((float)sx);
    const int iy = SupportCorner((float)sy);
    const int index = x + width * y;
    if (ix < 1 || iy < 1 || ix >= width - 2 || iy >= height - 2) {
        output[index] = NoData();
        return;
    }
    const float fx = (float)(sx - (double)ix);
    const float fy = (float)(sy - (double)iy);
    float weightsX[4];
    for (int k = 0; k < 4; ++k) {
        weightsX[k] = CubicWeight((float)(k - 1) - fx);
    }
    float value = 0.0f;
    for (int i = -1; i <= 2; ++i) {
        __global const float* row = input + (iy + i) * width + ix - 1;
        float rowSum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            rowSum += weightsX[k] * row[k];
        }
        value += CubicWeight((float)i - fy) * rowSum;
    }
    output[index] = value;
}

// A pixel missing in one colour plane is made missing in all three, so the colours cover the same pixels. Each item
// takes ShareGapsLanes neighbouring pixels as vector lanes, and writes them back only when one of them has a gap:
// compilers for processors put a store under a condition in no vector lanes, and few pixels have gaps.
__kernel void ShareGaps3PlanesKernel(__global float* red, __global float* green, __global float* blue, uint count) {
    const uint first = (uint)get_global_id(0) * ShareGapsLanes;
    if (first >= count) {
        return;
    }
    if (count - first < ShareGapsLanes) {
        for (uint i = first; i < count; ++i) {
            if (isnan(red[i] + green[i] + blue[i])) {
                red[i] = NoData();
                green[i] = NoData();
                blue[i] = NoData();
            }
        }
        return;
    }
    const float8 r = vload8(0, red + first);
    const float8 g = vload8(0, green + first);
    const float8 b = vload8(0, blue + first);
    const float8 sum = r + g + b;
    const int8 gap = sum != sum;
    if (any(gap)) {
        const float8 none = Floats8(NoData());
        vstore8(select(r, none, gap), 0, red + first);
        vstore8(select(g, none, gap), 0, green + first);
        vstore8(select(b, none, gap), 0, blue + first);
    }
}
