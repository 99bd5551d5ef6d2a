// Stage 1's fused calibration: raw big-endian FITS samples to calibrated floats in one pass,
// (raw x BSCALE + BZERO - offset - darkScale x dark) x flatReciprocal + pedestal.

// Applies the masters to one decoded sample; clampNegative turns negative values and -0 into +0 and keeps NaN.
static inline float CalibrateSample(float raw, float bScale, float bZero, float offset, float darkScale, float dark,
                                    float flatReciprocal, float pedestal, int clampNegative) {
    float value = (raw * bScale + bZero - offset - darkScale * dark) * flatReciprocal + pedestal;
    if (clampNegative != 0 && !(value > 0.0f) && !isnan(value)) {
        value = 0.0f;
    }
    return value;
}

// A big-endian 16-bit sample (the two bytes as they lie in the file) as a signed value.
static inline float SignedSample16(uint firstByte, uint secondByte) {
    int value = (int)((firstByte << 8) | secondByte);
    if (value >= 32768) {
        value -= 65536;
    }
    return (float)value;
}

// One item per pair of 16-bit pixels: word i holds pixels 2i and 2i + 1 as the file stores them.
__kernel void FusedFits16CalibrateVec2Kernel(__global const uint* raw, __global float* output,
                                             __global const float* offset, __global const float* dark,
                                             __global const float* flatReciprocal, uint pairs, float bScale,
                                             float bZero, float darkScale, float pedestal, int clampNegative) {
    const uint i = (uint)get_global_id(0);
    if (i >= pairs) {
        return;
    }
    const uint word = raw[i];
    const float samples[2] = {SignedSample16(word & 0xFFu, (word >> 8) & 0xFFu),
                              SignedSample16((word >> 16) & 0xFFu, word >> 24)};
    for (uint k = 0; k < 2; ++k) {
        const uint p = 2 * i + k;
        output[p] = CalibrateSample(samples[k], bScale, bZero, offset[p], darkScale, dark[p], flatReciprocal[p],
                                    pedestal, clampNegative);
    }
}

// One item per 32-bit float pixel, its four bytes reversed from the file's order.
__kernel void FusedFits32FloatCalibrateKernel(__global const uint* raw, __global float* output,
                                              __global const float* offset, __global const float* dark,
                                              __global const float* flatReciprocal, uint count, float bScale,
                                              float bZero, float darkScale, float pedestal, int clampNegative) {
    const uint i = (uint)get_global_id(0);
    if (i >= count) {
        return;
    }
    const uint word = raw[i];
    const uint swapped = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    output[i] = CalibrateSample(as_float(swapped), bScale, bZero, offset[i], darkScale, dark[i], flatReciprocal[i],
                                pedestal, clampNegative);
}
