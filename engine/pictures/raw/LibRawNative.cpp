#include "pictures/raw/LibRawNative.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/raw/LibRawVersion.h"
#include "pictures/raw/RawLayout.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <libraw/libraw.h>
#include <limits>
#include <memory>

namespace halvorn {

namespace {

constexpr unsigned NoFilters = 0;
constexpr unsigned XTransFilters = 9;
constexpr int BayerColours = 3;
constexpr std::int64_t MostSamples = std::numeric_limits<std::int32_t>::max();

struct DecoderCloser {
    void operator()(libraw_data_t* decoder) const { libraw_close(decoder); }
};
using Decoder = std::unique_ptr<libraw_data_t, DecoderCloser>;

// Why the decoder could not open or unpack the file. LibRaw reports a read past the end of damaged or cut data as an
// input/output error, which would send the user looking for a failing disk.
[[noreturn]] void ThrowDecoderError(const std::string& name, int code) {
    if (code == LIBRAW_IO_ERROR) {
        throw InvalidDataException("The RAW file is damaged or cut short.");
    }
    const char* text = libraw_strerror(code);
    throw InvalidDataException(name + ": " +
                               (text != nullptr && *text != '\0' ? std::string(text) : fmt::format("error {}", code)));
}

// A fixed-size text field of the decoder's record: up to its first NUL, trimmed, as valid UTF-8 without control
// characters (the field's size bounds its length, so nothing is cut).
template <std::size_t Size> std::string Text(const char (&field)[Size]) {
    const std::string_view text(field, strnlen(field, Size));
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return EchoedText(text.substr(first, text.find_last_not_of(blanks) - first + 1), Size);
}

// The camera as messages name it: maker and model, either of which may be empty.
std::string CameraName(const std::string& make, const std::string& model) {
    const auto name = make.empty() || model.empty() ? make + model : make + " " + model;
    return EchoedText(name);
}

// The record is read through the headers the program was built with; the library's own accessors must agree with
// them, or the library in use lays its record out differently and nothing read from it could be trusted.
bool LayoutAgrees(libraw_data_t* decoder, bool pixels) {
    const bool agrees = libraw_get_raw_height(decoder) == decoder->sizes.raw_height &&
                        libraw_get_raw_width(decoder) == decoder->sizes.raw_width &&
                        libraw_get_iparams(decoder) == &decoder->idata &&
                        libraw_get_imgother(decoder) == &decoder->other;
    return agrees && (!pixels || libraw_get_color_maximum(decoder) == static_cast<int>(decoder->color.maximum));
}

// LibRaw reports damaged data and failed allocations on stderr by default; its return codes and the frame itself
// already tell the caller, so the messages are dropped.
void IgnoreDataError(void*, const char*, const int) {}
void IgnoreMemoryError(void*, const char*, const char*) {}

[[noreturn]] void ThrowLayoutDiffers() {
    throw NotSupportedException("RAW files cannot be read: this LibRaw build lays its data out differently from the "
                                "one Veldrin was made for.");
}

RawSizes SizesOf(const libraw_data_t& decoder) {
    const auto& sizes = decoder.sizes;
#if LIBRAW_COMPILE_CHECK_VERSION_NOTLESS(0, 21)
    const auto& crop = sizes.raw_inset_crops[0];
#else
    const auto& crop = sizes.raw_inset_crop;
#endif
    return {.RawWidth = sizes.raw_width,
            .RawHeight = sizes.raw_height,
            .Width = sizes.width,
            .Height = sizes.height,
            .TopMargin = sizes.top_margin,
            .LeftMargin = sizes.left_margin,
            .CropLeft = crop.cleft,
            .CropTop = crop.ctop,
            .CropWidth = crop.cwidth,
            .CropHeight = crop.cheight};
}

void RefuseNonBayer(const libraw_data_t& decoder, const std::string& camera) {
    const auto& parameters = decoder.idata;
    if (parameters.is_foveon != 0 || parameters.filters == NoFilters) {
        throw NotSupportedException(camera + ": not a Bayer-mosaic RAW (Foveon or monochrome).");
    }
    if (parameters.filters == XTransFilters) {
        throw NotSupportedException(camera + ": X-Trans sensors are not supported (not a 2x2 Bayer pattern).");
    }
    if (parameters.colors != BayerColours) {
        throw NotSupportedException(fmt::format("{}: {}-color sensors are not supported.", camera, parameters.colors));
    }
}

// The kept area, rows turned over so that the first row held is the bottom row of the picture, as FITS stores it.
void CopyMosaic(const libraw_data_t& decoder, const RawArea& area, const MosaicStore& store) {
    const auto& sizes = decoder.sizes;
    const std::size_t pitch =
        sizes.raw_pitch < 2u * sizes.raw_width ? std::size_t{sizes.raw_width} : std::size_t{sizes.raw_pitch} / 2;
    const auto width = static_cast<std::size_t>(area.Width);
    const auto count = width * static_cast<std::size_t>(area.Height);
    const auto mosaic = store(count);
    assert(mosaic.size() == count);
    const std::uint16_t* raw = decoder.rawdata.raw_image;
    for (int row = 0; row < area.Height; ++row) {
        const auto rawRow = static_cast<std::size_t>(area.Top + area.Height - 1 - row);
        std::copy_n(raw + rawRow * pitch + static_cast<std::size_t>(area.Left), width,
                    mosaic.data() + static_cast<std::size_t>(row) * width);
    }
}

} // namespace

const std::optional<std::string>& LibRawNative::Unavailable() {
    static const std::optional<std::string> reason = LibRawVersion::Refusal(libraw_versionNumber(), LIBRAW_VERSION);
    return reason;
}

RawFrameInfo LibRawNative::Decode(const std::filesystem::path& path, bool pixels, const MosaicStore& store) {
    if (const auto& reason = Unavailable()) {
        throw NotSupportedException(LibRawVersion::Message(*reason));
    }
    // A missing or unreadable file is the file system's error, naming the path, not a decoder's code.
    { const ReadOnlyFile probe(path); }
    const std::string name = path.filename().string();

    const Decoder decoder(libraw_init(0));
    if (!decoder) {
        throw InvalidDataException("LibRaw could not start.");
    }
    libraw_set_dataerror_handler(decoder.get(), IgnoreDataError, nullptr);
    libraw_set_memerror_handler(decoder.get(), IgnoreMemoryError, nullptr);
    if (const int code = libraw_open_file(decoder.get(), path.c_str()); code != LIBRAW_SUCCESS) {
        ThrowDecoderError(name, code);
    }
    if (pixels) {
        if (const int code = libraw_unpack(decoder.get()); code != LIBRAW_SUCCESS) {
            ThrowDecoderError(name, code);
        }
    }
    if (!LayoutAgrees(decoder.get(), pixels)) {
        ThrowLayoutDiffers();
    }

    const auto& record = *decoder;
    RawFrameInfo info;
    info.Make = Text(record.idata.normalized_make);
    info.Model = Text(record.idata.normalized_model);
    RefuseNonBayer(record, CameraName(info.Make, info.Model));
    // A Bayer sensor decodes into the one-value-a-photosite raw image; without it the data came out in a form
    // this reader does not know.
    if (pixels && record.rawdata.raw_image == nullptr) {
        ThrowLayoutDiffers();
    }

    const auto sizes = SizesOf(record);
    const auto area = RawLayout::ChooseArea(sizes);
    if (!area) {
        throw InvalidDataException(name + ": no usable image area.");
    }
    if (std::int64_t{area->Width} * area->Height > MostSamples) {
        throw NotSupportedException("Frame too large");
    }
    info.Width = area->Width;
    info.Height = area->Height;
    info.Pattern = RawLayout::Pattern(record.idata.filters, Text(record.idata.cdesc), sizes, *area);
    info.ShutterSec = record.other.shutter;
    info.IsoSpeed = record.other.iso_speed;
    info.FocalLengthMm = record.other.focal_len;
    info.Timestamp = static_cast<std::int64_t>(record.other.timestamp);
    info.CameraTemperatureC = record.makernotes.common.CameraTemperature;
    info.SensorTemperatureC = record.makernotes.common.SensorTemperature;

    if (pixels) {
        const auto& colour = record.color;
        const std::uint64_t cellBlack =
            std::uint64_t{colour.cblack[0]} + colour.cblack[1] + colour.cblack[2] + colour.cblack[3];
        info.BlackLevel = static_cast<double>(cellBlack) / 4.0 + colour.black;
        info.WhiteLevel = colour.maximum;
        CopyMosaic(record, *area, store);
    }
    return info;
}

} // namespace halvorn
