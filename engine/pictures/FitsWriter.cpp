/*
 * Turns float planes into a single-image FITS file. The public span overload checks the planes
 * against the stated size, builds the whole header in memory, then streams header, samples and
 * padding through one buffered file in that order; the vector overload only adapts its arguments
 * to it. Header lines all pass through Card, except END, so quoting, alignment and length are
 * settled in one place. Header and data are each padded to a whole block.
 */
#include "pictures/FitsWriter.h"

#include "common/AsciiCase.h"
#include "pictures/BufferedFile.h"
#include "pictures/FitsExtraCards.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr std::size_t CardBytes = 80;
constexpr std::size_t BlockBytes = 2880;
constexpr std::size_t KeywordColumns = 8;
constexpr std::size_t ValueColumns = 20; // a value is right-aligned in columns 11-30
constexpr std::size_t BufferBytes = 1 << 20;

// A string value in quotes with its quotes doubled. When it would not fit in `room` columns it is shortened
// inside its quotes, never splitting a doubled quote, so that the closing quote survives.
std::string QuotedValue(std::string_view text, std::size_t room) {
    std::string quoted = "'";
    for (const char c : text) {
        const std::size_t add = c == '\'' ? 2 : 1;
        if (quoted.size() + add + 1 > room) {
            break;
        }
        quoted.append(add, c);
    }
    quoted += '\'';
    return quoted;
}

// FITS fixes the order of the leading cards: SIMPLE, BITPIX, NAXIS, then the axis lengths. Extra
// cards may only follow them, and END must come last.
std::string HeaderText(std::size_t planes, int width, int height, const FitsWriter::Cards* extra) {
    std::string header;
    header += FitsWriter::Card("SIMPLE", "T", "conforms to FITS standard");
    header += FitsWriter::Card("BITPIX", "-32", "32-bit floating point");
    header += FitsWriter::Card("NAXIS", planes < 2 ? "2" : "3");
    header += FitsWriter::Card("NAXIS1", std::to_string(width));
    header += FitsWriter::Card("NAXIS2", std::to_string(height));
    if (planes >= 2) {
        header += FitsWriter::Card("NAXIS3", std::to_string(planes));
    }
    if (extra != nullptr) {
        for (const auto& [keyword, value] : FitsExtraCards::Arrange(*extra)) {
            header += FitsWriter::Card(keyword, value);
        }
    }
    // END has no "= " value indicator, so it is built by hand rather than through Card.
    std::string end = "END";
    end.resize(CardBytes, ' ');
    header += end;
    return header;
}

void WriteSamples(BufferedFile& file, std::span<const float> plane) {
    // Whole samples per fill, so no float straddles two reservations and no request exceeds the
    // buffer's size.
    const std::size_t perFill = file.BufferSize() / sizeof(float);
    for (std::size_t first = 0; first < plane.size(); first += perFill) {
        const std::size_t count = std::min(perFill, plane.size() - first);
        std::byte* out = file.Reserve(count * sizeof(float));
        for (std::size_t i = 0; i < count; ++i) {
            const float sample = plane[first + i];
            // FITS stores big-endian data; the unconditional swap presumes a little-endian host.
            const std::uint32_t bigEndian =
                __builtin_bswap32(std::bit_cast<std::uint32_t>(std::isnan(sample) ? 0.0f : sample));
            std::memcpy(out + i * sizeof(float), &bigEndian, sizeof bigEndian);
        }
        file.Commit(count * sizeof(float));
    }
}

// The outer remainder makes an exact multiple need 0 bytes instead of a full block. Six cards take
// 480 bytes, so 2400 are added to reach 2880.
std::size_t FillTo(std::uint64_t length, std::size_t block) {
    return static_cast<std::size_t>((block - length % block) % block);
}

} // namespace

std::string FitsWriter::Card(std::string_view keyword, std::string_view value, std::string_view comment) {
    const std::string safeKeyword = FitsExtraCards::CardText(keyword);
    std::string card = safeKeyword;
    if (card.size() < KeywordColumns) {
        card.resize(KeywordColumns, ' ');
    }
    card += "= ";
    const std::string safeValue = FitsExtraCards::CardText(value);
    std::string field;
    // The choice is made on the cleaned keyword and value, the same texts that go into the card.
    if (FitsExtraCards::WritesBare(safeKeyword, safeValue)) {
        // FITS allows only an upper-case exponent letter.
        field = ToAsciiUpper(safeValue);
    } else {
        field = QuotedValue(safeValue, CardBytes > card.size() ? CardBytes - card.size() : 0);
    }
    if (field.size() < ValueColumns) {
        // A bare "T" gets 19 blanks in front and so lands in column 30.
        field.insert(0, ValueColumns - field.size(), ' ');
    }
    card += field;
    if (!comment.empty()) {
        card += " / ";
        card += FitsExtraCards::CardText(comment);
    }
    // Pads a short card and cuts a long one: after a 20-column value a comment has 47 columns
    // left.
    card.resize(CardBytes, ' ');
    return card;
}

void FitsWriter::WritePlanes(const std::filesystem::path& path, std::span<const std::span<const float>> planes,
                             int width, int height, const Cards* extra) {
    if (planes.empty()) {
        throw std::invalid_argument("a FITS file needs at least one plane");
    }
    if (width < 0 || height < 0) {
        throw std::invalid_argument(fmt::format("a FITS image cannot be {} x {}", width, height));
    }
    // Widened before multiplying, since 50000 x 50000 already overflows a 32-bit int. The sign
    // check above must come first, or a negative size would convert to a huge count.
    const std::uint64_t planeSamples = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    for (std::size_t index = 0; index < planes.size(); ++index) {
        if (planes[index].size() != planeSamples) {
            throw std::invalid_argument(fmt::format("plane {} holds {} samples where a {} x {} image needs {}",
                                                    index + 1, planes[index].size(), width, height, planeSamples));
        }
    }
    // Built before the file is opened, so a failure here leaves the path untouched.
    const std::string header = HeaderText(planes.size(), width, height, extra);

    BufferedFile file(path, BufferBytes);
    file.Append(header.data(), header.size());
    file.AppendRepeated(std::byte{' '}, FillTo(header.size(), BlockBytes));
    for (const auto plane : planes) {
        WriteSamples(file, plane);
    }
    // Header padding is blanks, but data padding must be zero bytes.
    file.AppendRepeated(std::byte{0}, FillTo(planeSamples * planes.size() * sizeof(float), BlockBytes));
    file.Close();
}

void FitsWriter::WritePlanes(const std::filesystem::path& path, const std::vector<FloatBuffer>& planes, int width,
                             int height, const Cards* extra) {
    // The views borrow the planes' memory; no samples are copied.
    const std::vector<std::span<const float>> views(planes.begin(), planes.end());
    WritePlanes(path, views, width, height, extra);
}

} // namespace halvorn
