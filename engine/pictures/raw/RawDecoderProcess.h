#pragma once

#include "pictures/raw/RawFrameInfo.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>

namespace halvorn {

// One run of the RAW decoder program on one file, and what it handed over. The program is started directly (no
// shell; the path is one argument), its answer read from a pipe within a time limit, and it is always waited for,
// killed first when it overruns or its answer is of no use, so that neither a process nor a zombie outlives the
// constructor. The mosaic comes in an anonymous memory file, which this object keeps mapped until it dies. Several
// runs may go on at once on different threads.
class RawDecoderProcess {
public:
    // Runs the decoder `program` on `file`, asking for the mosaic when `pixels`. The decoder's own refusals are
    // thrown as it gave them. Fails as invalid data with "The RAW file could not be decoded: " + the cause when the
    // decoder dies on a signal, exits with a code other than 0 or answers malformed (a mosaic file of another size
    // than the frame's included), and with "The RAW file could not be decoded in time." when it has not finished
    // within `timeLimit`; not supported when the program cannot be started. A stop request kills the decoder (and
    // its process group) at once and fails with RawDecodeStopped. The decoder dies with this process.
    RawDecoderProcess(const std::filesystem::path& program, const std::filesystem::path& file, bool pixels,
                      std::chrono::milliseconds timeLimit, std::stop_token stop = {});
    ~RawDecoderProcess();
    RawDecoderProcess(const RawDecoderProcess&) = delete;
    RawDecoderProcess& operator=(const RawDecoderProcess&) = delete;

    // The frame's metadata.
    const RawFrameInfo& Info() const { return m_info; }
    // The mosaic, Info().Width values a row, bottom row first; empty without `pixels`.
    std::span<const std::uint16_t> Mosaic() const { return {m_mosaic, m_mosaicSamples}; }

private:
    RawFrameInfo m_info;
    const std::uint16_t* m_mosaic = nullptr;
    std::size_t m_mosaicSamples = 0;
};

} // namespace halvorn
