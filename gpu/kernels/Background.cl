// Stage 4 on the device: the sky median and robust spread of each tile, the plane normalisation and the subtraction
// of a fitted sky gradient.

enum { TileSamples = 256, TileGrid = 16 };

// One group of 256 per tile: a 16 x 16 grid of samples spread over the tile, sorted by a bitonic network in local
// memory; then their absolute deviations from the median, sorted the same way. A tile with a NaN or infinite sample
// has median NaN and noise 0.
__kernel void TileMedianAndMadBitonicKernel(__global const float* plane, __global float* medians,
                                            __global float* noise, int width, int height, int tileCols,
                                            int tileSize) {
    __local float slots[TileSamples];
    const int t = (int)get_local_id(0);
    const int tileIndex = (int)get_group_id(0);
    const int x0 = tileSize * (tileIndex % tileCols);
    const int y0 = tileSize * (tileIndex / tileCols);
    const int extentX = min(width - x0, tileSize);
    const int extentY = min(height - y0, tileSize);
    const int x = min(x0 + extentX * (t % TileGrid) / TileGrid, width - 1);
    const int y = min(y0 + extentY * (t / TileGrid) / TileGrid, height - 1);
    float sample = plane[y * width + x];
    if (isnan(sample)) {
        sample = INFINITY;
    }
    slots[t] = sample;
    barrier(CLK_LOCAL_MEM_FENCE);
#ifdef TARNWICK_GROUP_ON_ONE_THREAD
    // The items of a group take turns on one thread: the first walks every pair of each stride and the others wait
    // after the network, which spares 35 of its 36 barriers. A stride's pairs never overlap, so the order in which
    // they are exchanged cannot change the result.
    const int firstPair = t == 0 ? 0 : TileSamples;
    const int endPair = TileSamples;
    const bool strideBarriers = false;
#else
    const int firstPair = t;
    const int endPair = t + 1;
    const bool strideBarriers = true;
#endif
    float median = 0.0f;
    bool valid = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 2; k <= TileSamples; k <<= 1) {
            for (int j = k >> 1; j > 0; j >>= 1) {
                for (int i = firstPair; i < endPair; ++i) {
                    const int partner = i ^ j;
                    if (i < partner) {
                        const float a = slots[i];
                        const float b = slots[partner];
                        const bool descending = (i & k) != 0;
                        if (descending ? a < b : a > b) {
                            slots[i] = b;
                            slots[partner] = a;
                        }
                    }
                }
                if (strideBarriers) {
                    barrier(CLK_LOCAL_MEM_FENCE);
                }
            }
        }
        if (!strideBarriers) {
            barrier(CLK_LOCAL_MEM_FENCE);
        }
        if (pass == 0) {
            median = (slots[TileSamples / 2 - 1] + slots[TileSamples / 2]) * 0.5f;
            valid = !isinf(slots[TileSamples - 1]);
            barrier(CLK_LOCAL_MEM_FENCE);
            slots[t] = valid ? fabs(sample - median) : 0.0f;
            barrier(CLK_LOCAL_MEM_FENCE);
        }
    }
    if (t == 0) {
        medians[tileIndex] = valid ? median : NoData();
        noise[tileIndex] = valid ? 1.4826f * ((slots[TileSamples / 2 - 1] + slots[TileSamples / 2]) * 0.5f) : 0.0f;
    }
}

// (value - sky) x scale over every pixel with data.
__kernel void NormalizePlaneInPlaceKernel(__global float* plane, uint count, float sky, float scale) {
    const uint i = (uint)get_global_id(0);
    if (i < count && !isnan(plane[i])) {
        plane[i] = (plane[i] - sky) * scale;
    }
}

// Takes the fitted sky gradient off every pixel with data; the polynomial's own width strides the rows.
__kernel void SubtractPolynomialGradientInPlaceKernel(__global float* plane, SkyPolynomial2D sky) {
    const int p = (int)get_global_id(0);
    const int q = (int)get_global_id(1);
    if (p >= sky.Width || q >= sky.Height) {
        return;
    }
    const int index = q * sky.Width + p;
    const float value = plane[index];
    if (isnan(value)) {
        return;
    }
    const float x = (float)p * sky.ScaleX - 1.0f;
    const float y = (float)q * sky.ScaleY - 1.0f;
    plane[index] = value - (sky.C0 + sky.Cx * x + sky.Cy * y + sky.Cxx * x * x + sky.Cxy * x * y + sky.Cyy * y * y);
}
