// Small helpers every kernel file may use. OpenCL leaves min and max undefined for NaN, so comparisons that may
// meet a NaN are spelled out: the same result on every device and on the processor.

// b when a < b, else a (a NaN in a is kept, a NaN in b is not taken).
static inline float LargerOf(float a, float b) {
    return a < b ? b : a;
}

static inline float SmallerOf(float a, float b) {
    return b < a ? b : a;
}

static inline double LargerOfDouble(double a, double b) {
    return a < b ? b : a;
}

// A float as a 32-bit integer, saturating at the ends; NaN gives 0.
static inline int SaturatingInt(float value) {
    if (isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return (int)value;
}

// A value in every lane of a vector: OpenCL's vector literal, and its spelling for the processor back end's vectors.
#ifdef __cplusplus
static inline float8 Floats8(float x) {
    return float8{{x, x, x, x}, {x, x, x, x}};
}
static inline int8 Ints8(int x) {
    return int8{{x, x, x, x}, {x, x, x, x}};
}
#else
static inline float8 Floats8(float x) {
    return (float8)(x);
}
static inline int8 Ints8(int x) {
    return (int8)(x);
}
#endif

// LargerOf and SmallerOf lane by lane.
static inline float8 LargerOfLanes(float8 a, float8 b) {
    return select(a, b, a < b);
}

static inline float8 SmallerOfLanes(float8 a, float8 b) {
    return select(a, b, b < a);
}

// The quiet NaN that marks a pixel without data, spelled by its bits: OpenCL's NAN differs between compilers.
static inline float NoData(void) {
    return as_float(0x7FC00000u);
}

// How the items of a group share the filling of a tile of `cells` values in local memory: item i fills cells i,
// i + step, ... and all wait until the tile is full. When the items of a group take turns on one thread, the first
// running before all others, it fills the whole tile and the others find it filled: no barrier, so the group runs
// through without switching between items.
#ifdef TARNWICK_GROUP_ON_ONE_THREAD
static inline int FirstTileCell(int item, int cells) {
    return item == 0 ? 0 : cells;
}
static inline int TileCellStep(int groupItems) {
    (void)groupItems;
    return 1;
}
static inline void WaitForTile(void) {}
#else
static inline int FirstTileCell(int item, int cells) {
    (void)cells;
    return item;
}
static inline int TileCellStep(int groupItems) {
    return groupItems;
}
static inline void WaitForTile(void) {
    barrier(CLK_LOCAL_MEM_FENCE);
}
#endif
