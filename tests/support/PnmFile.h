#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

// A binary PGM (P5) or PPM (P6) picture as decoders such as djpeg and djxl write them.
struct PnmPicture {
    int Width = 0;
    int Height = 0;
    int Channels = 0;                   // 1 for P5, 3 for P6
    int MaxValue = 0;                   // 255 for 8-bit samples, up to 65535 for 16-bit ones (stored big-endian)
    std::vector<std::uint16_t> Samples; // Width x Height x Channels, rows from the top
};

// Reads a P5 or P6 file; throws std::runtime_error for anything else.
PnmPicture ReadPnm(const std::filesystem::path& path);

// Runs a decoder told by its arguments to write the PNM file `output`, then reads that file; fails the test with
// the decoder's errors when it does not succeed.
PnmPicture DecodeToPnm(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& output);

} // namespace halvorn::testing
