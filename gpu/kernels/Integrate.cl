// Stage 5: every output pixel of a slab combined over all frames, with optional outlier rejection. The value of
// frame j at slab pixel i is data[i + pixelCount x j]; NaN is a missing value and is skipped everywhere.

// Each thread integrates IntegrateLanes neighbouring pixels side by side, in vectors of that many lanes. Every
// pixel's arithmetic is its own, in the same order as alone; a missing value, a trimmed extreme or a pixel that is
// not clipped leaves its lane as it was by a select, never by a branch. A processor (PoCL's or ours) gets no vectors
// across the threads of a kernel that loops over frames inside a thread, and compilers vectorise lane loops only
// when every condition in them suits them; written in vectors, the lanes are where its vector width goes.
// Lane masks are comparisons' results, all bits set (true) or none; select(a, b, mask) is b where the mask is set.

// The first pass's figures of the lanes: counts, weighted sums, Welford mean and squares, the extremes' frames.
typedef struct {
    int8 Count;
    float8 SumW;
    float8 SumWV;
    float8 SumWV2;
    float8 Mean;
    float8 Squares;
    int8 Lowest;
    int8 Highest;
} LaneStack;

static inline int8 LargerCounts(int8 a, int8 b) {
    return select(a, b, a < b);
}

// The lanes' values of frame j: one read of IntegrateLanes floats, or at the slab's end the pixels there and NaN
// (missing) after them.
static inline float8 LaneValues(__global const float* data, int pixelCount, int first, int lanes, int j) {
    __global const float* frame = data + first + pixelCount * j;
    if (lanes == IntegrateLanes) {
        return vload8(0, frame);
    }
    float values[IntegrateLanes];
    for (int l = 0; l < IntegrateLanes; ++l) {
        values[l] = l < lanes ? frame[l] : NoData();
    }
    return vload8(0, values);
}

// Adds the lanes' rejections of frame j to its counter: one atomic add per frame and thread, none when nothing was
// rejected.
static inline void CountRejections(__global uint* rejected, int j, int8 lost) {
    int lanes[IntegrateLanes];
    vstore8(lost, 0, lanes);
    uint count = 0u;
    for (int l = 0; l < IntegrateLanes; ++l) {
        count += (uint)(lanes[l] & 1);
    }
    if (count != 0u) {
        atomic_add(&rejected[j], count);
    }
}

static inline LaneStack GatherLanes(__global const float* data, __global const float* weights, int frameCount,
                                    int pixelCount, int first, int lanes) {
    LaneStack s;
    s.Count = Ints8(0);
    s.SumW = Floats8(0.0f);
    s.SumWV = Floats8(0.0f);
    s.SumWV2 = Floats8(0.0f);
    s.Mean = Floats8(0.0f);
    s.Squares = Floats8(0.0f);
    s.Lowest = Ints8(-1);
    s.Highest = Ints8(-1);
    float8 lowest = Floats8(0.0f);
    float8 highest = Floats8(0.0f);
    for (int j = 0; j < frameCount; ++j) {
        const float w = weights[j];
        const float8 v = LaneValues(data, pixelCount, first, lanes, j);
        const int8 valid = v == v;
        const int8 frame = Ints8(j);
        const int8 count = s.Count + (valid & 1);
        const float8 mean = s.Mean + (v - s.Mean) / convert_float8(count);
        const float8 squares = s.Squares + (v - s.Mean) * (v - mean);
        const int8 lower = valid & ((s.Lowest < 0) | (v < lowest));
        const int8 higher = valid & ((s.Highest < 0) | (v > highest));
        s.Count = count;
        s.SumW = select(s.SumW, s.SumW + w, valid);
        s.SumWV = select(s.SumWV, s.SumWV + w * v, valid);
        s.SumWV2 = select(s.SumWV2, s.SumWV2 + w * v * v, valid);
        s.Mean = select(s.Mean, mean, valid);
        s.Squares = select(s.Squares, squares, valid);
        lowest = select(lowest, v, lower);
        s.Lowest = select(s.Lowest, frame, lower);
        highest = select(highest, v, higher);
        s.Highest = select(s.Highest, frame, higher);
    }
    return s;
}

// Winsorised sigma clipping of the lanes marked in `active`: the spread of the values without their extremes,
// values clamped to the band and the band measured again, then each value judged against a band widened for frames
// of small weight. Results of lanes not active are left as they are.
static inline float8 WinsorizedLanes(__global const float* data, __global const float* weights,
                                     __global uint* rejected, const LaneStack* s, int8 active, int frameCount,
                                     int pixelCount, int first, int lanes, float kappaLow, float kappaHigh,
                                     float sigmaFloor, int iterations, float8 results) {
    int8 trimmed = Ints8(0);
    float8 mu = Floats8(0.0f);
    float8 squares = Floats8(0.0f);
    for (int j = 0; j < frameCount; ++j) {
        const float8 v = LaneValues(data, pixelCount, first, lanes, j);
        const int8 frame = Ints8(j);
        const int8 counted = (v == v) & (frame != s->Lowest) & (frame != s->Highest);
        trimmed = trimmed + (counted & 1);
        const float8 mean = mu + (v - mu) / convert_float8(trimmed);
        squares = select(squares, squares + (v - mu) * (v - mean), counted);
        mu = select(mu, mean, counted);
    }
    const int8 trimmedSpread = trimmed >= 2;
    const float8 spreadSquares = select(s->Squares, squares * 1.82f, trimmedSpread);
    const int8 spreadCount = LargerCounts(Ints8(1), LargerCounts(trimmed, s->Count) - 1);
    float8 sigma = LargerOfLanes(sqrt(spreadSquares / convert_float8(spreadCount)), Floats8(sigmaFloor));
    float8 centre = select(s->Mean, mu, trimmedSpread);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const float8 lo = centre - kappaLow * sigma;
        const float8 hi = centre + kappaHigh * sigma;
        int8 n = Ints8(0);
        float8 mean = Floats8(0.0f);
        float8 sum = Floats8(0.0f);
        for (int j = 0; j < frameCount; ++j) {
            const float8 v = LaneValues(data, pixelCount, first, lanes, j);
            const int8 valid = v == v;
            const float8 c = SmallerOfLanes(LargerOfLanes(v, lo), hi);
            n = n + (valid & 1);
            const float8 updated = mean + (c - mean) / convert_float8(n);
            sum = select(sum, sum + (c - mean) * (c - updated), valid);
            mean = select(mean, updated, valid);
        }
        centre = mean;
        sigma = LargerOfLanes(sqrt(sum / convert_float8(LargerCounts(Ints8(1), n - 1))), Floats8(sigmaFloor));
    }
    const float8 others = convert_float8(s->Count - 1);
    float8 kept = Floats8(0.0f);
    float8 keptWeight = Floats8(0.0f);
    for (int j = 0; j < frameCount; ++j) {
        const float8 w = Floats8(weights[j]);
        const float8 v = LaneValues(data, pixelCount, first, lanes, j);
        const int8 judged = (v == v) & active;
        const float8 rest = s->SumW - w;
        const float8 h = select(Floats8(1.0f), rest / (others * w), (rest > 0.0f) & (w > 0.0f));
        const float8 band = sqrt(LargerOfLanes(h, Floats8(1.0f)) + 1.0f / others) * sigma;
        const int8 inside = (centre - kappaLow * band <= v) & (v <= centre + kappaHigh * band);
        const int8 accepted = judged & inside;
        kept = select(kept, kept + w * v, accepted);
        keptWeight = select(keptWeight, keptWeight + w, accepted);
        CountRejections(rejected, j, judged & ~inside);
    }
    return select(results, select(centre, kept / keptWeight, keptWeight > 0.0f), active);
}

// Leave-one-out clipping of the lanes marked in `active`: each value judged against the weighted mean and spread of
// all the others. Results of lanes not active are left as they are.
static inline float8 LeaveOneOutLanes(__global const float* data, __global const float* weights,
                                      __global uint* rejected, const LaneStack* s, int8 active, int frameCount,
                                      int pixelCount, int first, int lanes, float kappaLow, float kappaHigh,
                                      float sigmaFloor, float8 results) {
    const float8 others = convert_float8(s->Count - 1);
    const float8 spreadScale = convert_float8(s->Count - 2);
    float8 kept = Floats8(0.0f);
    float8 keptWeight = Floats8(0.0f);
    for (int j = 0; j < frameCount; ++j) {
        const float8 w = Floats8(weights[j]);
        const float8 v = LaneValues(data, pixelCount, first, lanes, j);
        const int8 judged = (v == v) & active;
        const float8 rest = s->SumW - w;
        const float8 mu = (s->SumWV - w * v) / rest;
        const float8 variance = (s->SumWV2 - w * v * v) / rest - mu * mu;
        // No lane takes the square root of a negative spread, not even one whose result is dropped.
        const float8 spread = sqrt(LargerOfLanes(variance, Floats8(0.0f)) * others / spreadScale);
        const float8 g = LargerOfLanes(select(Floats8(0.0f), spread, variance > 0.0f), Floats8(sigmaFloor));
        const float8 band = g * sqrt(LargerOfLanes(rest / (w * others), Floats8(1.0f)) + 1.0f / others);
        const float8 deviation = v - mu;
        const int8 inside = (rest <= 0.0f) | ((-kappaLow * band <= deviation) & (deviation <= kappaHigh * band));
        const int8 accepted = judged & inside;
        kept = select(kept, kept + w * v, accepted);
        keptWeight = select(keptWeight, keptWeight + w, accepted);
        CountRejections(rejected, j, judged & ~inside);
    }
    const float8 unclipped = select(s->Mean, s->SumWV / s->SumW, s->SumW > 0.0f);
    return select(results, select(unclipped, kept / keptWeight, keptWeight > 0.0f), active);
}

// Whether any lane of a mask is set.
static inline bool AnyLane(int8 mask) {
    int lanes[IntegrateLanes];
    vstore8(mask, 0, lanes);
    int any = 0;
    for (int l = 0; l < IntegrateLanes; ++l) {
        any |= lanes[l];
    }
    return any != 0;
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
    const LaneStack s = GatherLanes(data, weights, frameCount, pixelCount, first, lanes);
    const bool clipping = kernelMode == 1 || kernelMode == 2;
    const int8 rejecting = (s.Count >= 4) & Ints8(clipping ? -1 : 0);
    float8 results = select(s.Mean, s.SumWV / s.SumW, s.SumW > 0.0f);
    __global uint* runRejected = rejected + (first / RejectionCountSpan) * frameCount;
    if (AnyLane(rejecting) && kernelMode == 1) {
        results = WinsorizedLanes(data, weights, runRejected, &s, rejecting, frameCount, pixelCount, first, lanes,
                                  kappaLow, kappaHigh, sigmaFloor, iterations, results);
    } else if (AnyLane(rejecting)) {
        results = LeaveOneOutLanes(data, weights, runRejected, &s, rejecting, frameCount, pixelCount, first, lanes,
                                   kappaLow, kappaHigh, sigmaFloor, results);
    }
    float values[IntegrateLanes];
    int counts[IntegrateLanes];
    vstore8(results, 0, values);
    vstore8(s.Count, 0, counts);
    for (int l = 0; l < lanes; ++l) {
        coverage[first + l] = (uchar)min(counts[l], 255);
        output[first + l] = counts[l] == 0 ? NoData() : values[l] + offset;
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
