#pragma once

#include "common/ReaderErrors.h"
#include "pictures/raw/RawFrameInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace halvorn {

// What the RAW decoder program tells the reader on its standard output: a decoded frame's metadata, or the refusal
// the decoding library gave, as the exception kind and its finished message. (A frame's mosaic goes into the mosaic
// file, RawDecoderProgram::MosaicDescriptor.) Both ends run on one machine, so numbers travel in its own byte order.
// The reader treats the answer as untrusted input: every size and text is checked before use.
class RawDecoderAnswer {
public:
    enum class Kind : std::uint32_t { Frame = 1, InvalidData = 2, NotSupported = 3 };

    // Writes a decoded frame's metadata, or a refusal of `kind` (not Frame) with its message, to a descriptor; fails
    // with std::system_error when the descriptor takes no more (the reader has gone).
    static void WriteFrame(int descriptor, const RawFrameInfo& info);
    static void WriteRefusal(int descriptor, Kind kind, std::string_view message);

    // Reads one answer through `read`, which fills the whole span it is given or throws. Returns the frame's
    // metadata; a refusal is thrown as the exception of its kind; an answer that breaks the format (or, for
    // `pixels`, lacks the levels only a decoded mosaic gives, or has them without `pixels`) fails as invalid data,
    // "The RAW file could not be decoded: the decoder's answer is malformed.".
    using Source = std::function<void(std::span<std::byte>)>;
    static RawFrameInfo Read(const Source& read, bool pixels);

    // The failure "The RAW file could not be decoded: " + cause + "." of a decoder that gave no usable answer.
    static InvalidDataException NotDecoded(std::string_view cause);
};

} // namespace halvorn
