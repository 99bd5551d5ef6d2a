// Stage 1's cosmetic pass: hot pixels of the dark's defect map, and lone hot or cold pixels, replaced by the median
// of their eight same-colour neighbours. The search is the processor stacker's, rule for rule and in the same float
// arithmetic, so that a frame is cleaned to the same bits on either path.

// Each item decides CosmeticLanes neighbouring pixels of a row at once, as the lanes of vectors: every test runs
// for every lane and the outcomes are joined by masks, so that a processor's OpenCL runs the pass in its vector
// unit, where a tile in local memory with a barrier, and branches on each pixel's data, ran the items one at a time.
enum { CosmeticReach = 2, MosaicStep = 2 };

// Puts the smaller value of each lane first; an equal pair, +0 and -0 included, stays as it is.
static inline void SwapLanesIfGreater(float8* values, int a, int b) {
    const float8 first = values[a];
    const float8 second = values[b];
    const int8 greater = first > second;
    values[a] = select(first, second, greater);
    values[b] = select(second, first, greater);
}

// Sorts eight values of each lane ascending with the 19-comparator network. A lane with a NaN among its values
// gets eight NaN: a comparator meeting a NaN gives NaN on both its outputs, and in a sorting network every input
// reaches every output. The NaN test and its marking are written out: PoCL kept their loops, with the values in
// memory.
static inline void Sort8Lanes(float8* values) {
    const int8 missing = (values[0] != values[0]) | (values[1] != values[1]) | (values[2] != values[2]) |
                         (values[3] != values[3]) | (values[4] != values[4]) | (values[5] != values[5]) |
                         (values[6] != values[6]) | (values[7] != values[7]);
    SwapLanesIfGreater(values, 0, 2);
    SwapLanesIfGreater(values, 1, 3);
    SwapLanesIfGreater(values, 4, 6);
    SwapLanesIfGreater(values, 5, 7);
    SwapLanesIfGreater(values, 0, 4);
    SwapLanesIfGreater(values, 1, 5);
    SwapLanesIfGreater(values, 2, 6);
    SwapLanesIfGreater(values, 3, 7);
    SwapLanesIfGreater(values, 0, 1);
    SwapLanesIfGreater(values, 2, 3);
    SwapLanesIfGreater(values, 4, 5);
    SwapLanesIfGreater(values, 6, 7);
    SwapLanesIfGreater(values, 2, 4);
    SwapLanesIfGreater(values, 3, 5);
    SwapLanesIfGreater(values, 1, 4);
    SwapLanesIfGreater(values, 3, 6);
    SwapLanesIfGreater(values, 1, 2);
    SwapLanesIfGreater(values, 3, 4);
    SwapLanesIfGreater(values, 5, 6);
    const float8 noData = Floats8(NoData());
    values[0] = select(values[0], noData, missing);
    values[1] = select(values[1], noData, missing);
    values[2] = select(values[2], noData, missing);
    values[3] = select(values[3], noData, missing);
    values[4] = select(values[4], noData, missing);
    values[5] = select(values[5], noData, missing);
    values[6] = select(values[6], noData, missing);
    values[7] = select(values[7], noData, missing);
}

// In counts of the data: a pixel this close to its neighbours' median is never a lone defect.
__constant float CosmeticLeastExcess = 4.0f;
// A defect's second brightest (or darkest) neighbour stays within this share of its excess, or this many sigmas.
__constant float CosmeticNeighbourShare = 0.12f;
__constant float CosmeticNeighbourSigmas = 3.5f;
// On a colour mosaic a star's core puts at least this share of its excess into its four side neighbours together.
__constant float CosmeticSharedLightShare = 0.25f;

// The sum of the 4th and 5th smallest distances of eight sorted numbers from their median m, lane by lane. The
// distances below m and those above it are each in order already, and the k-th smallest of two sorted lists A and B
// is the least of max(A[i], B[k - i]) over the ways to take i from A: no second sort.
static inline float8 MiddleDeviations(const float8* n, float8 m) {
    const float8 a1 = m - n[3], a2 = m - n[2], a3 = m - n[1], a4 = m - n[0];
    const float8 b1 = n[4] - m, b2 = n[5] - m, b3 = n[6] - m, b4 = n[7] - m;
    const float8 fourth = SmallerOfLanes(
        SmallerOfLanes(SmallerOfLanes(b4, LargerOfLanes(a1, b3)),
                       SmallerOfLanes(LargerOfLanes(a2, b2), LargerOfLanes(a3, b1))),
        a4);
    const float8 fifth = SmallerOfLanes(SmallerOfLanes(LargerOfLanes(a1, b4), LargerOfLanes(a2, b3)),
                                        SmallerOfLanes(LargerOfLanes(a3, b2), LargerOfLanes(a4, b1)));
    return fourth + fifth;
}

// Whether a mosaic pixel shares its excess over its same-colour ring with its four side neighbours (their sum,
// `sides`), as the core of a star does: the ring lies two pixels out, where a sharp, undersampled star has faded as
// far as around a hot pixel. The side neighbours' own sky is the median of the eight pixels a knight's move away
// (`knights`, sorted here), which have their colours. Without that median (a NaN among them) the pixel is taken as
// shared and kept.
static inline int8 SharesLight(float8 sides, float8* knights, float8 excess) {
    Sort8Lanes(knights);
    const float8 sky = (knights[3] + knights[4]) * 0.5f;
    const float8 shared = sides - 4.0f * sky;
    const float8 part = CosmeticSharedLightShare * excess;
    return (shared != shared) | select(shared < part, shared > part, excess > 0.0f);
}

// The lanes' pixels dx, dy from the item's first pixel. Inside the frame they are one read; at its edges each
// lane's place is clamped into the frame (edges repeated), lanes past the row's end included.
static inline float8 CosmeticLanes8(__global const float* input, int width, int height, int x, int y, int dx, int dy,
                                    bool inside) {
    if (inside) {
        return vload8(0, input + (y + dy) * width + x + dx);
    }
    const int row = clamp(y + dy, 0, height - 1) * width;
    float values[CosmeticLanes];
    for (int l = 0; l < CosmeticLanes; ++l) {
        values[l] = input[row + clamp(x + l + dx, 0, width - 1)];
    }
    return vload8(0, values);
}

// One item per CosmeticLanes pixels of a row. step is the distance to same-colour neighbours: 2 in a mosaic, 1 in a
// mono frame. sigmaFloor is one count of the data (1 ADU, or 1/65535 for data in 0 ... 1): the least spread a
// deviation is measured against, and the unit of the least excess. Without a defect map (readDefects 0) no pixel
// is marked and the map's frame of zeros is not read.
__kernel void CosmeticCorrection3x3SharedKernel(__global const float* input, __global float* output,
                                                __global const uchar* defects, int width, int height, int step,
                                                float threshold, float sigmaFloor, int readDefects) {
    const int x = (int)get_global_id(0) * CosmeticLanes;
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const bool inside = x >= CosmeticReach && x + CosmeticLanes + CosmeticReach <= width && y >= CosmeticReach &&
                        y + CosmeticReach < height;
    const int lanes = min((int)CosmeticLanes, width - x);
    const float8 centre = CosmeticLanes8(input, width, height, x, y, 0, 0, inside);
    // The eight same-colour neighbours in row order.
    float8 neighbours[8] = {CosmeticLanes8(input, width, height, x, y, -step, -step, inside),
                            CosmeticLanes8(input, width, height, x, y, 0, -step, inside),
                            CosmeticLanes8(input, width, height, x, y, step, -step, inside),
                            CosmeticLanes8(input, width, height, x, y, -step, 0, inside),
                            CosmeticLanes8(input, width, height, x, y, step, 0, inside),
                            CosmeticLanes8(input, width, height, x, y, -step, step, inside),
                            CosmeticLanes8(input, width, height, x, y, 0, step, inside),
                            CosmeticLanes8(input, width, height, x, y, step, step, inside)};
    Sort8Lanes(neighbours);
    const float8 median = (neighbours[3] + neighbours[4]) * 0.5f;
    const float8 excess = centre - median;
    int8 defect;
    if (readDefects == 0) {
        defect = Ints8(0);
    } else if (lanes == CosmeticLanes) {
        defect = convert_int8(vload8(0, defects + y * width + x)) != 0;
    } else {
        int marks[CosmeticLanes];
        for (int l = 0; l < CosmeticLanes; ++l) {
            marks[l] = l < lanes && defects[y * width + x + l] != 0 ? -1 : 0;
        }
        defect = vload8(0, marks);
    }
    const float leastExcess = LargerOf(CosmeticLeastExcess * sigmaFloor, threshold * sigmaFloor);
    const float8 sigma =
        LargerOfLanes(Floats8(sigmaFloor), 1.4826f * MiddleDeviations(neighbours, median) * 0.5f);
    const float8 limit = threshold * sigma;
    const float8 bound = CosmeticNeighbourSigmas * sigma;
    // A lone spike: a star lifts several neighbours with it and is kept.
    const int8 bright = excess > limit;
    const int8 brightSpike = bright & (neighbours[6] - median < LargerOfLanes(bound, CosmeticNeighbourShare * excess));
    const int8 darkSpike = ~bright & (-excess > limit) &
                           (median - neighbours[1] < LargerOfLanes(bound, CosmeticNeighbourShare * -excess));
    int8 spike = Ints8(threshold > 0.0f ? -1 : 0) & ((excess > leastExcess) | (-excess > leastExcess)) &
                 (brightSpike | darkSpike);
    // The test for a star's shared light only clears spikes: an item without one, nearly every item, is spared it.
    if (step == MosaicStep && any(spike)) {
        const float8 sides = CosmeticLanes8(input, width, height, x, y, -1, 0, inside) +
                             CosmeticLanes8(input, width, height, x, y, 1, 0, inside) +
                             CosmeticLanes8(input, width, height, x, y, 0, -1, inside) +
                             CosmeticLanes8(input, width, height, x, y, 0, 1, inside);
        float8 knights[8] = {CosmeticLanes8(input, width, height, x, y, -1, -2, inside),
                             CosmeticLanes8(input, width, height, x, y, 1, -2, inside),
                             CosmeticLanes8(input, width, height, x, y, -2, -1, inside),
                             CosmeticLanes8(input, width, height, x, y, 2, -1, inside),
                             CosmeticLanes8(input, width, height, x, y, -2, 1, inside),
                             CosmeticLanes8(input, width, height, x, y, 2, 1, inside),
                             CosmeticLanes8(input, width, height, x, y, -1, 2, inside),
                             CosmeticLanes8(input, width, height, x, y, 1, 2, inside)};
        spike = spike & ~SharesLight(sides, knights, excess);
    }
    const float8 result = select(centre, median, defect | spike);
    if (lanes == CosmeticLanes) {
        vstore8(result, 0, output + y * width + x);
        return;
    }
    float values[CosmeticLanes];
    vstore8(result, 0, values);
    for (int l = 0; l < lanes; ++l) {
        output[y * width + x + l] = values[l];
    }
}
