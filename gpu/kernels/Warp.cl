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
static inline float LanczosRow(__global const float* row, const float* weights) {
    float sum = 0.0f;
    sum += weights[0] * row[0];
    sum += weights[1] * row[1];
    sum += weights[2] * row[2];
    sum += weights[3] * row[3];
    sum += weights[4] * row[4];
    sum += weights[5] * row[5];
    return sum;
}

__kernel void Lanczos3WarpKernel(__global const float* input, __global const float* table, __global float* output,
                                 int width, int height, SimilarityTransform transform, float undershootLimit) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const double sx = SourceX(transform, (double)x, (double)y);
    const double sy = SourceY(transform, (double)x, (double)y);
    // Pixels whose support leaves the frame are computed at a stand-in place and dropped at the end: no branch out
    // of the kernel, so that a compiler may run neighbouring pixels in vector lanes.
    const int ix = SupportCorner((float)sx);
    const int iy = SupportCorner((float)sy);
    const bool outside = ix < 2 || iy < 2 || ix >= width - 3 || iy >= height - 3;
    const int px = outside ? 2 : ix;
    const int py = outside ? 2 : iy;
    const double fx = outside ? 0.0 : sx - (double)ix;
    const double fy = outside ? 0.0 : sy - (double)iy;
    __global const float* weightsX = table + LanczosPhase(fx) * LanczosTaps;
    __global const float* weightsY = table + LanczosPhase(fy) * LanczosTaps;
    const float wx[LanczosTaps] = {weightsX[0], weightsX[1], weightsX[2], weightsX[3], weightsX[4], weightsX[5]};
    __global const float* window = input + (py - 2) * width + px - 2;
    // Written out tap by tap, in the order of a loop over rows and columns: the six row sums are independent
    // chains the processor can run side by side, where a compiler that keeps the loops runs them one by one.
    float value = 0.0f;
    value += weightsY[0] * LanczosRow(window, wx);
    value += weightsY[1] * LanczosRow(window + width, wx);
    value += weightsY[2] * LanczosRow(window + 2 * width, wx);
    value += weightsY[3] * LanczosRow(window + 3 * width, wx);
    value += weightsY[4] * LanczosRow(window + 4 * width, wx);
    value += weightsY[5] * LanczosRow(window + 5 * width, wx);
    // A value below all four nearest pixels by more than the limit is the kernel's ringing, not signal.
    const float a = input[py * width + px];
    const float b = input[py * width + px + 1];
    const float c = input[(py + 1) * width + px];
    const float d = input[(py + 1) * width + px + 1];
    const float floorLevel = value + undershootLimit;
    const float fractionX = (float)fx;
    const float fractionY = (float)fy;
    const float upper = a + (b - a) * fractionX;
    const float lower = c + (d - c) * fractionX;
    const bool ringing = a > floorLevel && b > floorLevel && c > floorLevel && d > floorLevel;
    const float kept = ringing ? upper + (lower - upper) * fractionY : value;
    output[x + width * y] = outside ? NoData() : kept;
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
