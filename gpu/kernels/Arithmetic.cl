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

// The quiet NaN that marks a pixel without data, spelled by its bits: OpenCL's NAN differs between compilers.
static inline float NoData(void) {
    return as_float(0x7FC00000u);
}
