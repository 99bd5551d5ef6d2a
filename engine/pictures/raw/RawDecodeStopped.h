#pragma once

#include <stdexcept>

namespace halvorn {

// A RAW decode ended by its caller's stop request: the decoder was killed, and the frame is neither read nor
// damaged. The caller that asked for the stop turns this into its own cancellation.
class RawDecodeStopped : public std::runtime_error {
public:
    RawDecodeStopped() : std::runtime_error("The RAW file's decoding was stopped.") {}
};

} // namespace halvorn
