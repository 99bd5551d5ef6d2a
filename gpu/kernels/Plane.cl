// Whole-plane operations shared by the stages.

// plane = plane x scale + offset over the first count samples.
__kernel void ScaleOffsetPlane(__global float* plane, uint count, float scale, float offset) {
    const uint index = (uint)get_global_id(0);
    if (index < count) {
        plane[index] = plane[index] * scale + offset;
    }
}

// Every one of the first count samples set to value.
__kernel void FillPlane(__global float* plane, uint count, float value) {
    const uint index = (uint)get_global_id(0);
    if (index < count) {
        plane[index] = value;
    }
}

enum { SumGroupSize = 256, SumItemSamples = 16, SumPartials = 16, SumRunSamples = SumGroupSize * SumItemSamples };

// Sums and counts the samples holding data (not NaN) of each run of 4,096 samples, one group of 256 per run. Each
// item adds its 16 samples (256 apart), 16 items add 16 items' sums each, then one item adds those: a fixed order,
// so every device gives the same bits, and only two barriers.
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
#ifdef TARNWICK_GROUP_ON_ONE_THREAD
    // The items take turns on one thread, in order: once the last has written its sums every sum is there, so it
    // forms the 16 partial sums and the total itself, in the same order, and no item waits at a barrier.
    const uint firstPartial = item == SumGroupSize - 1 ? 0 : SumPartials;
    const uint endPartial = SumPartials;
    const bool totals = item == SumGroupSize - 1;
    const bool waits = false;
#else
    const uint firstPartial = item;
    const uint endPartial = item < SumPartials ? item + 1 : item;
    const bool totals = item == 0;
    const bool waits = true;
#endif
    if (waits) {
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    for (uint p = firstPartial; p < endPartial; ++p) {
        float partial = 0.0f;
        uint partialCount = 0;
        for (uint k = 0; k < SumGroupSize / SumPartials; ++k) {
            partial += sums[p * (SumGroupSize / SumPartials) + k];
            partialCount += counts[p * (SumGroupSize / SumPartials) + k];
        }
        partialSums[p] = partial;
        partialCounts[p] = partialCount;
    }
    if (waits) {
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (totals) {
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
