// Stage 5: every output pixel of a slab combined over all frames, with optional outlier rejection. The value of
// frame j at slab pixel i is data[i + pixelCount x j]; NaN is a missing value and is skipped everywhere.

// The first mean, spread and extremes of one pixel, and its weighted sums.
typedef struct {
    int Count;
    float SumW;
    float SumWV;
    float SumWV2;
    float Mean;
    float Squares;
    int Lowest;
    int Highest;
} PixelStack;

static inline PixelStack GatherPixel(__global const float* data, __global const float* weights, int frameCount, int pixelCount,
                       int index) {
    PixelStack s;
    s.Count = 0;
    s.SumW = 0.0f;
    s.SumWV = 0.0f;
    s.SumWV2 = 0.0f;
    s.Mean = 0.0f;
    s.Squares = 0.0f;
    s.Lowest = -1;
    s.Highest = -1;
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int j = 0; j < frameCount; ++j) {
        const float v = data[index + pixelCount * j];
        if (isnan(v)) {
            continue;
        }
        const float w = weights[j];
        s.Count += 1;
        s.SumW += w;
        s.SumWV += w * v;
        s.SumWV2 += w * v * v;
        const float previous = s.Mean;
        s.Mean += (v - previous) / (float)s.Count;
        s.Squares += (v - previous) * (v - s.Mean);
        if (s.Lowest < 0 || v < lowest) {
            lowest = v;
            s.Lowest = j;
        }
        if (s.Highest < 0 || v > highest) {
            highest = v;
            s.Highest = j;
        }
    }
    return s;
}

// Winsorised sigma clipping: the spread of the values without their extremes, values clamped to the band and the
// band measured again, then each value judged against a band widened for frames of small weight.
static inline float WinsorizedPixel(__global const float* data, __global const float* weights, __global uint* rejected,
                      PixelStack s, int frameCount, int pixelCount, int index, float kappaLow, float kappaHigh,
                      float sigmaFloor, int iterations) {
    const float others = (float)(s.Count - 1);
    int trimmed = 0;
    float mu = 0.0f;
    float squares = 0.0f;
    for (int j = 0; j < frameCount; ++j) {
        const float v = data[index + pixelCount * j];
        if (isnan(v) || j == s.Lowest || j == s.Highest) {
            continue;
        }
        trimmed += 1;
        const float previous = mu;
        mu += (v - previous) / (float)trimmed;
        squares += (v - previous) * (v - mu);
    }
    const float spreadSquares = trimmed >= 2 ? squares * 1.82f : s.Squares;
    float sigma = sqrt(spreadSquares / (float)max(1, max(trimmed, s.Count) - 1));
    sigma = max(sigma, sigmaFloor);
    float centre = trimmed >= 2 ? mu : s.Mean;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const float lo = centre - kappaLow * sigma;
        const float hi = centre + kappaHigh * sigma;
        int n = 0;
        float mean = 0.0f;
        float sum = 0.0f;
        for (int j = 0; j < frameCount; ++j) {
            const float v = data[index + pixelCount * j];
            if (isnan(v)) {
                continue;
            }
            const float c = min(max(v, lo), hi);
            n += 1;
            const float previous = mean;
            mean += (c - previous) / (float)n;
            sum += (c - previous) * (c - mean);
        }
        centre = mean;
        sigma = max(sqrt(sum / (float)max(1, n - 1)), sigmaFloor);
    }
    float kept = 0.0f;
    float keptWeight = 0.0f;
    for (int j = 0; j < frameCount; ++j) {
        const float v = data[index + pixelCount * j];
        if (isnan(v)) {
            continue;
        }
        const float w = weights[j];
        const float rest = s.SumW - w;
        const float h = rest > 0.0f && w > 0.0f ? rest / (others * w) : 1.0f;
        const float band = sqrt(max(h, 1.0f) + 1.0f / others) * sigma;
        if (centre - kappaLow * band <= v && v <= centre + kappaHigh * band) {
            kept += w * v;
            keptWeight += w;
        } else {
            atomic_inc(&rejected[j]);
        }
    }
    return keptWeight > 0.0f ? kept / keptWeight : centre;
}

// Leave-one-out clipping: each value judged against the weighted mean and spread of all the others.
static inline float LeaveOneOutPixel(__global const float* data, __global const float* weights, __global uint* rejected,
                       PixelStack s, int frameCount, int pixelCount, int index, float kappaLow, float kappaHigh,
                       float sigmaFloor) {
    const float others = (float)(s.Count - 1);
    float kept = 0.0f;
    float keptWeight = 0.0f;
    for (int j = 0; j < frameCount; ++j) {
        const float v = data[index + pixelCount * j];
        if (isnan(v)) {
            continue;
        }
        const float w = weights[j];
        const float rest = s.SumW - w;
        bool accepted = true;
        if (rest > 0.0f) {
            const float mu = (s.SumWV - w * v) / rest;
            const float variance = (s.SumWV2 - w * v * v) / rest - mu * mu;
            float g = variance > 0.0f ? sqrt(variance * others / (float)(s.Count - 2)) : 0.0f;
            g = max(g, sigmaFloor);
            const float band = g * sqrt(max(rest / (w * others), 1.0f) + 1.0f / others);
            const float deviation = v - mu;
            accepted = -kappaLow * band <= deviation && deviation <= kappaHigh * band;
        }
        if (accepted) {
            kept += w * v;
            keptWeight += w;
        } else {
            atomic_inc(&rejected[j]);
        }
    }
    if (keptWeight > 0.0f) {
        return kept / keptWeight;
    }
    return s.SumW > 0.0f ? s.SumWV / s.SumW : s.Mean;
}

// kernelMode: 1 winsorised sigma clipping, 2 leave-one-out, anything else the plain weighted mean. Rejection needs
// at least 4 values. rejected holds frameCount counters for each run of RejectionCountSpan slab pixels.
__kernel void IntegrateSlabProductionKernel(__global const float* data, __global const float* weights,
                                            __global float* output, __global uchar* coverage,
                                            __global uint* rejected, int frameCount, int pixelCount, float kappaLow,
                                            float kappaHigh, float offset, float sigmaFloor, int iterations,
                                            int kernelMode) {
    const int index = (int)get_global_id(0);
    if (index >= pixelCount) {
        return;
    }
    const PixelStack s = GatherPixel(data, weights, frameCount, pixelCount, index);
    coverage[index] = (uchar)min(s.Count, 255);
    if (s.Count == 0) {
        output[index] = NoData();
        return;
    }
    float value = 0.0f;
    __global uint* runRejected = rejected + (index / RejectionCountSpan) * frameCount;
    if (kernelMode == 1 && s.Count >= 4) {
        value = WinsorizedPixel(data, weights, runRejected, s, frameCount, pixelCount, index, kappaLow, kappaHigh,
                                sigmaFloor, iterations);
    } else if (kernelMode == 2 && s.Count >= 4) {
        value = LeaveOneOutPixel(data, weights, runRejected, s, frameCount, pixelCount, index, kappaLow, kappaHigh,
                                 sigmaFloor);
    } else {
        value = s.SumW > 0.0f ? s.SumWV / s.SumW : s.Mean;
    }
    output[index] = value + offset;
}

// The luminance of a colour stack: (red + 2 green + blue) / 4.
__kernel void ComputeLuminanceKernel(__global const float* red, __global const float* green,
                                     __global const float* blue, __global float* output, int count) {
    const int index = (int)get_global_id(0);
    if (index < count) {
        output[index] = (red[index] + 2.0f * green[index] + blue[index]) * 0.25f;
    }
}
