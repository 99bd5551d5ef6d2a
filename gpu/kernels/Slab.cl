// The slab store's row copy: a warped plane's band of rows into its frame block of a device slab.

// Copied as words, so every bit pattern (NaN payloads included) arrives unchanged. Many items share the copy,
// where a device's own buffer copy may run on a single thread (PoCL's does). The buffers are passed whole with
// word offsets: a view starting inside a buffer would become an OpenCL sub-buffer, whose start must meet the
// device's alignment, which a band of rows seldom does.
__kernel void CopySlabRowsKernel(__global const uint* plane, uint planeFirst, __global uint* slab, uint slabFirst,
                                 uint count) {
    const uint index = (uint)get_global_id(0);
    if (index < count) {
        slab[slabFirst + index] = plane[planeFirst + index];
    }
}
