// Stage 1's fused calibration: raw big-endian FITS samples to calibrated floats in one pass,
// (raw x BSCALE + BZERO - offset - darkScale x dark) x flatReciprocal + pedestal.

// Each item calibrates CalibrateLanes neighbouring pixels as the lanes of vectors, with the clamp as a select: a
// processor's OpenCL then runs the pass in its vector unit, where an item per pair of pixels, looping over the two,
// ran the items one at a time.

// One master's values at an item's pixels, from the pixel `first` on (lanes past the frame's end repeat the first),
// or `neutral` in every lane when the master is not read.
static inline float8 MasterLanes(__global const float* master, uint first, uint lanes, bool read, float neutral) {
    if (!read) {
        return Floats8(neutral);
    }
    if (lanes == CalibrateLanes) {
        return vload8(0, master + first);
    }
    float held[CalibrateLanes];
    for (uint l = 0; l < CalibrateLanes; ++l) {
        held[l] = master[first + (l < lanes ? l : 0)];
    }
    return vload8(0, held);
}

// Applies the masters to the decoded samples of one item's pixels, from the pixel `first` on; clampNegative turns
// negative values and -0 into +0 and keeps NaN. A master left out of `masters` takes its neutral value in the same
// arithmetic, so the result is the same as from its neutral buffer, whose frame of values is not read.
static inline float8 ApplyMasters(float8 raw, __global const float* offset, __global const float* dark,
                                  __global const float* flatReciprocal, uint first, uint lanes, float bScale,
                                  float bZero, float darkScale, float pedestal, int clampNegative, uint masters) {
    const float8 offsets = MasterLanes(offset, first, lanes, (masters & CalibrateOffset) != 0, 0.0f);
    const float8 darks = MasterLanes(dark, first, lanes, (masters & CalibrateDark) != 0, 0.0f);
    const float8 flats = MasterLanes(flatReciprocal, first, lanes, (masters & CalibrateFlat) != 0, 1.0f);
    const float8 value = (raw * bScale + bZero - offsets - darkScale * darks) * flats + pedestal;
    const int8 toZero = Ints8(clampNegative != 0 ? -1 : 0) & ~(value > 0.0f) & (value == value);
    return select(value, Floats8(0.0f), toZero);
}

// Stores an item's lanes, only those before the end of the frame in its last item.
static inline void StoreCalibrated(float8 values, __global float* output, uint first, uint lanes) {
    if (lanes == CalibrateLanes) {
        vstore8(values, 0, output + first);
        return;
    }
    float held[CalibrateLanes];
    vstore8(values, 0, held);
    for (uint l = 0; l < lanes; ++l) {
        output[first + l] = held[l];
    }
}

// The pixels of an item, and how many of them lie in a frame of count pixels.
static inline uint CalibrateItemLanes(uint first, uint count) {
    return min(count - first, (uint)CalibrateLanes);
}

// One item per CalibrateLanes 16-bit pixels of count; each sample's two bytes lie as the file stores them. masters
// holds the Calibrate bits of the masters to read.
__kernel void FusedFits16CalibrateVec2Kernel(__global const ushort* raw, __global float* output,
                                             __global const float* offset, __global const float* dark,
                                             __global const float* flatReciprocal, uint count, float bScale,
                                             float bZero, float darkScale, float pedestal, int clampNegative,
                                             uint masters) {
    const uint first = (uint)get_global_id(0) * CalibrateLanes;
    if (first >= count) {
        return;
    }
    const uint lanes = CalibrateItemLanes(first, count);
    int8 stored;
    if (lanes == CalibrateLanes) {
        stored = convert_int8(vload8(0, raw + first));
    } else {
        int held[CalibrateLanes];
        for (uint l = 0; l < CalibrateLanes; ++l) {
            held[l] = raw[first + (l < lanes ? l : 0)];
        }
        stored = vload8(0, held);
    }
    const int8 bigEndian = ((stored & 0xFF) << 8) | (stored >> 8);
    const int8 signedSample = select(bigEndian, bigEndian - 65536, bigEndian >= 32768);
    StoreCalibrated(ApplyMasters(convert_float8(signedSample), offset, dark, flatReciprocal, first, lanes, bScale,
                                 bZero, darkScale, pedestal, clampNegative, masters),
                    output, first, lanes);
}

// One item per CalibrateLanes 32-bit float pixels of count, each one's four bytes reversed from the file's order.
__kernel void FusedFits32FloatCalibrateKernel(__global const int* raw, __global float* output,
                                              __global const float* offset, __global const float* dark,
                                              __global const float* flatReciprocal, uint count, float bScale,
                                              float bZero, float darkScale, float pedestal, int clampNegative,
                                              uint masters) {
    const uint first = (uint)get_global_id(0) * CalibrateLanes;
    if (first >= count) {
        return;
    }
    const uint lanes = CalibrateItemLanes(first, count);
    int8 stored;
    if (lanes == CalibrateLanes) {
        stored = vload8(0, raw + first);
    } else {
        int held[CalibrateLanes];
        for (uint l = 0; l < CalibrateLanes; ++l) {
            held[l] = raw[first + (l < lanes ? l : 0)];
        }
        stored = vload8(0, held);
    }
    // Signed lanes: the copies of the sign bit a right shift brings in are masked off, and the first byte's top bit
    // is set by a select, as shifting a bit into the sign is undefined.
    const int8 topBit = select(Ints8(0), Ints8(-2147483647 - 1), (stored & 0x80) != 0);
    const int8 swapped = ((stored >> 24) & 0xFF) | ((stored >> 8) & 0xFF00) | ((stored & 0xFF00) << 8) |
                         ((stored & 0x7F) << 24) | topBit;
    StoreCalibrated(ApplyMasters(as_float8(swapped), offset, dark, flatReciprocal, first, lanes, bScale, bZero,
                                 darkScale, pedestal, clampNegative, masters),
                    output, first, lanes);
}
