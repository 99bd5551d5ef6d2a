// The small launches that prove a device runs every kernel shape the stages use before it is chosen.

// Writes 2 x index into element index.
__kernel void VerifyKernel(__global float* view) {
    const size_t index = get_global_id(0);
    view[index] = 2.0f * (float)index;
}

enum { VerifyTileSize = 16 };

// A 16 x 16 group with local memory: each group transposes its tile of a square plane in place of the output.
__kernel void VerifyTileTranspose(__global const float* input, __global float* output, int width) {
    __local float tile[VerifyTileSize][VerifyTileSize];
    const int localX = (int)get_local_id(0);
    const int localY = (int)get_local_id(1);
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    tile[localY][localX] = input[y * width + x];
    barrier(CLK_LOCAL_MEM_FENCE);
    const int originX = (int)get_group_id(0) * VerifyTileSize;
    const int originY = (int)get_group_id(1) * VerifyTileSize;
    output[(originY + localY) * width + originX + localX] = tile[localX][localY];
}

// Double precision arithmetic on a transform passed by value, as the warp needs: x mapped by Ar and Br.
__kernel void VerifyDouble(__global const float* input, __global float* output, SimilarityTransform transform) {
    const size_t index = get_global_id(0);
    output[index] = (float)((double)input[index] * transform.Ar + transform.Br);
}

// Appends the index of every positive sample through an atomic counter, as star detection does.
__kernel void VerifyAppend(__global const float* input, volatile __global uint* count, __global uint* list,
                           uint capacity) {
    const uint index = (uint)get_global_id(0);
    if (input[index] > 0.0f) {
        const uint slot = atomic_inc(count);
        if (slot < capacity) {
            list[slot] = index;
        }
    }
}
