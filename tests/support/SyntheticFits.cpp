/*
 * The whole file is built in one string, header cards first and big-endian samples after them,
 * with each part padded to a full FITS block. Only then does it go to disk, under a temporary name
 * that is renamed to the wanted one.
 */
#include "support/SyntheticFits.h"

#include "common/InvariantNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <fstream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::testing {

namespace {

constexpr std::size_t BlockSize = 2880;
constexpr std::size_t CardSize = 80;
// Must agree with the BZERO card: a reader adds it back to each stored signed sample.
constexpr double UnsignedShortZero = 32768;

// Cards from the image's header with these names are dropped, so none can repeat or contradict the
// layout written here.
const std::set<std::string> WriterKeywords = {"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2",
                                              "NAXIS3", "EXTEND", "BZERO", "BSCALE", "END"};

bool IsKeyword(const std::string& keyword) {
    return !keyword.empty() && keyword.size() <= 8 && std::all_of(keyword.begin(), keyword.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string Card(const std::string& keyword, const std::string& value) {
    // Keyword, "= " and a 20-wide value fill 30 columns; resize then pads to 80 or cuts there.
    std::string card = fmt::format("{:<8}= {:>20}", keyword, value);
    card.resize(CardSize, ' ');
    return card;
}

std::string ValueText(const std::string& value) {
    if (value == "T" || value == "F" || ParseInvariantDouble(value)) {
        return value;
    }
    std::string quoted = "'";
    for (const char c : value) {
        // FITS doubles a quote inside a string: it's becomes 'it''s'.
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    quoted += "'";
    // Padding on the right keeps Card's right alignment from moving the opening quote out of
    // column 11.
    return fmt::format("{:<20}", quoted);
}

template <typename T> void AppendBigEndian(std::string& out, T value) {
    for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void PadBlock(std::string& out, char fill) {
    // The outer modulo adds nothing to a full block: 3000 bytes gain 2760, 2880 gain none.
    out.append((BlockSize - out.size() % BlockSize) % BlockSize, fill);
}

} // namespace

void WriteSyntheticFits(const std::filesystem::path& path, const FitsImage& image, FitsSamples samples) {
    const bool mosaic = image.RawWidth > 0 && !image.Raw.empty();
    const std::span<const float> plane =
        mosaic ? std::span<const float>(image.Raw) : std::span<const float>(image.Data);
    const std::size_t width = mosaic ? static_cast<std::size_t>(image.RawWidth) : static_cast<std::size_t>(image.Width);
    // The height follows from the samples, not from image.Height; a zero width passes only with an
    // empty plane.
    const std::size_t height = width == 0 ? 0 : plane.size() / width;
    if (width * height != plane.size()) {
        throw std::invalid_argument("WriteSyntheticFits: the plane does not hold whole rows");
    }
    const bool shorts = samples == FitsSamples::UnsignedShort;

    std::string out;
    out += Card("SIMPLE", "T");
    out += Card("BITPIX", shorts ? "16" : "-32");
    out += Card("NAXIS", "2");
    out += Card("NAXIS1", std::to_string(width));
    out += Card("NAXIS2", std::to_string(height));
    if (shorts) {
        out += Card("BZERO", "32768");
        out += Card("BSCALE", "1");
    }
    for (const auto& [keyword, value] : image.Header) {
        if (IsKeyword(keyword) && !WriterKeywords.contains(keyword) && value.size() <= 60) {
            out += Card(keyword, ValueText(value));
        }
    }
    std::string end = "END";
    end.resize(CardSize, ' ');
    out += end;
    PadBlock(out, ' ');

    out.reserve(out.size() + plane.size() * (shorts ? 2 : 4) + BlockSize);
    for (const float value : plane) {
        if (shorts) {
            // NaN is caught first because clamp would let it through to the integer cast. A sample
            // of 40000.6 is held as 40001 and stored as 7233, bytes 1C 41; 0 is stored as -32768.
            const double held = std::isnan(value) ? 0.0 : std::clamp(std::nearbyint(double{value}), 0.0, 65535.0);
            AppendBigEndian(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(held - UnsignedShortZero)));
        } else {
            AppendBigEndian(out, std::bit_cast<std::uint32_t>(value));
        }
    }
    PadBlock(out, '\0');

    std::filesystem::path partial = path;
    partial += ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) {
            throw std::runtime_error("Could not write " + partial.string());
        }
    }
    std::filesystem::rename(partial, path);
}

} // namespace halvorn::testing
