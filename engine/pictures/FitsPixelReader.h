#pragma once

#include <cstdint>
#include <span>

namespace halvorn {

class ReadOnlyFile;

// Decodes the big-endian samples of a FITS data unit into floats, each stored value being
// sample x BSCALE + BZERO computed in double precision and rounded to float. The file is read in chunks of at
// most 1 MiB, converted straight into the output by a parallel loop over chunks: no copy of the whole data unit
// is ever held.
class FitsPixelReader {
public:
    // Bytes per sample of a BITPIX value: 8 (unsigned bytes), 16, 32 (signed integers), -32, -64 (IEEE floats).
    // 64 fails as not supported; any other value as invalid data (no sample format FITS defines).
    static int BytesPerSample(int bitpix);

    // Fills `output` with the samples starting at byte `offset`. A file that ends before the last sample fails
    // with "Truncated FITS data".
    static void Read(const ReadOnlyFile& file, std::int64_t offset, int bitpix, double bzero, double bscale,
                     std::span<float> output);
};

} // namespace halvorn
