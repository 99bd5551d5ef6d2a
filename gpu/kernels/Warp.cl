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

// A run of output pixels whose supports sit side by side in one band of source rows, lane j's support starting
// `step` (1, or -1 for a frame turned half round) columns after lane j - 1's. With the step known where this is
// inlined, the lanes read neighbouring samples and a compiler can run them in vector lanes.
static inline __attribute__((always_inline)) void LanczosRunAlongRow(__global float* out, __global const float* window,
                                                                     int step, int width, __global const float* table,
                                                                     const double* fx, const double* fy,
                                                                     float undershootLimit) {
    float values[LanczosRun];
    for (int j = 0; j < LanczosRun; ++j) {
        values[j] = LanczosPixel(window + j * step, width, table, fx[j], fy[j], undershootLimit);
    }
    for (int j = 0; j < LanczosRun; ++j) {
        out[j] = values[j];
    }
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
    for (int j = 0; j < LanczosRun; ++j) {
        const double sx = SourceX(transform, (double)(first + j), (double)y);
        const double sy = SourceY(transform, (double)(first + j), (double)y);
        ix[j] = SupportCorner((float)sx);
        iy[j] = SupportCorner((float)sy);
        fx[j] = sx - (double)ix[j];
        fy[j] = sy - (double)iy[j];
    }
    const int step = ix[1] - ix[0];
    bool alongRow = first + LanczosRun <= width && (step == 1 || step == -1);
    for (int j = 0; j < LanczosRun; ++j) {
        alongRow = alongRow && ix[j] == ix[0] + j * step && iy[j] == iy[0];
    }
    const int leftmost = step == 1 ? ix[0] : ix[LanczosRun - 1];
    alongRow = alongRow && leftmost >= 2 && leftmost + LanczosRun - 1 < width - 3 && iy[0] >= 2 && iy[0] < height - 3;
    __global float* out = output + y * width + first;
    if (alongRow) {
        // Only now is the corner known to lie inside the frame, where its offset cannot overflow.
        __global const float* window = input + (iy[0] - 2) * width + ix[0] - 2;
        if (step == 1) {
            LanczosRunAlongRow(out, window, 1, width, table, fx, fy, undershootLimit);
        } else {
            LanczosRunAlongRow(out, window, -1, width, table, fx, fy, undershootLimit);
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

// A pixel missing in one colour plane is made missing in all three, so the colours cover the same pixels.
__kernel void ShareGaps3PlanesKernel(__global float* red, __global float* green, __global float* blue, uint count) {
    const uint i = (uint)get_global_id(0);
    if (i < count && isnan(red[i] + green[i] + blue[i])) {
        red[i] = NoData();
        green[i] = NoData();
        blue[i] = NoData();
    }
}
