// Stage 1's cosmetic pass: hot pixels of the dark's defect map, and lone hot or cold pixels, replaced by the median
// of their eight same-colour neighbours. The search is the processor stacker's, rule for rule and in the same float
// arithmetic, so that a frame is cleaned to the same bits on either path.

enum { CosmeticGroup = 16, CosmeticBorder = 2, CosmeticTile = CosmeticGroup + 2 * CosmeticBorder, MosaicStep = 2 };

// Puts the smaller value first (an equal pair, +0 and -0 included, stays as it is); Sort8 has ruled NaN out before
// its network, so the two forms below give the same bits.
static inline void SwapIfGreater(float* values, int a, int b) {
    const float first = values[a];
    const float second = values[b];
#ifdef __cplusplus
    // Built as C++ for the processor back end. On one shared comparison GCC made the exchange a branch, which values
    // of noise mispredict half of the time; with a comparison of its own for the larger value it takes a minimum
    // and a masked select.
    values[a] = SmallerOf(first, second);
    values[b] = first <= second ? second : first;
#else
    // OpenCL compilers vectorise the shared comparison well; a second one made the pass half as slow again on PoCL.
    const bool greater = first > second;
    values[a] = greater ? second : first;
    values[b] = greater ? first : second;
#endif
}

// Sorts eight values ascending with the 19-comparator network. A NaN among them makes all eight NaN: a comparator
// meeting a NaN gives NaN on both its outputs, and in a sorting network every input reaches every output. Inlined
// wherever it is used (PoCL kept it a call, its eight values passed through memory), so they stay in registers.
static inline __attribute__((always_inline)) void Sort8(float* values) {
    // One test of all eight, without a branch per value.
    const bool missing = isnan(values[0]) | isnan(values[1]) | isnan(values[2]) | isnan(values[3]) |
                         isnan(values[4]) | isnan(values[5]) | isnan(values[6]) | isnan(values[7]);
    if (missing) {
        for (int k = 0; k < 8; ++k) {
            values[k] = NoData();
        }
        return;
    }
    SwapIfGreater(values, 0, 2);
    SwapIfGreater(values, 1, 3);
    SwapIfGreater(values, 4, 6);
    SwapIfGreater(values, 5, 7);
    SwapIfGreater(values, 0, 4);
    SwapIfGreater(values, 1, 5);
    SwapIfGreater(values, 2, 6);
    SwapIfGreater(values, 3, 7);
    SwapIfGreater(values, 0, 1);
    SwapIfGreater(values, 2, 3);
    SwapIfGreater(values, 4, 5);
    SwapIfGreater(values, 6, 7);
    SwapIfGreater(values, 2, 4);
    SwapIfGreater(values, 3, 5);
    SwapIfGreater(values, 1, 4);
    SwapIfGreater(values, 3, 6);
    SwapIfGreater(values, 1, 2);
    SwapIfGreater(values, 3, 4);
    SwapIfGreater(values, 5, 6);
}

// In counts of the data: a pixel this close to its neighbours' median is never a lone defect.
__constant float CosmeticLeastExcess = 4.0f;
// A defect's second brightest (or darkest) neighbour stays within this share of its excess, or this many sigmas.
__constant float CosmeticNeighbourShare = 0.12f;
__constant float CosmeticNeighbourSigmas = 3.5f;
// On a colour mosaic a star's core puts at least this share of its excess into its four side neighbours together.
__constant float CosmeticSharedLightShare = 0.25f;

// The sum of the 4th and 5th smallest distances of eight sorted numbers from their median m. The distances below m
// and those above it are each in order already, and the k-th smallest of two sorted lists A and B is the least of
// max(A[i], B[k - i]) over the ways to take i from A: no second sort.
static inline float MiddleDeviations(const float* n, float m) {
    const float a1 = m - n[3], a2 = m - n[2], a3 = m - n[1], a4 = m - n[0];
    const float b1 = n[4] - m, b2 = n[5] - m, b3 = n[6] - m, b4 = n[7] - m;
    const float fourth =
        SmallerOf(SmallerOf(SmallerOf(b4, LargerOf(a1, b3)), SmallerOf(LargerOf(a2, b2), LargerOf(a3, b1))), a4);
    const float fifth =
        SmallerOf(SmallerOf(LargerOf(a1, b4), LargerOf(a2, b3)), SmallerOf(LargerOf(a3, b2), LargerOf(a4, b1)));
    return fourth + fifth;
}

// Whether a mosaic pixel shares its excess over its same-colour ring with its four side neighbours (their sum,
// `sides`), as the core of a star does: the ring lies two pixels out, where a sharp, undersampled star has faded as
// far as around a hot pixel. The side neighbours' own sky is the median of the eight pixels a knight's move away
// (`knights`, sorted here), which have their colours. Without that median (a NaN among them) the pixel is taken as
// shared and kept.
static inline bool SharesLight(float sides, float* knights, float excess) {
    Sort8(knights);
    const float sky = (knights[3] + knights[4]) * 0.5f;
    const float shared = sides - 4.0f * sky;
    if (isnan(shared)) {
        return true;
    }
    return excess > 0.0f ? shared > CosmeticSharedLightShare * excess : shared < CosmeticSharedLightShare * excess;
}

// 16 x 16 groups over the frame, each with its pixels and a 2-pixel border in local memory. step is the distance to
// same-colour neighbours: 2 in a mosaic, 1 in a mono frame. sigmaFloor is one count of the data (1 ADU, or 1/65535
// for data in 0 ... 1): the least spread a deviation is measured against, and the unit of the least excess.
__kernel void CosmeticCorrection3x3SharedKernel(__global const float* input, __global float* output,
                                                __global const uchar* defects, int width, int height, int step,
                                                float threshold, float sigmaFloor) {
    __local float tile[CosmeticTile * CosmeticTile];
    const int localX = (int)get_local_id(0);
    const int localY = (int)get_local_id(1);
    const int originX = (int)get_group_id(0) * CosmeticGroup - CosmeticBorder;
    const int originY = (int)get_group_id(1) * CosmeticGroup - CosmeticBorder;
    // By rows and columns of the tile: a cell's place needs no division, which vector units lack.
    for (int tileRow = FirstTileCell(localY, CosmeticTile); tileRow < CosmeticTile;
         tileRow += TileCellStep(CosmeticGroup)) {
        const int sourceRow = clamp(originY + tileRow, 0, height - 1) * width;
        for (int tileColumn = FirstTileCell(localX, CosmeticTile); tileColumn < CosmeticTile;
             tileColumn += TileCellStep(CosmeticGroup)) {
            tile[tileRow * CosmeticTile + tileColumn] = input[sourceRow + clamp(originX + tileColumn, 0, width - 1)];
        }
    }
    WaitForTile();
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const int tileX = localX + CosmeticBorder;
    const int tileY = localY + CosmeticBorder;
    const float centre = tile[tileY * CosmeticTile + tileX];
    // The eight same-colour neighbours in row order, at fixed places so that they stay in registers.
    const int above = (tileY - step) * CosmeticTile + tileX;
    const int level = tileY * CosmeticTile + tileX;
    const int below = (tileY + step) * CosmeticTile + tileX;
    float neighbours[8] = {tile[above - step], tile[above], tile[above + step], tile[level - step],
                           tile[level + step], tile[below - step], tile[below], tile[below + step]};
    Sort8(neighbours);
    const float median = (neighbours[3] + neighbours[4]) * 0.5f;
    const float excess = centre - median;
    bool replace = defects[y * width + x] != 0;
    const float leastExcess = LargerOf(CosmeticLeastExcess * sigmaFloor, threshold * sigmaFloor);
    if (!replace && threshold > 0.0f && fabs(excess) > leastExcess) {
        const float sigma = LargerOf(sigmaFloor, 1.4826f * MiddleDeviations(neighbours, median) * 0.5f);
        const float limit = threshold * sigma;
        const float bound = CosmeticNeighbourSigmas * sigma;
        if (excess > limit) {
            // A lone spike: a star lifts several neighbours with it and is kept.
            replace = neighbours[6] - median < LargerOf(bound, CosmeticNeighbourShare * excess);
        } else if (-excess > limit) {
            replace = median - neighbours[1] < LargerOf(bound, CosmeticNeighbourShare * -excess);
        }
        if (replace && step == MosaicStep) {
            const int row = CosmeticTile;
            const float sides = tile[level - 1] + tile[level + 1] + tile[level - row] + tile[level + row];
            float knights[8] = {tile[level - 2 * row - 1], tile[level - 2 * row + 1], tile[level - row - 2],
                                tile[level - row + 2],     tile[level + row - 2],     tile[level + row + 2],
                                tile[level + 2 * row - 1], tile[level + 2 * row + 1]};
            replace = !SharesLight(sides, knights, excess);
        }
    }
    output[y * width + x] = replace ? median : centre;
}
