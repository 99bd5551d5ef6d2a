#include "export/PictureFile.h"

#include "common/AsciiCase.h"
#include "common/PartFile.h"
#include "display/StretchedImage.h"
#include "edit/TiffWriter.h"
#include "export/ExportError.h"
#include "pictures/TiffReader.h"
#include "stores/AtomicFile.h"

#include <fmt/format.h>


namespace halvorn::app {

std::optional<PictureFile::Format> PictureFile::FormatOf(const std::filesystem::path& path) {
    if (StackImageWriter::IsJpeg(path)) {
        return Format::Jpeg;
    }
    if (StackImageWriter::IsJxl(path)) {
        return Format::JpegXl;
    }
    if (EqualsIgnoringCase(path.extension().string(), ".png")) {
        return Format::Png;
    }
    if (TiffReader::IsTiff(path)) {
        return Format::Tiff;
    }
    return std::nullopt;
}

void PictureFile::Save(const StretchedImage& picture, const std::filesystem::path& path,
                       const PictureFileOptions& options) {
    const std::optional<Format> format = FormatOf(path);
    if (!format) {
        throw ExportError(fmt::format("{} names no picture format: save as {}.", path.filename().string(), Writable));
    }
    switch (*format) {
    case Format::Jpeg:
        StackImageWriter::WriteJpeg(picture, path, options.JpegQuality);
        return;
    case Format::JpegXl:
        StackImageWriter::WriteJxl(picture, path);
        return;
    case Format::Png: {
        const std::vector<std::uint8_t> bytes = PngWriter::Encode(picture, options.PngBits);
        AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    case Format::Tiff:
        WriteThroughPart(path, [&](const std::filesystem::path& part) { TiffWriter::Write(part, picture); });
        return;
    }
}

} // namespace halvorn::app
