// Whole-plane operations shared by the stages.

// plane = plane x scale + offset over the first count samples.
__kernel void ScaleOffsetPlane(__global float* plane, uint count, float scale, float offset) {
    const uint index = (uint)get_global_id(0);
    if (index < count) {
        plane[index] = plane[index] * scale + offset;
    }
}

enum { SumGroupSize = 256, SumItemSamples = 16, SumPartials = 16, SumRunSamples = SumGroupSize * SumItemSamples };

// Sums and counts the samples holding data (not NaN) of each run of 4,096 samples, one group of 256 per run. Each
// item adds its 16 samples (256 apart), 16 items add 16 items' sums each, then one item adds those: a fixed order,
// so every device gives the same bits, and only two barriers, which the processor back end pays for per item.
__kernel void SumPlaneGroups(__global const float* plane, uint count, __global float* groupSums,
                             __global uint* groupCounts) {
    __local float sums[SumGroupSize];
    __local uint counts[SumGroupSize];
    __local float partialSums[SumPartials];
    __local uint partialCounts[SumPartials];
    const uint item = (uint)get_local_id(0);
    const uint first = (uint)get_group_id(0) * SumRunSamples + item;
    float sum = 0.0f;
    uint held = 0;
    for (uint k = 0; k < SumItemSamples; ++k) {
        const uint index = first + k * SumGroupSize;
        if (index < count) {
            const float value = plane[index];
            if (!isnan(value)) {
                sum += value;
                ++held;
            }
        }
    }
    sums[item] = sum;
    counts[item] = held;
    barrier(CLK_LOCAL_MEM_FENCE);
    if (item < SumPartials) {
        float partial = 0.0f;
        uint partialCount = 0;
        for (uint k = 0; k < SumGroupSize / SumPartials; ++k) {
            partial += sums[item * (SumGroupSize / SumPartials) + k];
            partialCount += counts[item * (SumGroupSize / SumPartials) + k];
        }
        partialSums[item] = partial;
        partialCounts[item] = partialCount;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (item == 0) {
        float total = 0.0f;
        uint totalCount = 0;
        for (uint k = 0; k < SumPartials; ++k) {
            total += partialSums[k];
            totalCount += partialCounts[k];
        }
        groupSums[get_group_id(0)] = total;
        groupCounts[get_group_id(0)] = totalCount;
    }
}
