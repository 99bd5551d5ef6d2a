#include "pictures/PixelDataCheck.h"

#include "common/AsciiCase.h"
#include "pictures/FitsHeaderParser.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/XisfImageInfo.h"
#include "pictures/XisfText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

constexpr std::array<std::string_view, 3> FitsExtensions{".fit", ".fits", ".fts"};
constexpr std::string_view XisfExtension = ".xisf";
constexpr std::int64_t Unbounded = std::numeric_limits<std::int64_t>::max();

// A whole non-negative number of a header; none when it is missing or is no such number.
std::optional<std::int64_t> Count(const FitsHeader& header, const std::string& keyword) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        return std::nullopt;
    }
    const std::string_view text = FitsHeaderParser::Trim(found->second);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// a x b, or Unbounded past what 64 bits hold.
std::int64_t Times(std::int64_t a, std::int64_t b) {
    return b != 0 && a > Unbounded / b ? Unbounded : a * b;
}

// The bytes of the data unit as FITS counts them: |BITPIX| / 8 x GCOUNT x (PCOUNT + NAXIS1 x ... x NAXISn), which
// covers images and the binary table of a tile-compressed image alike. None when the header does not say.
std::optional<std::int64_t> FitsDataBytes(const FitsHeader& header) {
    const auto bitpix = header.find("BITPIX");
    const auto axes = Count(header, "NAXIS");
    if (bitpix == header.end() || !axes) {
        return std::nullopt;
    }
    const std::string_view bitpixText = FitsHeaderParser::Trim(bitpix->second);
    int bits = 0;
    const auto [end, error] = std::from_chars(bitpixText.data(), bitpixText.data() + bitpixText.size(), bits);
    if (error != std::errc() || end != bitpixText.data() + bitpixText.size() || bits == 0) {
        return std::nullopt;
    }
    std::int64_t samples = *axes > 0 ? 1 : 0;
    for (std::int64_t axis = 1; axis <= *axes; ++axis) {
        const auto length = Count(header, fmt::format("NAXIS{}", axis));
        if (!length) {
            return std::nullopt;
        }
        samples = Times(samples, *length);
    }
    const std::int64_t heap = Count(header, "PCOUNT").value_or(0);
    const std::int64_t groups = Count(header, "GCOUNT").value_or(1);
    const std::int64_t perGroup = samples > Unbounded - heap ? Unbounded : samples + heap;
    return Times(Times(perGroup, groups), (bits < 0 ? -bits : bits) / 8);
}

std::optional<std::string> Shortfall(std::int64_t present, std::int64_t announced) {
    if (present >= announced) {
        return std::nullopt;
    }
    return fmt::format("it holds {} of the {} bytes of pixels its header announces", present < 0 ? 0 : present,
                       announced);
}

} // namespace

std::optional<std::string> PixelDataCheck::Missing(const std::filesystem::path& path) {
    const std::string extension = ToAsciiLower(path.extension().string());
    const bool fits = std::find(FitsExtensions.begin(), FitsExtensions.end(), extension) != FitsExtensions.end();
    if (!fits && extension != XisfExtension) {
        return std::nullopt;
    }
    const ReadOnlyFile file(path);
    if (fits) {
        const FitsHeaderParser::ParsedHeader parsed = FitsHeaderParser::ReadImageHeader(file);
        const std::optional<std::int64_t> bytes = FitsDataBytes(parsed.Header);
        return bytes ? Shortfall(file.Size() - parsed.DataOffset, *bytes) : std::nullopt;
    }
    const XisfImageInfo info = XisfImageInfo::Read(file);
    const std::vector<std::string> parts = XisfText::Split(info.Location, ':');
    if (parts.size() != 3 || parts[0] != "attachment") {
        return std::nullopt; // inline or embedded: the pixels are in the header just read
    }
    const std::int64_t position = XisfText::ParseInt64(parts[1], "data location");
    const std::int64_t size = XisfText::ParseInt64(parts[2], "data location");
    return Shortfall(file.Size() - position, size);
}

} // namespace halvorn
