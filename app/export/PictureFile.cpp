#include "export/PictureFile.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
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
    // Every format is written under the part name first, so that a stop asked for during the encoding still
    // leaves the file of the final name as it was; this part file is the only one.
    PartFile file(path);
    const auto writeBytes = [&](const std::vector<std::uint8_t>& bytes) {
        AtomicFile::WritePart(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    switch (*format) {
    case Format::Jpeg:
        writeBytes(StackImageWriter::EncodeJpeg(picture, options.JpegQuality));
        break;
    case Format::JpegXl:
        writeBytes(StackImageWriter::EncodeJxl(picture));
        break;
    case Format::Png:
        writeBytes(PngWriter::Encode(picture, options.PngBits));
        break;
    case Format::Tiff:
        TiffWriter::Write(file.Part(), picture);
        break;
    }
    if (options.Stop.stop_requested()) {
        throw Cancelled();
    }
    file.Commit();
}

} // namespace halvorn::app
