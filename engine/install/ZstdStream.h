#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

namespace halvorn {

class PosixFile;

// Streaming Zstandard decompression of a whole file (one frame or several in a row), through one input and one
// output buffer of PieceBytes each: neither the compressed nor the unpacked data is ever held whole.
class ZstdStream {
public:
    static constexpr std::size_t PieceBytes = 1024 * 1024;

    using Receive = std::function<void(std::span<const std::byte>)>;
    using ReportRead = std::function<void(std::int64_t)>;

    ZstdStream() = delete;

    // Hands the unpacked bytes to output in pieces of at most PieceBytes, and the count of compressed bytes read
    // so far to read (when given) after each input piece. Throws InvalidDataException for data that is not
    // Zstandard or that ends inside a frame, the input's std::system_error, what output throws, and
    // InstallCancelledException once stop is requested.
    static void Decode(PosixFile& input, const Receive& output, std::stop_token stop, const ReportRead& read = {});
};

} // namespace halvorn
