// Stage 4 on the device: the sky median and robust spread of each tile, the plane normalisation and the subtraction
// of a fitted sky gradient.

enum { TileSamples = 256, TileGrid = 16, FewestTileSamples = 128 };

// The bitonic network over the 256 values of each lane, ascending: for block sizes k = 2 ... 256 and strides
// j = k / 2 ... 1, each pair (i, i xor j) is put in order, descending where i and k share a bit. The pairs of one
// stride never overlap, so one lane's values end as the network leaves them whatever else the lanes hold. The pairs
// are walked as runs of j values i with their bit j clear, each with its partner i + j, and a run's direction is
// that of its block: no test of every i for being the lower of its pair.
static inline void SortTileLanes(float8* slots) {
    for (int k = 2; k <= TileSamples; k <<= 1) {
        for (int j = k >> 1; j > 0; j >>= 1) {
            for (int run = 0; run < TileSamples; run += 2 * j) {
                const bool descending = (run & k) != 0;
                for (int i = run; i < run + j; ++i) {
                    const float8 a = slots[i];
                    const float8 b = slots[i + j];
                    const int8 exchange = descending ? a < b : a > b;
                    slots[i] = select(a, b, exchange);
                    slots[i + j] = select(b, a, exchange);
                }
            }
        }
    }
}

// Where each lane's tile lies: its first column and the extent of its 16 x 16 sample grid across (lanes past the
// row's last tile repeat it). All lanes of an item share a row of tiles, so they share its first row and extent down.
typedef struct {
    int FirstColumn[TileLanes];
    int ExtentX[TileLanes];
    int FirstRow;
    int ExtentY;
} TileLaneGrid;

static inline TileLaneGrid TileLaneGridOf(int width, int height, int tileSize, int tileColumn, int tileRow,
                                          int lanes) {
    TileLaneGrid grid;
    for (int l = 0; l < TileLanes; ++l) {
        grid.FirstColumn[l] = tileSize * (tileColumn + min(l, lanes - 1));
        grid.ExtentX[l] = min(width - grid.FirstColumn[l], tileSize);
    }
    grid.FirstRow = tileSize * tileRow;
    grid.ExtentY = min(height - grid.FirstRow, tileSize);
    return grid;
}

// Sample t of the 16 x 16 grid spread over each lane's tile, held inside the plane; a sample that is no number
// (NaN or infinite) becomes +infinity, which sorts after every number.
static inline float8 TileSampleLanes(__global const float* plane, int width, int height, const TileLaneGrid* grid,
                                     int t) {
    const int y = min(grid->FirstRow + grid->ExtentY * (t / TileGrid) / TileGrid, height - 1);
    float values[TileLanes];
    for (int l = 0; l < TileLanes; ++l) {
        const int x = min(grid->FirstColumn[l] + grid->ExtentX[l] * (t % TileGrid) / TileGrid, width - 1);
        const float sample = plane[y * width + x];
        values[l] = isnan(sample) || isinf(sample) ? INFINITY : sample;
    }
    return vload8(0, values);
}

// The middle of each lane's sorted samples, of which the first `counts` are numbers: the mean of the two middle
// numbers for an even count.
static inline float8 MiddleOfLanes(const float8* slots, const int* counts) {
    float middle[TileLanes];
    for (int l = 0; l < TileLanes; ++l) {
        const int count = max(counts[l], 1);
        float low[TileLanes];
        float high[TileLanes];
        vstore8(slots[(count - 1) / 2], 0, low);
        vstore8(slots[count / 2], 0, high);
        middle[l] = (low[l] + high[l]) * 0.5f;
    }
    return vload8(0, middle);
}

// Each item measures TileLanes neighbouring tiles of a row of tiles, one per lane of its vectors: a 16 x 16 grid of
// samples spread over the tile, sorted by a bitonic network; then their absolute deviations from the median, sorted
// the same way. Samples that are no number (a frame's uncovered edge after warping) are left out; a tile with fewer
// than half its samples left has median NaN and noise 0, so that a tile at a frame's edge still gives its sky as the
// processor's tiles do. Sorting in the item's own vectors needs no barrier: a processor's OpenCL runs the network in
// its vector unit, where 256 items sharing one tile's slots in local memory waited at a barrier after every stride,
// one item at a time. The samples are read once and kept for the deviations.
__kernel void TileMedianAndMadBitonicKernel(__global const float* plane, __global float* medians,
                                            __global float* noise, int width, int height, int tileCols,
                                            int tileSize) {
    const int tileColumn = (int)get_global_id(0) * TileLanes;
    const int tileRow = (int)get_global_id(1);
    if (tileColumn >= tileCols || tileRow * tileSize >= height) {
        return;
    }
    const int firstTile = tileRow * tileCols + tileColumn;
    const int lanes = min((int)TileLanes, tileCols - tileColumn);
    const TileLaneGrid grid = TileLaneGridOf(width, height, tileSize, tileColumn, tileRow, lanes);
    float8 samples[TileSamples];
    float8 slots[TileSamples];
    int8 numbers = Ints8(0);
    for (int t = 0; t < TileSamples; ++t) {
        samples[t] = TileSampleLanes(plane, width, height, &grid, t);
        slots[t] = samples[t];
        numbers = numbers + select(Ints8(0), Ints8(1), samples[t] != Floats8(INFINITY));
    }
    int counts[TileLanes];
    vstore8(numbers, 0, counts);
    SortTileLanes(slots);
    const float8 median = MiddleOfLanes(slots, counts);
    const int8 valid = numbers >= Ints8(FewestTileSamples);
    for (int t = 0; t < TileSamples; ++t) {
        const int8 number = samples[t] != Floats8(INFINITY);
        slots[t] = select(Floats8(INFINITY), fabs(samples[t] - median), number);
    }
    SortTileLanes(slots);
    const float8 spread = 1.4826f * MiddleOfLanes(slots, counts);
    float tileMedians[TileLanes];
    float tileNoise[TileLanes];
    vstore8(select(Floats8(NoData()), median, valid), 0, tileMedians);
    vstore8(select(Floats8(0.0f), spread, valid), 0, tileNoise);
    for (int l = 0; l < lanes; ++l) {
        medians[firstTile + l] = tileMedians[l];
        noise[firstTile + l] = tileNoise[l];
    }
}

// (value - sky) x scale over every pixel with data. Each item takes NormalizeLanes neighbouring pixels as the lanes
// of a vector, NaN kept by a select: a processor's OpenCL runs the pass in its vector unit, where an item per pixel,
// branching on its NaN test, ran the items one at a time. The last item takes the pixels short of a whole vector
// one by one.
__kernel void NormalizePlaneInPlaceKernel(__global float* plane, uint count, float sky, float scale) {
    const uint first = (uint)get_global_id(0) * NormalizeLanes;
    if (first >= count) {
        return;
    }
    if (count - first >= NormalizeLanes) {
        const float8 values = vload8(0, plane + first);
        vstore8(select((values - sky) * scale, values, values != values), 0, plane + first);
        return;
    }
    for (uint i = first; i < count; ++i) {
        if (!isnan(plane[i])) {
            plane[i] = (plane[i] - sky) * scale;
        }
    }
}

// The fitted sky gradient at column p and row q.
static inline float SkyGradientAt(SkyPolynomial2D sky, int p, int q) {
    const float x = (float)p * sky.ScaleX - 1.0f;
    const float y = (float)q * sky.ScaleY - 1.0f;
    return sky.C0 + sky.Cx * x + sky.Cy * y + sky.Cxx * x * x + sky.Cxy * x * y + sky.Cyy * y * y;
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
    plane[index] = value - SkyGradientAt(sky, p, q);
}

// Rows firstRow ... firstRow + rows - 1 of a plane that starts at sample planeStart of its buffer, copied to rows
// targetRow ... of a target that may exceed 2^31 floats: the slab write. A launch, not a buffer copy: a driver may
// copy buffers on one thread, where items spread a large copy, and the first touch of fresh target pages, over every
// compute unit.
__kernel void CopyPlaneRows(__global const float* buffer, uint planeStart, __global float* target, int width, int rows,
                            int firstRow, uint targetRow) {
    const int x = (int)get_global_id(0);
    const int r = (int)get_global_id(1);
    if (x >= width || r >= rows) {
        return;
    }
    const ulong from = (ulong)planeStart + (ulong)(firstRow + r) * (ulong)width + (ulong)x;
    const ulong to = ((ulong)targetRow + (ulong)r) * (ulong)width + (ulong)x;
    target[to] = buffer[from];
}
