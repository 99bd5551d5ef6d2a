#include "pictures/raw/RawReader.h"

#include "common/AsciiCase.h"

#include "pictures/FitsReader.h"
#include "pictures/raw/LibRawNative.h"
#include "pictures/raw/RawHeader.h"

#include <algorithm>
#include <exception>

namespace halvorn {

bool RawReader::IsRaw(const std::filesystem::path& path) {
    const auto extension = ToAsciiLower(path.extension().string());
    return std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end();
}

FitsImage RawReader::Load(const std::filesystem::path& path, bool pixels) {
    auto mosaic = LibRawNative::Decode(path, pixels);
    FitsImage picture;
    picture.Header = RawHeader::Describe(mosaic.Info, path);
    picture.Width = mosaic.Info.Width / 2;
    picture.Height = mosaic.Info.Height / 2;
    if (pixels) {
        picture.Data = FitsReader::Bin2x2(mosaic.Values, mosaic.Info.Width, mosaic.Info.Height);
        picture.Raw = std::move(mosaic.Values);
        picture.RawWidth = mosaic.Info.Width;
    }
    return picture;
}

std::int64_t RawReader::PeekPixelCount(const std::filesystem::path& path) noexcept {
    try {
        const auto picture = Load(path, false);
        return std::int64_t{picture.Width} * std::int64_t{picture.Height};
    } catch (const std::exception&) {
        // A peek only plans work: a file that cannot be read counts no pixels, and the read proper reports why.
        return 0;
    }
}

} // namespace halvorn
