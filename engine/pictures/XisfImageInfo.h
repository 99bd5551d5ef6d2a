#pragma once

#include "pictures/FitsHeader.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

class ReadOnlyFile;

// What the XML header of a monolithic XISF 1.0 file says about its first image: geometry, sample format and
// layout, where its data block lies and how it is encoded, and the FITS-style header made from its properties,
// FITS keywords and colour-filter pattern.
struct XisfImageInfo {
    std::string SampleFormat;                  // "UInt8", "UInt16", "UInt32", "UInt64", "Float32" or "Float64"
    int SampleBytes = 0;                       // bytes per sample of SampleFormat
    std::string Location;                      // the "location" attribute: "attachment:pos:size", "inline:enc", ...
    std::optional<std::string> Compression;    // "codec[+sh]:uncompressed size[:item size]"
    std::optional<std::string> Subblocks;      // "compressed,uncompressed:..." per sub-block
    std::optional<std::string> InlineData;     // the encoded text of an inline or embedded block
    std::optional<std::string> InlineEncoding; // the "encoding" of an embedded block's Data element
    FitsHeader Header = MakeCaseInsensitiveHeader();
    double BoundsLow = 0;  // the sample value that maps to 0
    double BoundsHigh = 1; // the sample value that maps to 65535 (floating-point samples only)
    int Width = 0;         // pixels
    int Height = 0;        // pixels
    int Channels = 0;
    bool BigEndian = false;     // "byteOrder" is "big"
    bool NormalStorage = false; // channels interleaved ("Normal") rather than planar
    bool IsBayer = false;       // one channel with a "BAYERPAT" or "COLORTYP" card

    bool operator==(const XisfImageInfo&) const = default;
    std::string ToString() const;

    // Reads the signature and the XML header at the start of the file. Fails with the reader's messages on a
    // file that is not XISF 1.0, a header without an image, geometry or location, and an unread sample format.
    static XisfImageInfo Read(const ReadOnlyFile& file);

    // A FITS keyword value as XISF writes it: surrounding single quotes removed, a doubled quote read as one,
    // blanks trimmed.
    static std::string Unquote(std::string_view text);
};

} // namespace halvorn
