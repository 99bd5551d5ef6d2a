#pragma once

#include "pictures/FitsHeader.h"
#include "pictures/FitsImage.h"
#include "pictures/FloatBuffer.h"
#include "pictures/HeaderCard.h"
#include "pictures/PictureDecoder.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// How FitsReader::Read reads a file.
struct FileReadOptions {
    // The pixel buffer of a one-plane uncompressed FITS image comes from FrameBuffers and the picture's Release gives
    // it back (for a Bayer frame that buffer is Raw; the binned Data stays valid). Other kinds of files ignore it.
    bool Pooled = false;
    // Reads ordinary pictures; without it they are read as FITS.
    PictureDecoder Pictures{};
    // Kills a camera RAW decode at once (the read then fails with RawDecodeStopped); the other kinds of files read
    // on to their end.
    std::stop_token Stop{};
    // A FITS colour cube comes without its luminance (Data stays empty), for a caller that uses its planes alone;
    // other kinds of files and other FITS images ignore it.
    bool PlanesOnly = false;
};

// The door through which every frame and picture file enters. The kind of file is decided by its name alone:
// ".xisf", ".tif"/".tiff", a camera RAW extension, an ordinary picture (when a picture decoder is passed), and FITS
// for every other name. FITS is read here: the primary image or, when the primary is empty,
// the first image extension; BITPIX 8, 16, 32, -32 and -64 with BZERO and BSCALE; three-plane colour cubes; and
// one-plane Bayer mosaics, binned 2x2 for measurement while the full mosaic is kept.
//
// All operations are safe to run on many threads at once: each opens its own file.
class FitsReader {
public:
    using ReadOptions = FileReadOptions;

    // The file with its pixels.
    static FitsImage Read(const std::filesystem::path& path, const ReadOptions& options = {});

    // Width, height and header as Read would give them, with empty Data. A FITS Bayer frame reports its binned
    // size only when NAXIS is exactly 2: one stored with NAXIS = 3 and NAXIS3 = 1 reports its full size here.
    static FitsImage ReadHeaderOnly(const std::filesystem::path& path, const PictureDecoder& pictures = {});

    // The pixel count from the header alone, for planning parallel work; 0 when it cannot be learned. Never fails.
    static std::int64_t PeekPixelCount(const std::filesystem::path& path) noexcept;

    // The header cards in display order.
    static std::vector<HeaderCard> ReadCards(const std::filesystem::path& path, const PictureDecoder& pictures = {});

    // True when the extension is one of the ordinary picture extensions, which a picture decoder reads.
    static bool IsPicture(const std::filesystem::path& path);

    // True when the header names a colour-filter pattern ("BAYERPAT" or "COLORTYP"), whatever its value.
    static bool IsBayer(const FitsHeader& header);

    // 2 when the picture is a 2-D Bayer frame whose Data is the 2x2-binned mosaic, else 1.
    static int AnalysisBin(const FitsImage& picture);

    // A header value field (columns 11-80) as the header dictionary holds it: a quoted string without its quotes
    // (a doubled quote read as one) and trimmed, or the text before any "/" comment, trimmed.
    static std::string CleanValue(std::string_view text);

    struct ValueAndComment {
        std::string Value;
        std::string Comment;
        bool operator==(const ValueAndComment&) const = default;
    };

    // A header value field split for display: a quoted string (doubled quotes read as one, trailing blanks
    // removed, leading blanks kept) and the comment after "/"; or the texts before and after the first "/".
    static ValueAndComment SplitValue(std::string_view text);

    // The 2x2 mean of a width x height plane: each output pixel covers one whole colour-filter cell; an odd last
    // column or row is dropped. The result is (width / 2) x (height / 2).
    static FloatBuffer Bin2x2(std::span<const float> values, int width, int height);
};

} // namespace halvorn
