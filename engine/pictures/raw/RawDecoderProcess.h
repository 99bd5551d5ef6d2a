#pragma once

#include "pictures/raw/LibRawNative.h"

#include <chrono>
#include <filesystem>

namespace halvorn {

// One run of the RAW decoder program on one file: started directly (no shell; the path is one argument), its answer
// read from a pipe within a time limit, and always waited for, killed first when it overruns or its answer is of no
// use, so that neither a process nor a zombie outlives the call. Several runs may go on at once on different threads.
class RawDecoderProcess {
public:
    // The frame the decoder `program` gives for `file`, with its mosaic when `pixels`. The decoder's own refusals
    // are thrown as it gave them. Fails as invalid data with "The RAW file could not be decoded: " + the cause when
    // the decoder dies on a signal, exits with a code other than 0 or answers malformed, and with "The RAW file could
    // not be decoded in time." when it has not finished within `timeLimit`; not supported when the program cannot be
    // started.
    static RawMosaic Run(const std::filesystem::path& program, const std::filesystem::path& file, bool pixels,
                         std::chrono::milliseconds timeLimit);
};

} // namespace halvorn
