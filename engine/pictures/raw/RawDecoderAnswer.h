#pragma once

#include "common/ReaderErrors.h"
#include "pictures/raw/LibRawNative.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace halvorn {

// What the RAW decoder program tells the reader on its standard output: a decoded frame, or the refusal the decoding
// library gave, as the exception kind and its finished message. Both ends run on one machine, so numbers travel in
// its own byte order. The reader treats the answer as untrusted input: every size and text is checked before use.
class RawDecoderAnswer {
public:
    enum class Kind : std::uint32_t { Mosaic = 1, InvalidData = 2, NotSupported = 3 };

    // Writes a decoded frame, or a refusal of `kind` (not Mosaic) with its message, to a descriptor; fails with
    // std::system_error when the descriptor takes no more (the reader has gone).
    static void WriteMosaic(int descriptor, const RawMosaic& mosaic);
    static void WriteRefusal(int descriptor, Kind kind, std::string_view message);

    // Reads one answer through `read`, which fills the whole span it is given or throws. Returns the frame; a refusal
    // is thrown as the exception of its kind; an answer that breaks the format (or, for `pixels`, brings no mosaic,
    // or a mosaic that was not asked for) fails as invalid data, "The RAW file could not be decoded: the decoder's
    // answer is malformed.".
    using Source = std::function<void(std::span<std::byte>)>;
    static RawMosaic Read(const Source& read, bool pixels);

    // The failure "The RAW file could not be decoded: " + cause + "." of a decoder that gave no usable answer.
    static InvalidDataException NotDecoded(std::string_view cause);
};

} // namespace halvorn
