// Stage 5: every output pixel of a slab combined over all frames, with optional outlier rejection. The value of
// frame j at slab pixel i is data[i + pixelCount x j]; NaN is a missing value and is skipped everywhere.

// Each thread integrates IntegrateLanes neighbouring pixels side by side: every pixel's arithmetic is its own, in
// the same order as alone, but the running sums of the lanes are independent chains that a processor overlaps,
// where one pixel's chain would wait on each division and sum in turn.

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

// The value of frame j at the lane's pixel, NaN (missing) for a lane past the slab's end.
static inline float LaneValue(__global const float* data, int pixelCount, int first, int lane, int lanes, int j) {
    return lane < lanes ? data[first + lane + pixelCount * j] : NoData();
}

static inline void GatherPixels(__global const float* data, __global const float* weights, int frameCount,
                                int pixelCount, int first, int lanes, PixelStack* s) {
    float lowest[IntegrateLanes];
    float highest[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        s[l].Count = 0;
        s[l].SumW = 0.0f;
        s[l].SumWV = 0.0f;
        s[l].SumWV2 = 0.0f;
        s[l].Mean = 0.0f;
        s[l].Squares = 0.0f;
        s[l].Lowest = -1;
        s[l].Highest = -1;
        lowest[l] = 0.0f;
        highest[l] = 0.0f;
    }
    for (int j = 0; j < frameCount; ++j) {
        const float w = weights[j];
        for (int l = 0; l < IntegrateLanes; ++l) {
            const float v = LaneValue(data, pixelCount, first, l, lanes, j);
            if (isnan(v)) {
                continue;
            }
            s[l].Count += 1;
            s[l].SumW += w;
            s[l].SumWV += w * v;
            s[l].SumWV2 += w * v * v;
            const float previous = s[l].Mean;
            s[l].Mean += (v - previous) / (float)s[l].Count;
            s[l].Squares += (v - previous) * (v - s[l].Mean);
            if (s[l].Lowest < 0 || v < lowest[l]) {
                lowest[l] = v;
                s[l].Lowest = j;
            }
            if (s[l].Highest < 0 || v > highest[l]) {
                highest[l] = v;
                s[l].Highest = j;
            }
        }
    }
}

// Winsorised sigma clipping of the lanes marked in `active`: the spread of the values without their extremes,
// values clamped to the band and the band measured again, then each value judged against a band widened for frames
// of small weight. Results of lanes not active are left as they are.
static inline void WinsorizedPixels(__global const float* data, __global const float* weights,
                                    __global uint* rejected, const PixelStack* s, const bool* active, int frameCount,
                                    int pixelCount, int first, int lanes, float kappaLow, float kappaHigh,
                                    float sigmaFloor, int iterations, float* results) {
    int trimmed[IntegrateLanes];
    float mu[IntegrateLanes];
    float squares[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        trimmed[l] = 0;
        mu[l] = 0.0f;
        squares[l] = 0.0f;
    }
    for (int j = 0; j < frameCount; ++j) {
        for (int l = 0; l < IntegrateLanes; ++l) {
            const float v = LaneValue(data, pixelCount, first, l, lanes, j);
            if (isnan(v) || j == s[l].Lowest || j == s[l].Highest) {
                continue;
            }
            trimmed[l] += 1;
            const float previous = mu[l];
            mu[l] += (v - previous) / (float)trimmed[l];
            squares[l] += (v - previous) * (v - mu[l]);
        }
    }
    float sigma[IntegrateLanes];
    float centre[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        const float spreadSquares = trimmed[l] >= 2 ? squares[l] * 1.82f : s[l].Squares;
        sigma[l] = sqrt(spreadSquares / (float)max(1, max(trimmed[l], s[l].Count) - 1));
        sigma[l] = max(sigma[l], sigmaFloor);
        centre[l] = trimmed[l] >= 2 ? mu[l] : s[l].Mean;
    }
    for (int iteration = 0; iteration < iterations; ++iteration) {
        float lo[IntegrateLanes];
        float hi[IntegrateLanes];
        int n[IntegrateLanes];
        float mean[IntegrateLanes];
        float sum[IntegrateLanes];
        for (int l = 0; l < IntegrateLanes; ++l) {
            lo[l] = centre[l] - kappaLow * sigma[l];
            hi[l] = centre[l] + kappaHigh * sigma[l];
            n[l] = 0;
            mean[l] = 0.0f;
            sum[l] = 0.0f;
        }
        for (int j = 0; j < frameCount; ++j) {
            for (int l = 0; l < IntegrateLanes; ++l) {
                const float v = LaneValue(data, pixelCount, first, l, lanes, j);
                if (isnan(v)) {
                    continue;
                }
                const float c = min(max(v, lo[l]), hi[l]);
                n[l] += 1;
                const float previous = mean[l];
                mean[l] += (c - previous) / (float)n[l];
                sum[l] += (c - previous) * (c - mean[l]);
            }
        }
        for (int l = 0; l < IntegrateLanes; ++l) {
            centre[l] = mean[l];
            sigma[l] = max(sqrt(sum[l] / (float)max(1, n[l] - 1)), sigmaFloor);
        }
    }
    float kept[IntegrateLanes];
    float keptWeight[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        kept[l] = 0.0f;
        keptWeight[l] = 0.0f;
    }
    for (int j = 0; j < frameCount; ++j) {
        const float w = weights[j];
        for (int l = 0; l < IntegrateLanes; ++l) {
            const float v = LaneValue(data, pixelCount, first, l, lanes, j);
            if (isnan(v) || !active[l]) {
                continue;
            }
            const float others = (float)(s[l].Count - 1);
            const float rest = s[l].SumW - w;
            const float h = rest > 0.0f && w > 0.0f ? rest / (others * w) : 1.0f;
            const float band = sqrt(max(h, 1.0f) + 1.0f / others) * sigma[l];
            if (centre[l] - kappaLow * band <= v && v <= centre[l] + kappaHigh * band) {
                kept[l] += w * v;
                keptWeight[l] += w;
            } else {
                atomic_inc(&rejected[j]);
            }
        }
    }
    for (int l = 0; l < IntegrateLanes; ++l) {
        if (active[l]) {
            results[l] = keptWeight[l] > 0.0f ? kept[l] / keptWeight[l] : centre[l];
        }
    }
}

// Leave-one-out clipping of the lanes marked in `active`: each value judged against the weighted mean and spread of
// all the others. Results of lanes not active are left as they are.
static inline void LeaveOneOutPixels(__global const float* data, __global const float* weights,
                                     __global uint* rejected, const PixelStack* s, const bool* active,
                                     int frameCount, int pixelCount, int first, int lanes, float kappaLow,
                                     float kappaHigh, float sigmaFloor, float* results) {
    float kept[IntegrateLanes];
    float keptWeight[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        kept[l] = 0.0f;
        keptWeight[l] = 0.0f;
    }
    for (int j = 0; j < frameCount; ++j) {
        const float w = weights[j];
        for (int l = 0; l < IntegrateLanes; ++l) {
            const float v = LaneValue(data, pixelCount, first, l, lanes, j);
            if (isnan(v) || !active[l]) {
                continue;
            }
            const float others = (float)(s[l].Count - 1);
            const float rest = s[l].SumW - w;
            bool accepted = true;
            if (rest > 0.0f) {
                const float mu = (s[l].SumWV - w * v) / rest;
                const float variance = (s[l].SumWV2 - w * v * v) / rest - mu * mu;
                float g = variance > 0.0f ? sqrt(variance * others / (float)(s[l].Count - 2)) : 0.0f;
                g = max(g, sigmaFloor);
                const float band = g * sqrt(max(rest / (w * others), 1.0f) + 1.0f / others);
                const float deviation = v - mu;
                accepted = -kappaLow * band <= deviation && deviation <= kappaHigh * band;
            }
            if (accepted) {
                kept[l] += w * v;
                keptWeight[l] += w;
            } else {
                atomic_inc(&rejected[j]);
            }
        }
    }
    for (int l = 0; l < IntegrateLanes; ++l) {
        if (active[l]) {
            results[l] = keptWeight[l] > 0.0f ? kept[l] / keptWeight[l]
                         : s[l].SumW > 0.0f   ? s[l].SumWV / s[l].SumW
                                              : s[l].Mean;
        }
    }
}

// kernelMode: 1 winsorised sigma clipping, 2 leave-one-out, anything else the plain weighted mean. Rejection needs
// at least 4 values. One thread per IntegrateLanes slab pixels; rejected holds frameCount counters for each run of
// RejectionCountSpan slab pixels (a whole number of lanes).
__kernel void IntegrateSlabProductionKernel(__global const float* data, __global const float* weights,
                                            __global float* output, __global uchar* coverage,
                                            __global uint* rejected, int frameCount, int pixelCount, float kappaLow,
                                            float kappaHigh, float offset, float sigmaFloor, int iterations,
                                            int kernelMode) {
    const int first = (int)get_global_id(0) * IntegrateLanes;
    if (first >= pixelCount) {
        return;
    }
    const int lanes = min((int)IntegrateLanes, pixelCount - first);
    PixelStack s[IntegrateLanes];
    GatherPixels(data, weights, frameCount, pixelCount, first, lanes, s);
    bool rejecting[IntegrateLanes];
    bool anyRejecting = false;
    float results[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        rejecting[l] = (kernelMode == 1 || kernelMode == 2) && s[l].Count >= 4;
        anyRejecting = anyRejecting || rejecting[l];
        results[l] = s[l].SumW > 0.0f ? s[l].SumWV / s[l].SumW : s[l].Mean;
    }
    __global uint* runRejected = rejected + (first / RejectionCountSpan) * frameCount;
    if (anyRejecting && kernelMode == 1) {
        WinsorizedPixels(data, weights, runRejected, s, rejecting, frameCount, pixelCount, first, lanes, kappaLow,
                         kappaHigh, sigmaFloor, iterations, results);
    } else if (anyRejecting) {
        LeaveOneOutPixels(data, weights, runRejected, s, rejecting, frameCount, pixelCount, first, lanes, kappaLow,
                          kappaHigh, sigmaFloor, results);
    }
    for (int l = 0; l < lanes; ++l) {
        coverage[first + l] = (uchar)min(s[l].Count, 255);
        output[first + l] = s[l].Count == 0 ? NoData() : results[l] + offset;
    }
}

// The luminance of a colour stack: (red + 2 green + blue) / 4.
__kernel void ComputeLuminanceKernel(__global const float* red, __global const float* green,
                                     __global const float* blue, __global float* output, int count) {
    const int index = (int)get_global_id(0);
    if (index < count) {
        output[index] = (red[index] + 2.0f * green[index] + blue[index]) * 0.25f;
    }
}
