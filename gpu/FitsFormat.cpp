/*
 * Reads a FITS header block by block, without touching the pixels, and separately fetches raw
 * payload bytes. Each value card goes two ways: ApplyCard fills the typed fields it knows, and the
 * header map keeps the cleaned text of all of them. The DataOffset found at END is where the
 * payload begins, so parsing comes before any payload read that relies on it.
 */
#include "FitsFormat.h"

#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/ReadOnlyFile.h"

#include <array>
#include <fmt/format.h>

namespace tarnwick {
namespace {

constexpr std::size_t BlockBytes = 2880;
constexpr std::size_t CardBytes = 80;
constexpr std::size_t KeyBytes = 8;
// The value follows the eight-character key and the two characters "= ".
constexpr std::size_t ValueColumn = 10;

// Blank text gives an empty view; past that check the search for the last character cannot fail.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Applies the cards the stages read; an unparsable value leaves the field as it was.
void ApplyCard(FitsMetadata& metadata, std::string_view key, const std::string& value) {
    const auto integer = [&](int& field) {
        if (const auto parsed = halvorn::ParseInvariantInt(Trim(value))) {
            field = *parsed;
        }
    };
    const auto real = [&]() { return halvorn::ParseInvariantDouble(Trim(value)); };
    if (key == "BITPIX") {
        integer(metadata.BitPix);
    } else if (key == "NAXIS") {
        integer(metadata.Naxis);
    } else if (key == "NAXIS1") {
        integer(metadata.Width);
    } else if (key == "NAXIS2") {
        integer(metadata.Height);
    } else if (key == "NAXIS3") {
        // Parsed into a copy so that the floor of 1 applies to whatever results: a value of 0
        // gives one plane, and an unparsable one keeps the current count.
        int planes = metadata.Planes;
        integer(planes);
        metadata.Planes = std::max(1, planes);
    } else if (key == "BSCALE" || key == "BZERO") {
        if (const auto parsed = real()) {
            (key == "BSCALE" ? metadata.BScale : metadata.BZero) = static_cast<float>(*parsed);
        }
    } else if (key == "EXPTIME" || key == "EXPOSURE" || key == "LIVETIME") {
        // The three keys share one field, so the last positive value in the header wins; zero and
        // negative values are ignored.
        if (const auto parsed = real(); parsed && *parsed > 0) {
            metadata.Exposure = *parsed;
        }
    } else if (key == "SATURATE") {
        if (const auto parsed = real(); parsed && *parsed > 0) {
            metadata.Saturate = *parsed;
            metadata.HasSaturate = true;
        }
    }
}

} // namespace

FitsMetadata FitsFormat::ParseHeaderFast(const std::string& path) {
    const halvorn::ReadOnlyFile file(path);
    FitsMetadata metadata;
    metadata.Path = path;
    std::array<std::byte, BlockBytes> block{};
    for (std::int64_t k = 0;; ++k) {
        // A short read means the file ended before an END card, the only way out of this loop
        // without an exception.
        if (file.ReadAt(k * static_cast<std::int64_t>(BlockBytes), block) < BlockBytes) {
            throw halvorn::InvalidDataException("Unexpected EOF while parsing FITS header: " + path);
        }
        const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
        for (std::size_t at = 0; at < BlockBytes; at += CardBytes) {
            const auto card = text.substr(at, CardBytes);
            const auto key = Trim(card.substr(0, KeyBytes));
            if (key == "END") {
                // Data starts on the block boundary after END: an END card anywhere in block k = 1
                // gives 2 * 2880 = 5760.
                metadata.DataOffset = (k + 1) * static_cast<std::int64_t>(BlockBytes);
                // Waits for END because the layout is worked out from the complete set of cards.
                metadata.Bayer = BayerLayout::From(metadata.Header);
                return metadata;
            }
            // Cards without "= " after the key carry no value, and commentary keys may repeat, so
            // neither enters the map.
            if (key.empty() || key == "COMMENT" || key == "HISTORY" || card[KeyBytes] != '=' ||
                card[KeyBytes + 1] != ' ') {
                continue;
            }
            auto value = ExtractValueString(card.substr(ValueColumn));
            // Has to run before the next statement moves the value away.
            ApplyCard(metadata, key, value);
            // A repeated key keeps its last value. The key is copied into a string because its
            // view points into the block that the next read overwrites.
            metadata.Header.insert_or_assign(std::string(key), std::move(value));
        }
    }
}

std::string FitsFormat::ExtractValueString(std::string_view text) {
    return halvorn::FitsReader::CleanValue(text);
}

void FitsFormat::ReadRawPayloadBytes(const std::string& path, std::int64_t offset, std::span<std::byte> destination) {
    const halvorn::ReadOnlyFile file(path);
    const auto read = file.ReadAt(offset, destination);
    // The destination's size sets how much is demanded, and it may be partly filled when this
    // throws. The message gives where data ran out: offset 5760 with 1000 bytes read reports 6760.
    if (read < destination.size()) {
        throw halvorn::InvalidDataException(fmt::format("Unexpected EOF reading FITS payload from {} at offset {}",
                                                        path, offset + static_cast<std::int64_t>(read)));
    }
}

} // namespace tarnwick
