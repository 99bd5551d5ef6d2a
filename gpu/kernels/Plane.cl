// Whole-plane operations shared by the stages.

// plane = plane x scale + offset over the first count samples.
__kernel void ScaleOffsetPlane(__global float* plane, uint count, float scale, float offset) {
    const uint index = (uint)get_global_id(0);
    if (index < count) {
        plane[index] = plane[index] * scale + offset;
    }
}

enum { SumGroupSize = 256 };

// Sums and counts the samples holding data (not NaN) of each run of 256 samples, one group per run, in a fixed
// tree order so that every device adds in the same order.
__kernel void SumPlaneGroups(__global const float* plane, uint count, __global float* groupSums,
                             __global uint* groupCounts) {
    __local float sums[SumGroupSize];
    __local uint counts[SumGroupSize];
    const uint item = (uint)get_local_id(0);
    const uint index = (uint)get_global_id(0);
    const float value = index < count ? plane[index] : NAN;
    const int hasData = !isnan(value);
    sums[item] = hasData ? value : 0.0f;
    counts[item] = hasData ? 1u : 0u;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = SumGroupSize / 2; stride > 0; stride >>= 1) {
        if (item < stride) {
            sums[item] += sums[item + stride];
            counts[item] += counts[item + stride];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (item == 0) {
        groupSums[get_group_id(0)] = sums[0];
        groupCounts[get_group_id(0)] = counts[0];
    }
}
