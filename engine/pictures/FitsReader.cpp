/*
 * Turns an image file into a FitsImage: the file name picks the reader, and FITS is read here. A
 * full FITS read parses the header, rewrites it if the image is tile-compressed, checks axes and
 * file size, and only then allocates frames and fills them. Header-only reads and pixel counts go
 * through the same choice of reader but stop at the header for FITS. A picture with a pooled
 * buffer carries a release action that hands the buffer back. The remaining helpers split card
 * values, detect Bayer headers and bin mosaics.
 */
#include "pictures/FitsReader.h"

#include "common/AsciiCase.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsHeaderParser.h"
#include "pictures/FitsPixelReader.h"
#include "pictures/FrameAllocation.h"
#include "pictures/FrameBuffers.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/TiffReader.h"
#include "pictures/TileCompressedFits.h"
#include "pictures/XisfReader.h"
#include "pictures/raw/RawReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

enum class FileKind { Fits, Xisf, Tiff, CameraRaw, Picture };

// Entries must be lower case with the dot, since IsPicture lowers the extension and then compares
// exactly.
constexpr std::array<std::string_view, 5> PictureExtensions{".jpg", ".jpeg", ".png", ".bmp", ".webp"};

// Bounds the samples of all planes together, not of one plane.
constexpr std::int64_t MostSamples = std::numeric_limits<std::int32_t>::max();
constexpr int MostAxes = 999; // the FITS standard's limit on NAXIS

// Luminance weights of linear red, green and blue (Rec. 709).
constexpr double RedWeight = 0.2126;
// The three weights add up to 1, so a pixel with equal red, green and blue keeps its value up to
// rounding.
constexpr double GreenWeight = 0.7152;
constexpr double BlueWeight = 0.0722;
constexpr int ColourPlanes = 3;

bool Contains(std::span<const std::string_view> list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Decided by the name alone: the contents are never sniffed.
FileKind Recognise(const std::filesystem::path& path, const PictureDecoder& pictures) {
    const std::string name = ToAsciiLower(path.filename().string());
    if (name.ends_with(".xisf")) {
        return FileKind::Xisf;
    }
    // The first reader that claims the name wins, so a name both TIFF and camera raw accept goes
    // to TIFF.
    if (TiffReader::IsTiff(path)) {
        return FileKind::Tiff;
    }
    if (RawReader::IsRaw(path)) {
        return FileKind::CameraRaw;
    }
    // Without a decoder a .jpg falls through to FITS. ReadOtherKind relies on this test: it calls
    // the decoder without checking that one is set.
    if (pictures && FitsReader::IsPicture(path)) {
        return FileKind::Picture;
    }
    // Any unknown extension is tried as FITS; the header parser rejects it if its first card is
    // not SIMPLE.
    return FileKind::Fits;
}

// Every file that is not FITS is read here, by the reader of its kind.
FitsImage ReadOtherKind(FileKind kind, const std::filesystem::path& path, bool withPixels,
                        const PictureDecoder& pictures, std::stop_token stop) {
    switch (kind) {
    case FileKind::Xisf:
        return withPixels ? XisfReader::Read(path) : XisfReader::ReadHeaderOnly(path);
    case FileKind::Tiff:
        return withPixels ? TiffReader::Read(path) : TiffReader::ReadHeaderOnly(path);
    case FileKind::CameraRaw:
        // Of the readers called here only this one receives the stop token.
        return RawReader::Load(path, withPixels, RawReaderOptions{.Decoder = {}, .Stop = std::move(stop)});
    case FileKind::Picture:
    // Callers handle Fits before coming here; the case is listed only to complete the switch.
    case FileKind::Fits:
        break;
    }
    auto decoded = pictures(path);
    if (!decoded) {
        throw InvalidDataException("The picture could not be decoded.");
    }
    if (withPixels) {
        return std::move(*decoded);
    }
    // The decoder has no header-only mode, so the picture is decoded in full and only its header
    // and size are carried over; Data stays empty.
    FitsImage headerOnly;
    headerOnly.Header = std::move(decoded->Header);
    headerOnly.Width = decoded->Width;
    headerOnly.Height = decoded->Height;
    return headerOnly;
}

// The value is compared exactly, case included: "t" does not match "T".
bool HasValue(const FitsHeader& header, std::string_view keyword, std::string_view value) {
    const auto found = header.find(keyword);
    return found != header.end() && found->second == value;
}

// For keys a read cannot do without: an absent or unparsable value throws, where HeaderDouble
// would fall back to a default.
int IntKey(const FitsHeader& header, const std::string& keyword) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        throw InvalidDataException("FITS header has no " + keyword);
    }
    const auto value = ParseInvariantInt(found->second);
    if (!value) {
        throw InvalidDataException("FITS header value of " + keyword +
                                   " is not an integer: " + EchoedText(found->second));
    }
    return *value;
}

int AxisCount(const FitsHeader& header, const std::string& keyword) {
    const int count = IntKey(header, keyword);
    // Checked before AxisLengths uses the count to reserve memory and to look up that many keys.
    if (count < 0 || count > MostAxes) {
        throw InvalidDataException("FITS header value of " + keyword + " is out of range: " + std::to_string(count));
    }
    return count;
}

int AxisLength(const FitsHeader& header, const std::string& keyword) {
    const int length = IntKey(header, keyword);
    // Zero passes: it describes an image without samples, which callers must cope with.
    if (length < 0) {
        throw InvalidDataException("FITS header value of " + keyword + " is negative: " + std::to_string(length));
    }
    return length;
}

// The lengths of all NAXIS axes, each required and not negative.
std::vector<int> AxisLengths(const FitsHeader& header) {
    // NAXIS 3 requires NAXIS1, NAXIS2 and NAXIS3. NAXIS 0 gives an empty list, which ReadFits
    // reports as a file without an image.
    const int axes = AxisCount(header, "NAXIS");
    std::vector<int> lengths;
    lengths.reserve(static_cast<std::size_t>(axes));
    for (int axis = 1; axis <= axes; ++axis) {
        lengths.push_back(AxisLength(header, "NAXIS" + std::to_string(axis)));
    }
    return lengths;
}

// Tile-compressed images are stored as a table extension that describes the image in Z keywords; the header is
// rewritten to describe the image, and the table's own shape is returned.
std::optional<CompressedTable> DescribeCompressed(FitsHeader& header) {
    if (!HasValue(header, "ZIMAGE", "T")) {
        return std::nullopt;
    }
    return TileCompressedFits::DescribeImageFromZKeys(header);
}

// Used for BZERO and BSCALE, which are optional: an absent or unparsable value gives the default,
// and 0 and 1 leave the samples unscaled.
double HeaderDouble(const FitsHeader& header, std::string_view keyword, double absent) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        return absent;
    }
    return ParseInvariantDouble(found->second).value_or(absent);
}

// Needs three planes of at least `count` samples each. Every index is written by one task only, so
// the loop needs no locking.
FloatBuffer Luminance(const std::vector<FloatBuffer>& planes, std::int64_t count) {
    FloatBuffer luminance = AllocateFrame(static_cast<std::size_t>(count));
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, count), [&](const tbb::blocked_range<std::int64_t>& range) {
        for (auto i = range.begin(); i != range.end(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            luminance[at] = static_cast<float>(RedWeight * planes[0][at] + GreenWeight * planes[1][at] +
                                               BlueWeight * planes[2][at]);
        }
    });
    return luminance;
}

void ReturnData(FitsImage& picture) {
    FrameBuffers::Return(std::move(picture.Data));
}

// In a pooled Bayer frame only Raw came from the pool; the binned Data has its own memory and
// stays usable. RawWidth goes to 0 because no mosaic is left.
void ReturnRaw(FitsImage& picture) {
    FrameBuffers::Return(std::move(picture.Raw));
    picture.RawWidth = 0;
}

FitsImage ReadFits(const std::filesystem::path& path, bool pooled, bool planesOnly) {
    const ReadOnlyFile file(path);
    auto [header, dataOffset] = FitsHeaderParser::ReadImageHeader(file);
    // Has to come before BITPIX and NAXIS are read: until the rewrite they describe the table, not
    // the image.
    const auto table = DescribeCompressed(header);
    const int bitpix = IntKey(header, "BITPIX");
    const std::vector<int> axes = AxisLengths(header);
    if (axes.empty()) {
        throw InvalidDataException("FITS file holds no image (NAXIS = 0 and no image extension)");
    }
    // Axes beyond the third are ignored.
    const int width = axes[0];
    const int height = axes.size() >= 2 ? axes[1] : 1;
    const int planes = axes.size() >= 3 ? axes[2] : 1;
    // With 0 planes the size check below would ask for 0 bytes and pass, and the last branch would
    // still read a first plane.
    if (planes == 0) {
        throw InvalidDataException("FITS image has no planes (NAXIS3 = 0)");
    }
    const std::int64_t planeSamples = static_cast<std::int64_t>(width) * height;
    // The first test also protects the second: two int lengths cannot overflow 64 bits, and once
    // their product is below 2^31, multiplying by an int plane count cannot either. A 50000 x
    // 50000 frame has 2,500,000,000 samples and is refused.
    if (planeSamples > MostSamples || planeSamples * planes > MostSamples) {
        throw NotSupportedException("Frame too large");
    }
    // The whole data unit must be in the file, even where only its first plane is kept. A compressed image's
    // table is checked as its tiles are decoded, all at once, before the planes are taken from them.
    const std::int64_t planeBytes = table ? 0 : planeSamples * FitsPixelReader::BytesPerSample(bitpix);
    // 4000 x 3000 samples of BITPIX 16 make 24,000,000 bytes a plane, so three planes need
    // 72,000,000 bytes after dataOffset. Failing here comes before any frame is allocated.
    if (planeBytes * planes > file.Size() - dataOffset) {
        throw InvalidDataException("Truncated FITS data");
    }
    const double bzero = HeaderDouble(header, "BZERO", 0.0);
    const double bscale = HeaderDouble(header, "BSCALE", 1.0);
    FloatBuffer decoded =
        table ? TileCompressedFits::ReadTileCompressed(file, dataOffset, header, *table, axes, bzero, bscale)
              : FloatBuffer();
    // Axes past the third multiply the decoded samples; one of length 0 leaves none for the planes read here.
    if (table && static_cast<std::int64_t>(decoded.size()) < planeSamples * planes) {
        throw InvalidDataException("compressed FITS: the image has an empty axis");
    }
    // Planes lie one after another, so plane 2 of that example starts 48,000,000 bytes past
    // dataOffset, or 24,000,000 samples into `decoded`. For a compressed image it must not be
    // called once `decoded` has been moved away.
    const auto readPlane = [&](int plane, std::span<float> output) {
        if (table) {
            std::copy_n(decoded.begin() + plane * planeSamples, planeSamples, output.begin());
            return;
        }
        FitsPixelReader::Read(file, dataOffset + plane * planeBytes, bitpix, bzero, bscale, output);
    };

    FitsImage picture;
    picture.Width = width;
    picture.Height = height;
    const auto planeSize = static_cast<std::size_t>(planeSamples);
    if (planes == ColourPlanes) {
        for (int plane = 0; plane < ColourPlanes; ++plane) {
            picture.Planes.push_back(AllocateFrame(planeSize));
            readPlane(plane, picture.Planes.back());
        }
        // PlanesOnly acts on three-plane images alone; Data is then left empty.
        if (!planesOnly) {
            picture.Data = Luminance(picture.Planes, planeSamples);
        }
    } else if (planes == 1) {
        // A compressed frame keeps the decoded array, which is not the pool's: it gets no release action.
        pooled = pooled && !table;
        FloatBuffer pixels = table    ? std::move(decoded)
                             : pooled ? FrameBuffers::Rent(planeSamples)
                                      : AllocateFrame(planeSize);
        if (table) {
            // With a fourth axis the array holds more than one plane: 100 x 100 x 1 x 5 decodes to
            // 50,000 samples, of which the first 10,000 are kept.
            pixels.resize(planeSize);
        } else {
            readPlane(0, pixels);
        }
        const bool bayer = FitsReader::IsBayer(header);
        if (bayer) {
            // Binning reads the full mosaic, so it must precede the move into Raw. A 6001 x 4000
            // mosaic gives Data of 3000 x 2000, while RawWidth keeps 6001.
            picture.Data = FitsReader::Bin2x2(pixels, width, height);
            picture.Raw = std::move(pixels);
            picture.RawWidth = width;
            picture.Width = width / 2;
            picture.Height = height / 2;
        } else {
            picture.Data = std::move(pixels);
        }
        if (pooled) {
            // The action has to match the member that now holds the rented buffer.
            picture.ReleaseAction = bayer ? ReturnRaw : ReturnData;
        }
    } else {
        // Two planes, or four and more, are no colour picture: the first plane stands for the frame.
        picture.Data = AllocateFrame(planeSize);
        readPlane(0, picture.Data);
    }
    // Moved last, because the scaling keys and the Bayer test above still read the header.
    picture.Header = std::move(header);
    return picture;
}

FitsImage ReadFitsHeaderOnly(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    auto parsed = FitsHeaderParser::ReadImageHeader(file);
    // The table shape is not needed, but the rewrite is: the axes below must be the image's.
    DescribeCompressed(parsed.Header);
    // A header without NAXIS gives a 0 x 0 picture instead of an error.
    const int axes = parsed.Header.contains("NAXIS") ? AxisCount(parsed.Header, "NAXIS") : 0;
    FitsImage picture;
    // As Read: a one-axis image is one row high.
    picture.Width = axes >= 1 ? AxisLength(parsed.Header, "NAXIS1") : 0;
    picture.Height = axes >= 2 ? AxisLength(parsed.Header, "NAXIS2") : (axes == 1 ? 1 : 0);
    if (axes == 2 && FitsReader::IsBayer(parsed.Header)) {
        picture.Width /= 2;
        picture.Height /= 2;
    }
    picture.Header = std::move(parsed.Header);
    return picture;
}

std::int64_t PeekFitsPixelCount(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    const auto parsed = FitsHeaderParser::ReadImageHeader(file);
    // A tile-compressed image describes itself in Z keywords; the table's own NAXIS are its rows.
    const std::string stem = HasValue(parsed.Header, "ZIMAGE", "T") ? "ZNAXIS" : "NAXIS";
    const int axes = IntKey(parsed.Header, stem);
    if (axes < 2) {
        return 0;
    }
    // Held in 64 bits so that the product of two int lengths cannot overflow.
    const std::int64_t width = IntKey(parsed.Header, stem + "1");
    const std::int64_t height = IntKey(parsed.Header, stem + "2");
    if (width < 0 || height < 0) {
        return 0;
    }
    if (axes == 2 && FitsReader::IsBayer(parsed.Header)) {
        // Each side is halved before multiplying, as binning does: 5 x 5 gives 4, not 6.
        return (width / 2) * (height / 2);
    }
    return width * height;
}

// The string that starts at text[0] (a quote): its characters up to the closing quote, a doubled quote standing
// for one. Also gives the position after the closing quote (the text's length when there is none).
std::pair<std::string, std::size_t> QuotedString(std::string_view text) {
    // For 'a''b' / c the result is a'b and position 6, just past the closing quote.
    std::string value;
    std::size_t at = 1;
    while (at < text.size()) {
        if (text[at] == '\'') {
            if (at + 1 < text.size() && text[at + 1] == '\'') {
                value += '\'';
                at += 2;
                continue;
            }
            return {std::move(value), at + 1};
        }
        value += text[at++];
    }
    return {std::move(value), text.size()};
}

} // namespace

FitsImage FitsReader::Read(const std::filesystem::path& path, const ReadOptions& options) {
    const FileKind kind = Recognise(path, options.Pictures);
    if (kind != FileKind::Fits) {
        // Pooled and PlanesOnly have no effect on these kinds.
        return ReadOtherKind(kind, path, true, options.Pictures, options.Stop);
    }
    return ReadFits(path, options.Pooled, options.PlanesOnly);
}

FitsImage FitsReader::ReadHeaderOnly(const std::filesystem::path& path, const PictureDecoder& pictures) {
    const FileKind kind = Recognise(path, pictures);
    if (kind != FileKind::Fits) {
        return ReadOtherKind(kind, path, false, pictures, {});
    }
    return ReadFitsHeaderOnly(path);
}

std::int64_t FitsReader::PeekPixelCount(const std::filesystem::path& path) noexcept {
    try {
        // Ordinary pictures are peeked as FITS, which yields 0.
        switch (Recognise(path, {})) {
        case FileKind::Xisf:
            return XisfReader::PeekPixelCount(path);
        case FileKind::Tiff:
            return TiffReader::PeekPixelCount(path);
        case FileKind::CameraRaw:
            return RawReader::PeekPixelCount(path);
        case FileKind::Picture:
        case FileKind::Fits:
            break;
        }
        return PeekFitsPixelCount(path);
    } catch (const std::exception&) {
        // A std::exception becomes 0; anything else thrown would leave a noexcept function and
        // terminate the program.
        return 0;
    }
}

std::vector<HeaderCard> FitsReader::ReadCards(const std::filesystem::path& path, const PictureDecoder& pictures) {
    if (Recognise(path, pictures) == FileKind::Fits) {
        const ReadOnlyFile file(path);
        return FitsHeaderParser::ReadCards(file);
    }
    const FitsImage picture = ReadHeaderOnly(path, pictures);
    std::vector<HeaderCard> cards;
    cards.reserve(picture.Header.size());
    for (const auto& [keyword, value] : picture.Header) {
        // FitsHeader holds no card comments, so they stay empty; FITS files take the branch above
        // and list their actual cards.
        cards.push_back({.Keyword = keyword, .Value = value, .Comment = {}});
    }
    std::stable_sort(cards.begin(), cards.end(), [](const HeaderCard& left, const HeaderCard& right) {
        return HeaderKeyOrder{.IgnoreCase = true}(left.Keyword, right.Keyword);
    });
    return cards;
}

bool FitsReader::IsPicture(const std::filesystem::path& path) {
    return Contains(PictureExtensions, ToAsciiLower(path.extension().string()));
}

// Presence alone decides; the value is not looked at, so even an empty BAYERPAT counts.
bool FitsReader::IsBayer(const FitsHeader& header) {
    return header.contains("BAYERPAT") || header.contains("COLORTYP");
}

// Judged from the header rather than Raw, so the answer is the same for a header-only picture and
// after Release.
int FitsReader::AnalysisBin(const FitsImage& picture) {
    return HasValue(picture.Header, "NAXIS", "2") && IsBayer(picture.Header) ? 2 : 1;
}

std::string FitsReader::CleanValue(std::string_view text) {
    const std::string_view trimmed = FitsHeaderParser::Trim(text);
    if (trimmed.starts_with('\'')) {
        // A slash inside the quotes belongs to the value: 'a/b ' / note gives a/b.
        return std::string(FitsHeaderParser::Trim(QuotedString(trimmed).first));
    }
    // Without a slash, find returns npos and substr keeps the whole text.
    return std::string(FitsHeaderParser::Trim(trimmed.substr(0, trimmed.find('/'))));
}

FitsReader::ValueAndComment FitsReader::SplitValue(std::string_view text) {
    const std::string_view trimmed = FitsHeaderParser::Trim(text);
    if (trimmed.starts_with('\'')) {
        auto [value, end] = QuotedString(trimmed);
        // Only trailing spaces go, unlike in CleanValue: ' ab  ' keeps its leading space. For an
        // all-blank string the search gives npos, and npos + 1 wraps to 0, so everything is
        // erased.
        value.erase(value.find_last_not_of(' ') + 1);
        std::string_view rest = FitsHeaderParser::Trim(trimmed.substr(end));
        // Text after the closing quote is kept as the comment even when no slash introduces it.
        if (rest.starts_with('/')) {
            rest = FitsHeaderParser::Trim(rest.substr(1));
        }
        return {.Value = std::move(value), .Comment = std::string(rest)};
    }
    const auto slash = trimmed.find('/');
    if (slash == std::string_view::npos) {
        return {.Value = std::string(trimmed), .Comment = {}};
    }
    return {.Value = std::string(FitsHeaderParser::Trim(trimmed.substr(0, slash))),
            .Comment = std::string(FitsHeaderParser::Trim(trimmed.substr(slash + 1)))};
}

FloatBuffer FitsReader::Bin2x2(std::span<const float> values, int width, int height) {
    // The signs are tested first, since a negative size cast to size_t would turn into a huge
    // number.
    if (width < 0 || height < 0 || values.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("Bin2x2: the plane holds fewer samples than its size");
    }
    const int binnedWidth = width / 2;
    const int binnedHeight = height / 2;
    FloatBuffer binned = AllocateFrame(static_cast<std::size_t>(binnedWidth) * static_cast<std::size_t>(binnedHeight));
    // Each output row belongs to one task and is built from input rows 2y and 2y + 1. An odd last
    // row or column is never read: 5 x 3 gives 2 x 1.
    tbb::parallel_for(tbb::blocked_range<int>(0, binnedHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const float* low = values.data() + static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(width);
            const float* high = low + width;
            float* out = binned.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(binnedWidth);
            for (int x = 0; x < binnedWidth; ++x) {
                // The mean, not the sum, keeps the value range of the input: 1, 2, 3 and 6 give 3.
                out[x] = (low[2 * x] + low[2 * x + 1] + high[2 * x] + high[2 * x + 1]) * 0.25f;
            }
        }
    });
    return binned;
}

} // namespace halvorn
